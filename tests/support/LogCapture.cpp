/*
 * Directs the logging library to a file in a temporary folder through settings in a private
 * registry, and reads that file back as wide text. The settings must be in place before the wait,
 * so that modules find them when they look again.
 */
#include "tests/support/LogCapture.h"

#include "logging/LogModule.h"

namespace TestSupport {

namespace {

constexpr wchar_t kFileName[] = L"capture.log";

} // namespace

CLogCapture::CLogCapture(DWORD categories)
{
    const std::wstring key = L"Software\\QZ\\XV\\Logging";
    m_registry.Set(key, L"LogFileName", m_folder / kFileName);
    m_registry.Set(key, L"LogInfoDetailLevel", XVLogging::LOGF_LEVEL_MASK);
    m_registry.Set(key, L"LogCategories", categories & ~XVLogging::LOGCAT_CREATE_MODULE_KEY);

    // A module that has just found logging off takes a moment to look again.
    for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < XVLogging::kOffRecheckMs;)
        ::Sleep(1);
}

std::wstring CLogCapture::Text() const
{
    return ReadLog(m_folder / kFileName);
}

std::wstring ReadLog(const std::wstring& path)
{
    const std::string bytes = ReadBytes(path);
    // The size is rounded down to whole characters, so 5 bytes give 2.
    return {reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)};
}

} // namespace TestSupport

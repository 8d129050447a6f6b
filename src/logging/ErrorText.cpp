#include "logging/LogModule.h"
#include "winapi/Text.h"

namespace XVLogging {
namespace {

std::wstring SystemText(DWORD code)
{
    XVWinApi::TUniqueResource<wchar_t*, ::LocalFree> message;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(message.put()), 0, nullptr);
    const std::wstring_view text(message.get(), length);
    return std::wstring(text.substr(0, text.find_last_not_of(L"\r\n") + 1));
}

} // namespace

std::wstring FormatErrorText(DWORD code, ErrorTextFunction errorText)
{
    if (code == 0)
        return {};
    std::wstring text = XVWinApi::Format(L"[Err: 0x%08X] ", code);

    if (errorText) {
        wchar_t own[MAX_PATH];
        const int capacity = MAX_PATH - static_cast<int>(text.size());
        if (const int length = errorText(code, own, capacity); length > 0)
            return text.append(own, std::min(length, capacity));
    }

    text += SystemText(code);
    if (const DWORD lastError = ::GetLastError(); lastError != code) {
        if (const std::wstring reason = SystemText(lastError); !reason.empty())
            text += XVWinApi::Format(L", [GLE: 0x%08X] %s ", lastError, reason);
    }
    return text;
}

} // namespace XVLogging

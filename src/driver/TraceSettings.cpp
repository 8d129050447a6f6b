#include "driver/TraceSettings.h"

#include "driver/RegistryAccess.h"
#include "utils/WholeFile.h"
#include "winapi/Module.h"
#include "winapi/RegistryApi.h"
#include "winapi/Text.h"

#include <algorithm>
#include <charconv>

using namespace XVWinApi;

namespace {

constexpr DWORD kLargestSizeKB = 10240;
constexpr DWORD kLargestRollCount = 5;
constexpr size_t kLongestPath = MAX_PATH - 1;

void QueryNumber(HKEY key, const wchar_t* name, DWORD& setting)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (g_pRegistryApi->QueryValue(key, name, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS)
        setting = value;
}

void ReadRegistry(HKEY key, TraceSettings& settings)
{
    QueryNumber(key, L"LogEnabled", settings.LogEnabled);
    QueryNumber(key, L"LogLevel", settings.LogLevel);
    QueryNumber(key, L"LogDestination", settings.LogDestination);
    QueryText(key, L"LogFile", settings.LogFile);
    QueryNumber(key, L"LogSizeKB", settings.LogSizeKB);
    QueryNumber(key, L"LogRollCount", settings.LogRollCount);
    settings.LogSizeKB = std::min(settings.LogSizeKB, kLargestSizeKB);
    settings.LogRollCount = std::min(settings.LogRollCount, kLargestRollCount);

    DWORD legacyMode = 0;
    QueryNumber(key, L"LegacyMode", legacyMode);
    settings.keepFileOpen = legacyMode == 0;
}

// Takes a text apart from its front.
class CWordReader {
public:
    explicit CWordReader(std::string_view text) : m_rest(text) {}

    std::string_view Word()
    {
        Skip(kBlanks);
        return TakeUntil(kBlanks);
    }

    std::string_view RestOfLine()
    {
        Skip(" \t");
        return TakeUntil("\r\n");
    }

    bool Number(DWORD& value, int base)
    {
        Skip(kBlanks);
        if (base == kHexadecimal && (m_rest.starts_with("0x") || m_rest.starts_with("0X")))
            m_rest.remove_prefix(2);
        const auto [end, error] = std::from_chars(m_rest.data(), m_rest.data() + m_rest.size(), value, base);
        m_rest.remove_prefix(static_cast<size_t>(end - m_rest.data()));
        return error == std::errc();
    }

    static constexpr int kDecimal = 10;
    static constexpr int kHexadecimal = 16;

private:
    static constexpr std::string_view kBlanks = " \t\r\n\v\f";

    void Skip(std::string_view set) { m_rest.remove_prefix(std::min(m_rest.find_first_not_of(set), m_rest.size())); }

    std::string_view TakeUntil(std::string_view set)
    {
        const std::string_view taken = m_rest.substr(0, m_rest.find_first_of(set));
        m_rest.remove_prefix(taken.size());
        return taken;
    }

    std::string_view m_rest;
};

} // namespace

void TraceSettings::Read(const std::wstring& traceName)
{
    const std::wstring keyPath = Format(L"Software\\Quorvane\\Brevix\\Vorel\\%s", traceName).substr(0, kLongestPath);
    UniqueRegKey key;
    if (g_pRegistryApi->OpenKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS) {
        ReadRegistry(key.get(), *this);
        return;
    }

    const std::wstring host = GetModulePath(nullptr);
    Parse(XVUtils::ReadWholeFileOrEmpty(host.substr(0, host.rfind(L'\\') + 1) + Format(L"%s.config", traceName)));
}

void TraceSettings::Parse(std::string_view configuration)
{
    CWordReader reader(configuration);
    // Existing files rely on it: the base that LogLevel or LogRollCount sets holds for the numbers after it too.
    int base = CWordReader::kDecimal;
    for (bool understood = true; understood;) {
        const std::string_view key = reader.Word();
        if (key == "LogDestination")
            understood = reader.Number(LogDestination, base);
        else if (key == "LogEnabled")
            understood = reader.Number(LogEnabled, base);
        else if (key == "LogFile")
            LogFile = Widen(reader.RestOfLine().substr(0, kLongestPath), CP_ACP);
        else if (key == "LogLevel")
            understood = reader.Number(LogLevel, base = CWordReader::kHexadecimal);
        else if (key == "LogRollCount")
            understood = reader.Number(LogRollCount, base = CWordReader::kDecimal);
        else
            understood = key == "LogSizeKB" && reader.Number(LogSizeKB, base);
    }
}

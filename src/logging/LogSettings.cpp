#include "logging/LogSettings.h"

#include "logging/LogFlags.h"
#include "logging/Platform.h"
#include "winapi/Text.h"

#include <algorithm>

namespace XVLogging {

void ReadSettings(HKEY key, LogSettings& settings, RegValues& shared, const LogSettings* parent)
{
    ReadValue(key, L"LogInfoDetailLevel", settings.detailLevel);
    ReadValue(key, L"LogCategories", settings.categories);
    ReadValue(key, L"LogOptions", settings.options);
    settings.categories |= LOGF_LEVEL_MASK;

    if (std::wstring name; ReadValue(key, L"LogFileName", name))
        settings.logFile = FindOrAddLogFile(name, shared);
    if (!settings.logFile && parent)
        settings.logFile = parent->logFile;
}

void ReadSourceFileSettings(HKEY moduleKey, const LogSettings& moduleSettings, RegValues& shared)
{
    for (DWORD index = 0;; ++index) {
        wchar_t keyName[MAX_PATH];
        DWORD length = MAX_PATH;
        FILETIME written{};
        if (::RegEnumKeyExW(moduleKey, index, keyName, &length, nullptr, nullptr, nullptr, &written) != ERROR_SUCCESS)
            return;

        const std::wstring name = XVWinApi::ToLower(keyName);
        const uint64_t keyTime = uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime;
        const auto known = shared.sourceFiles.find(name);
        if (known != shared.sourceFiles.end() && keyTime <= known->second.keyTime)
            continue;

        if (const PlainKey key = OpenForReading(moduleKey, keyName)) {
            LogSettings& settings = shared.sourceFiles.try_emplace(name, moduleSettings).first->second;
            ReadSettings(key.get(), settings, shared, &moduleSettings);
            settings.keyTime = keyTime;
        }
    }
}

LogFileRecord* FindOrAddLogFile(const std::wstring& name, RegValues& shared)
{
    if (name.empty())
        return nullptr;

    wchar_t expanded[MAX_PATH];
    const DWORD length = ::ExpandEnvironmentStringsW(name.c_str(), expanded, MAX_PATH);
    const std::wstring configured = XVWinApi::ToLower(length > 0 && length <= MAX_PATH ? expanded : name.c_str());

    const auto known = std::find_if(shared.logFiles.begin(), shared.logFiles.end(),
                                    [&](const LogFileRecord& file) { return file.configuredName == configured; });
    return known != shared.logFiles.end() ? &*known : &shared.logFiles.emplace_back(configured);
}

} // namespace XVLogging

#include "logging/Platform.h"

namespace XVLogging {

PlainKey OpenForReading(HKEY parent, const wchar_t* name)
{
    HKEY key = nullptr;
    return PlainKey(::RegOpenKeyExW(parent, name, 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr);
}

bool ReadValue(HKEY key, const wchar_t* name, DWORD& value)
{
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    value = data;
    return true;
}

bool ReadValue(HKEY key, const wchar_t* name, std::wstring& value)
{
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    value = data.c_str();
    return true;
}

int64_t NowMicroseconds()
{
    constexpr int64_t kPerSecond = 1'000'000;
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        return ::QueryPerformanceFrequency(&value) ? value.QuadPart : kPerSecond;
    }();

    LARGE_INTEGER ticks{};
    ::QueryPerformanceCounter(&ticks);
    // In two steps, since the plain product overflows after some ten days of uptime.
    return ticks.QuadPart / frequency * kPerSecond + ticks.QuadPart % frequency * kPerSecond / frequency;
}

} // namespace XVLogging

/*
 * Reads registry text through g_pRegistryApi and hands back its status; on failure the caller's
 * text stays unchanged.
 */
#include "driver/RegistryAccess.h"

#include "winapi/RegistryApi.h"

using XVWinApi::g_pRegistryApi;

LSTATUS OpenKeyForReading(HKEY parent, const wchar_t* name, XVWinApi::UniqueRegKey& key)
{
    return g_pRegistryApi->OpenKey(parent, name, KEY_READ, key.put());
}

LSTATUS QueryText(HKEY key, const wchar_t* name, std::wstring& text)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    // One character less than the zeroed buffer holds, so a text stored without its terminator
    // still ends.
    DWORD size = MAX_PATH * sizeof(wchar_t);
    const LSTATUS status = g_pRegistryApi->QueryValue(key, name, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    if (status == ERROR_SUCCESS)
        text = buffer;
    return status;
}

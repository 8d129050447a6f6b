#pragma once

#include "rig/computer/SystemCalls.h"
#include "rig/computer/Values.h"
#include "winapi/Handles.h"

#include <map>
#include <optional>
#include <string>

namespace Rig {

// Names a key of the simulated computer, for a test to fill and to inspect. Setting a value creates the key. These
// calls are neither logged nor made to fail.
class CRegistryKey {
public:
    CRegistryKey(HKEY root, std::wstring path) : m_root(root), m_path(std::move(path)) {}

    const std::wstring& Path() const { return m_path; }
    CRegistryKey SubKey(const std::wstring& name) const { return {m_root, m_path + L'\\' + name}; }

    const CRegistryKey& Set(const std::wstring& name, const Value& value) const;
    std::optional<Value> Get(const std::wstring& name) const;
    // Empty when there is no such value.
    std::wstring Text(const std::wstring& name) const;
    void Erase(const std::wstring& name) const;

    // Creates the key when it is missing.
    XVWinApi::UniqueRegKey Open() const;
    bool Exists() const;
    void Delete() const;

private:
    HKEY m_root;
    std::wstring m_path;
};

// The computer's own HKEY_LOCAL_MACHINE\SYSTEM and the spooler's branch of SOFTWARE. They lie in the real registry,
// below a key that no other computer uses, so their handles are real ones.
class CRegistry {
public:
    explicit CRegistry(CSystemCalls& calls);
    ~CRegistry();

    // `path` lies below HKEY_LOCAL_MACHINE.
    CRegistryKey Key(std::wstring path) const { return {m_root.get(), std::move(path)}; }

    // Opens a key for the program, creating it when it is missing. INVALID_HANDLE_VALUE on failure, as SetupAPI has it.
    HKEY HandOut(const CRegistryKey& key, REGSAM access);
    size_t OpenHandles() const { return m_openKeys.size(); }

    Served<LSTATUS> RegOpenKeyExW(HKEY parent, LPCWSTR name, DWORD options, REGSAM access, PHKEY key);
    Served<LSTATUS> RegCreateKeyExW(HKEY parent, LPCWSTR name, DWORD, LPWSTR, DWORD options, REGSAM access,
                                    LPSECURITY_ATTRIBUTES, PHKEY key, LPDWORD disposition);
    Served<LSTATUS> RegCloseKey(HKEY key);
    Served<LSTATUS> RegDeleteKeyW(HKEY parent, LPCWSTR name);
    Served<LSTATUS> RegQueryValueExW(HKEY key, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    Served<LSTATUS> RegSetValueExW(HKEY key, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
    Served<LSTATUS> RegEnumKeyExW(HKEY key, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, PFILETIME);

private:
    std::optional<std::wstring> OwnPath(HKEY parent, LPCWSTR name) const;
    Served<LSTATUS> FailOrPassOn(HKEY key, const char* function = __builtin_FUNCTION());

    CSystemCalls& m_calls;
    std::wstring m_rootPath;
    XVWinApi::UniqueRegKey m_root;
    std::map<HKEY, std::wstring> m_openKeys;
};

} // namespace Rig

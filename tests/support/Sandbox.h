#pragma once

#include "winapi/Handles.h"

#include <string>
#include <string_view>

namespace TestSupport {

// Test programs run side by side in one Wine prefix. These give a test a world of its own.

// The stem with a suffix that no other test has.
std::wstring UniqueName(std::wstring_view stem);

// A new empty folder, removed with all it holds when the scope ends.
class CTempFolder {
public:
    CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    ~CTempFolder();

    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(std::wstring_view name) const { return m_path + L'\\' + std::wstring(name); }

private:
    std::wstring m_path;
};

// For this process a predefined key, such as HKEY_CURRENT_USER, is a new empty key until the scope ends.
class CPrivateRegistry {
public:
    explicit CPrivateRegistry(HKEY predefined);
    CPrivateRegistry(const CPrivateRegistry&) = delete;
    CPrivateRegistry& operator=(const CPrivateRegistry&) = delete;
    ~CPrivateRegistry();

    // Each creates the key when it is missing.
    void Set(const std::wstring& key, const wchar_t* name, DWORD value) const;
    void Set(const std::wstring& key, const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) const;

private:
    const HKEY m_predefined;
    const std::wstring m_name = UniqueName(L"TestRegistry");
    XVWinApi::TUniqueResource<HKEY, ::RegCloseKey> m_parent;
    XVWinApi::TUniqueResource<HKEY, ::RegCloseKey> m_key;
};

// Creates missing folders too.
void WriteBytes(const std::wstring& path, std::string_view bytes);

// Empty when the file cannot be read.
std::string ReadBytes(const std::wstring& path);

} // namespace TestSupport

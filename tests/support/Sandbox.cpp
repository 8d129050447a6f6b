/*
 * Gives tests folders and registry keys of their own, and helpers to fill and read them. Names
 * from UniqueName keep parallel processes and repeated use apart. Both classes remove what they
 * made when they are destroyed.
 */
#include "tests/support/Sandbox.h"

#include "winapi/Text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace TestSupport {

namespace fs = std::filesystem;

std::wstring UniqueName(std::wstring_view stem)
{
    static std::atomic<unsigned> count = 0;
    return std::wstring(stem) + XVWinApi::Format(L"%lx-%lx-%u", ::GetCurrentProcessId(), ::GetTickCount(), ++count);
}

CTempFolder::CTempFolder() : m_path(fs::temp_directory_path() / UniqueName(L"test"))
{
    fs::create_directories(m_path);
}

CTempFolder::~CTempFolder()
{
    // The error is dropped because a destructor must not throw, for instance when a file is still
    // open.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

CPrivateRegistry::CPrivateRegistry(HKEY predefined) : m_predefined(predefined)
{
    EXPECT_EQ(ERROR_SUCCESS, ::RegOpenCurrentUser(KEY_ALL_ACCESS, m_parent.put()));
    EXPECT_EQ(ERROR_SUCCESS, ::RegCreateKeyW(m_parent.get(), m_name.c_str(), m_key.put()));
    // From here on, the process's accesses through the predefined key end up in the new one. The
    // destructor lifts this before it deletes the key.
    EXPECT_EQ(ERROR_SUCCESS, ::RegOverridePredefKey(m_predefined, m_key.get()));
}

CPrivateRegistry::~CPrivateRegistry()
{
    ::RegOverridePredefKey(m_predefined, nullptr);
    ::RegDeleteTreeW(m_parent.get(), m_name.c_str());
}

void CPrivateRegistry::Set(const std::wstring& key, const wchar_t* name, DWORD value) const
{
    EXPECT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(m_key.get(), key.c_str(), name, REG_DWORD, &value, sizeof value));
}

void CPrivateRegistry::Set(const std::wstring& key, const wchar_t* name, const std::wstring& value, DWORD type) const
{
    // The size includes the terminating null: "AB" takes (2 + 1) * 2 = 6 bytes.
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(m_key.get(), key.c_str(), name, type, value.c_str(), size));
}

void WriteBytes(const std::wstring& path, std::string_view bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(std::ofstream(fs::path(path), std::ios::binary) << bytes);
}

// A file that can't be opened reads as empty.
std::string ReadBytes(const std::wstring& path)
{
    std::ostringstream bytes;
    bytes << std::ifstream(fs::path(path), std::ios::binary).rdbuf();
    return std::move(bytes).str();
}

} // namespace TestSupport

#include "rig/computer/Registry.h"

#include <stdexcept>

namespace Rig {

namespace {

constexpr std::wstring_view kOwnBranches[] = {L"SYSTEM\\", L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print"};

XVWinApi::UniqueRegKey CreateKey(HKEY parent, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("a registry key of the simulated computer cannot be created");
    return XVWinApi::UniqueRegKey(key);
}

} // namespace

const CRegistryKey& CRegistryKey::Set(const std::wstring& name, const Value& value) const
{
    // Windows takes a zero that follows an unterminated text for its terminator.
    std::vector<BYTE> bytes = value.bytes;
    bytes.insert(bytes.end(), sizeof(wchar_t), '?');
    if (RegSetValueExW(Open().get(), name.c_str(), 0, value.type, bytes.data(), value.Size()) != ERROR_SUCCESS)
        throw std::runtime_error("a registry value of the simulated computer cannot be written");
    return *this;
}

std::optional<Value> CRegistryKey::Get(const std::wstring& name) const
{
    if (!Exists())
        return std::nullopt;
    const XVWinApi::UniqueRegKey key = Open();
    Value value;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.bytes.resize(size);
    RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, value.bytes.data(), &size);
    return value;
}

std::wstring CRegistryKey::Text(const std::wstring& name) const
{
    return Get(name).value_or(Value()).Text();
}

void CRegistryKey::Erase(const std::wstring& name) const
{
    RegDeleteKeyValueW(m_root, m_path.c_str(), name.c_str());
}

XVWinApi::UniqueRegKey CRegistryKey::Open() const
{
    return CreateKey(m_root, m_path);
}

bool CRegistryKey::Exists() const
{
    HKEY key = nullptr;
    return RegOpenKeyExW(m_root, m_path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS &&
           RegCloseKey(key) == ERROR_SUCCESS;
}

void CRegistryKey::Delete() const
{
    RegDeleteTreeW(m_root, m_path.c_str());
}

CRegistry::CRegistry(CSystemCalls& calls)
    : m_calls(calls), m_rootPath(L"Software\\SimulatedComputer" + std::to_wstring(GetCurrentProcessId()))
{
    // A process that crashed may have had the same id.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_rootPath.c_str());
    m_root = CreateKey(HKEY_LOCAL_MACHINE, m_rootPath);
}

CRegistry::~CRegistry()
{
    RegDeleteTreeW(m_root.get(), nullptr);
    ::RegDeleteKeyW(m_root.get(), L"");
}

HKEY CRegistry::HandOut(const CRegistryKey& key, REGSAM access)
{
    HKEY handle = nullptr;
    const LSTATUS status =
        ::RegCreateKeyExW(m_root.get(), key.Path().c_str(), 0, nullptr, 0, access, nullptr, &handle, nullptr);
    if (status != ERROR_SUCCESS)
        return FailWith(static_cast<DWORD>(status), static_cast<HKEY>(INVALID_HANDLE_VALUE));
    m_openKeys[handle] = key.Path();
    return handle;
}

Served<LSTATUS> CRegistry::RegOpenKeyExW(HKEY parent, LPCWSTR name, DWORD options, REGSAM access, PHKEY key)
{
    const auto path = OwnPath(parent, name);
    if (!path)
        return std::nullopt;
    const CSystemCall call(m_calls);
    if (call.Fails())
        return call.Error();
    const LSTATUS status = ::RegOpenKeyExW(m_root.get(), path->c_str(), options, access, key);
    if (status == ERROR_SUCCESS)
        m_openKeys[*key] = *path;
    return status;
}

Served<LSTATUS> CRegistry::RegCreateKeyExW(HKEY parent, LPCWSTR name, DWORD, LPWSTR, DWORD options, REGSAM access,
                                           LPSECURITY_ATTRIBUTES, PHKEY key, LPDWORD disposition)
{
    const auto path = OwnPath(parent, name);
    if (!path)
        return std::nullopt;
    const CSystemCall call(m_calls);
    if (call.Fails())
        return call.Error();
    const LSTATUS status =
        ::RegCreateKeyExW(m_root.get(), path->c_str(), 0, nullptr, options, access, nullptr, key, disposition);
    if (status == ERROR_SUCCESS)
        m_openKeys[*key] = *path;
    return status;
}

Served<LSTATUS> CRegistry::RegCloseKey(HKEY key)
{
    const std::scoped_lock lock(m_calls.Lock());
    if (m_openKeys.erase(key) == 0)
        return std::nullopt;
    ::RegCloseKey(key);
    return CSystemCall(m_calls).Error();
}

Served<LSTATUS> CRegistry::RegDeleteKeyW(HKEY parent, LPCWSTR name)
{
    const auto path = OwnPath(parent, name);
    if (!path)
        return std::nullopt;
    const CSystemCall call(m_calls);
    if (call.Fails())
        return call.Error();
    return ::RegDeleteKeyW(m_root.get(), path->c_str());
}

Served<LSTATUS> CRegistry::RegQueryValueExW(HKEY key, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return FailOrPassOn(key);
}

Served<LSTATUS> CRegistry::RegSetValueExW(HKEY key, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD)
{
    return FailOrPassOn(key);
}

Served<LSTATUS> CRegistry::RegEnumKeyExW(HKEY key, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, PFILETIME)
{
    return FailOrPassOn(key);
}

std::optional<std::wstring> CRegistry::OwnPath(HKEY parent, LPCWSTR name) const
{
    const std::scoped_lock lock(m_calls.Lock());
    if (const auto open = m_openKeys.find(parent); open != m_openKeys.end())
        return name && *name ? open->second + L'\\' + name : open->second;
    if (parent != HKEY_LOCAL_MACHINE || !name)
        return std::nullopt;
    for (const std::wstring_view branch : kOwnBranches) {
        if (NameStartsWith(name, branch))
            return name;
    }
    return std::nullopt;
}

Served<LSTATUS> CRegistry::FailOrPassOn(HKEY key, const char* function)
{
    const std::scoped_lock lock(m_calls.Lock());
    if (!m_openKeys.contains(key))
        return std::nullopt;
    const CSystemCall call(m_calls, function);
    return call.Fails() ? Served<LSTATUS>(call.Error()) : std::nullopt;
}

} // namespace Rig

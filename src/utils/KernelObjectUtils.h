#pragma once

#include <windows.h>

#include <string>

namespace XVUtils {

// The namespace in which the name of a kernel object lives, and the prefix that puts a name there.
enum class ObjectNameScope { None, Global, Local, Session };

constexpr const wchar_t* ObjectNamePrefix(ObjectNameScope scope)
{
    constexpr const wchar_t* kPrefixes[] = {L"", L"Global\\", L"Local\\", L"Session\\"};
    return kPrefixes[static_cast<int>(scope)];
}

// Names and security attributes of objects that processes of several logon sessions share.
class CKernelObjectUtils {
public:
    // Full access for the system, the administrators and every group of local users.
    static HRESULT CreateGlobalSecurityAttributes(SECURITY_ATTRIBUTES* attributes);

    // The caller of either frees lpSecurityDescriptor with LocalFree.
    static HRESULT CreateSecurityAttributes(SECURITY_ATTRIBUTES* attributes, const std::wstring& sddl);

    // "Global\" and the base name, with a number sign for each of its backslashes.
    static HRESULT GenerateObjectName(const std::wstring& baseName, std::wstring& name);
};

} // namespace XVUtils

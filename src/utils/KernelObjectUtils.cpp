#include "utils/KernelObjectUtils.h"

#include "logging/Log.h"
#include "utils/StringUtils.h"
#include "winapi/SecurityApi.h"

namespace XVUtils {

XV_LOG_SOURCE_FILE(Utils);

HRESULT CKernelObjectUtils::CreateGlobalSecurityAttributes(SECURITY_ATTRIBUTES* attributes)
{
    XV_LOG_FUNCTION();
    XV_RETURN(CreateSecurityAttributes(attributes,
                                       L"D:(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)(A;OICI;GA;;;IU)(A;OICI;GA;;;AU)"
                                       L"(A;OICI;GA;;;RD)(A;OICI;GA;;;PU)(A;OICI;GA;;;BU)(A;OICI;GA;;;LS)"));
}

HRESULT CKernelObjectUtils::CreateSecurityAttributes(SECURITY_ATTRIBUTES* attributes, const std::wstring& sddl)
{
    XV_LOG_FUNCTION();
    *attributes = {.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
    XV_FAIL_IF(
        !XVWinApi::g_pSecurityApi->ConvertStringSecurityDescriptorToSecurityDescriptor(
            sddl.c_str(), SDDL_REVISION_1, &attributes->lpSecurityDescriptor, nullptr),
        E_FAIL,
        L"CKernelObjectUtils::CreateSecurityAttributes: ConvertStringSecurityDescriptorToSecurityDescriptor failed");
    XV_RETURN(S_OK);
}

HRESULT CKernelObjectUtils::GenerateObjectName(const std::wstring& baseName, std::wstring& name)
{
    XV_LOG_FUNCTION();
    name = baseName.empty()
               ? L""
               : ObjectNamePrefix(ObjectNameScope::Global) + CStringUtils::ReplaceAll(baseName, L"\\", L"#");
    XV_FAIL_IF(name.empty(), E_INVALIDARG,
               L"CKernelObjectUtils::GenerateObjectName: Invalid ObjectNameScope specified");
    XV_RETURN(S_OK);
}

} // namespace XVUtils

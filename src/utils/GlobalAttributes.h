#pragma once

#include "utils/KernelObjectUtils.h"
#include "winapi/Handles.h"

namespace XVUtils {

// Owns the attributes that let the processes of every user share an object.
class CGlobalAttributes {
public:
    // After a failure the attributes stand for the default security.
    HRESULT Create()
    {
        const HRESULT hr = CKernelObjectUtils::CreateGlobalSecurityAttributes(&m_attributes);
        m_descriptor.reset(SUCCEEDED(hr) ? m_attributes.lpSecurityDescriptor : nullptr);
        m_attributes.lpSecurityDescriptor = m_descriptor.get();
        return hr;
    }

    SECURITY_ATTRIBUTES* Get() { return &m_attributes; }

private:
    SECURITY_ATTRIBUTES m_attributes{};
    XVWinApi::UniqueLocal<> m_descriptor;
};

} // namespace XVUtils

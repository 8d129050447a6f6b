#pragma once

#include "devicemanager/IDeviceFunction.h"

namespace XVDeviceManager {

class CDeviceFunction final : public IDeviceFunction {
public:
    explicit CDeviceFunction(FunctionType type);
    ~CDeviceFunction() override;

    FunctionType GetFunctionType() const override;
    const XVUtils::ci_wstring& GetFriendlyName() const override;
    const XVUtils::ci_wstring& GetDriverName() const override;
    const XVUtils::ci_wstring& GetAddress() const override;
    void Init(const wchar_t* friendlyName, const wchar_t* driverName, const wchar_t* address) override;
    void Clear() override;

private:
    const FunctionType m_type;
    XVUtils::ci_wstring m_friendlyName;
    XVUtils::ci_wstring m_driverName;
    XVUtils::ci_wstring m_address;
};

} // namespace XVDeviceManager

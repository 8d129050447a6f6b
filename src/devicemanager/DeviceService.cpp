#include "devicemanager/DeviceService.h"

#include "logging/Log.h"
#include "utils/StringUtils.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::ci_wstring;
using XVUtils::TextOrEmpty;

namespace XVDeviceManager {

CDeviceFunction::CDeviceFunction(FunctionType type) : m_type(type)
{
    XV_LOG_FUNCTION();
}

CDeviceFunction::~CDeviceFunction()
{
    XV_LOG_FUNCTION();
}

FunctionType CDeviceFunction::GetFunctionType() const
{
    XV_LOG_FUNCTION();
    return m_type;
}

const ci_wstring& CDeviceFunction::GetFriendlyName() const
{
    XV_LOG_FUNCTION();
    return m_friendlyName;
}

const ci_wstring& CDeviceFunction::GetDriverName() const
{
    XV_LOG_FUNCTION();
    return m_driverName;
}

const ci_wstring& CDeviceFunction::GetAddress() const
{
    XV_LOG_FUNCTION();
    return m_address;
}

void CDeviceFunction::Init(const wchar_t* friendlyName, const wchar_t* driverName, const wchar_t* address)
{
    XV_LOG_FUNCTION();
    m_friendlyName = TextOrEmpty(friendlyName);
    m_driverName = TextOrEmpty(driverName);
    m_address = TextOrEmpty(address);
}

void CDeviceFunction::Clear()
{
    m_friendlyName.clear();
    m_driverName.clear();
    m_address.clear();
}

} // namespace XVDeviceManager

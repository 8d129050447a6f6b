#include "utils/DeviceIDUtils.h"

#include "logging/Log.h"

namespace XVUtils {

XV_LOG_SOURCE_FILE(Utils);

CXVDeviceID::CXVDeviceID()
{
    XV_LOG_FUNCTION();
}

CXVDeviceID::~CXVDeviceID()
{
    XV_LOG_FUNCTION();
}

} // namespace XVUtils

#include "devicemodel/service/IServiceJobImpl.h"

#include "logging/Log.h"

XV_LOG_SOURCE_FILE(ServiceModelLib);

namespace XVDeviceModel {

void IServiceJobImpl::Name(const wchar_t* name)
{
    XV_LOG_FUNCTION();
    m_name = name ? name : L"";
}

const wchar_t* IServiceJobImpl::Name()
{
    XV_LOG_FUNCTION();
    return m_name.c_str();
}

void IServiceJobImpl::Type(DWORD type)
{
    XV_LOG_FUNCTION();
    m_type = type;
}

DWORD IServiceJobImpl::Type()
{
    XV_LOG_FUNCTION();
    return m_type;
}

void IServiceJobImpl::ProgressCallback(void* callback)
{
    XV_LOG_FUNCTION();
    m_progressCallback = callback;
}

void* IServiceJobImpl::ProgressCallback()
{
    XV_LOG_FUNCTION();
    return m_progressCallback;
}

void IServiceJobImpl::JobResult(DWORD result)
{
    XV_LOG_FUNCTION();
    m_jobResult = result;
}

DWORD IServiceJobImpl::JobResult()
{
    XV_LOG_FUNCTION();
    return m_jobResult;
}

} // namespace XVDeviceModel

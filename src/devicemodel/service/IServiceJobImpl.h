#pragma once

#include "devicemodel/service/IServiceJob.h"

#include <string>

namespace XVDeviceModel {

// The attributes that every job has.
class IServiceJobImpl : public IServiceJob {
public:
    IServiceJobImpl(DWORD type, const wchar_t* name) : m_name(name), m_type(type) {}

    void Name(const wchar_t* name) override;
    const wchar_t* Name() override;
    void Type(DWORD type) override;
    DWORD Type() override;
    void ProgressCallback(void* callback) override;
    void* ProgressCallback() override;
    void JobResult(DWORD result) override;
    DWORD JobResult() override;

private:
    std::wstring m_name;
    DWORD m_type;
    void* m_progressCallback = nullptr;
    DWORD m_jobResult = 0;
};

} // namespace XVDeviceModel

#pragma once

#include "winapi/Com.h"

#include <functional>

namespace Rig {

// While it lives, CoCreateInstance in the calling thread's apartment gets its objects of that class from `create`,
// which answers null to fail.
class CClassRegistration {
public:
    using Creator = std::function<XVWinApi::ComPtr<IUnknown>()>;

    CClassRegistration(const CLSID& classId, Creator create);
    ~CClassRegistration();
    CClassRegistration(const CClassRegistration&) = delete;
    CClassRegistration& operator=(const CClassRegistration&) = delete;

private:
    DWORD m_cookie = 0;
};

} // namespace Rig

#pragma once

#include "rig/com/ClassFactory.h"

namespace Rig {

// While it lives, CoCreateInstance in the calling thread's apartment gets its objects of that class from `create`,
// which answers null to fail.
class CClassRegistration {
public:
    CClassRegistration(const CLSID& classId, CClassFactory::Creator create);
    ~CClassRegistration();
    CClassRegistration(const CClassRegistration&) = delete;
    CClassRegistration& operator=(const CClassRegistration&) = delete;

private:
    DWORD m_cookie = 0;
};

} // namespace Rig

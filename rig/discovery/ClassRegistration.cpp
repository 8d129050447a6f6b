/*
 * Ties the registration of a class factory to an object's lifetime: the constructor obtains the
 * cookie that the destructor revokes. If registering fails, the constructor throws, so no
 * destructor runs.
 */
#include "rig/discovery/ClassRegistration.h"

#include <stdexcept>

namespace Rig {

CClassRegistration::CClassRegistration(const CLSID& classId, CClassFactory::Creator create)
{
    const auto factory = XVWinApi::MakeComObject<CClassFactory>(std::move(create));
    if (FAILED(CoRegisterClassObject(classId, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie)))
        throw std::runtime_error("a COM class cannot be registered: is the thread in an apartment?");
}

CClassRegistration::~CClassRegistration()
{
    CoRevokeClassObject(m_cookie);
}

} // namespace Rig

#include "rig/discovery/ClassRegistration.h"

#include <stdexcept>

namespace Rig {

namespace {

class CFactory final : public XVWinApi::TComObject<IClassFactory> {
public:
    explicit CFactory(CClassRegistration::Creator create) : m_create(std::move(create)) {}

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        const XVWinApi::ComPtr<IUnknown> created = m_create();
        return created ? created->QueryInterface(iid, object) : E_FAIL;
    }

    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    const CClassRegistration::Creator m_create;
};

} // namespace

CClassRegistration::CClassRegistration(const CLSID& classId, Creator create)
{
    const auto factory = XVWinApi::MakeComObject<CFactory>(std::move(create));
    if (FAILED(CoRegisterClassObject(classId, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie)))
        throw std::runtime_error("a COM class cannot be registered: is the thread in an apartment?");
}

CClassRegistration::~CClassRegistration()
{
    CoRevokeClassObject(m_cookie);
}

} // namespace Rig

#pragma once

#include "winapi/Com.h"

#include <exception>
#include <functional>

namespace Rig {

// Hands out the objects that `create` makes. It fails when `create` answers null or throws.
class CClassFactory final : public XVWinApi::TComObject<IClassFactory> {
public:
    using Creator = std::function<XVWinApi::ComPtr<IUnknown>()>;

    explicit CClassFactory(Creator create) : m_create(std::move(create)) {}

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        try {
            const XVWinApi::ComPtr<IUnknown> created = m_create();
            return created ? created->QueryInterface(iid, object) : E_FAIL;
        } catch (const std::exception&) {
            return E_FAIL;
        }
    }

    STDMETHODIMP LockServer(BOOL /*lock*/) override { return S_OK; }

private:
    const Creator m_create;
};

} // namespace Rig

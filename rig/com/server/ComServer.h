#pragma once

#include "winapi/Com.h"

namespace Rig {

// The one class of an in-process server, with the threading model "Both".
struct ServerClass {
    CLSID classId;
    const wchar_t* progId;
    XVWinApi::ComPtr<IUnknown> (*create)();
};

// Each server DLL defines it.
extern const ServerClass kServerClass;

// An object that every apartment calls directly, without a proxy. It has to do its own locking.
template <typename First, typename... Others>
class TFreeThreadedObject : public XVWinApi::TComObject<First, Others...> {
public:
    TFreeThreadedObject() { CoCreateFreeThreadedMarshaler(static_cast<First*>(this), m_marshaler.put()); }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (iid == __uuidof(IMarshal) && m_marshaler)
            return m_marshaler->QueryInterface(iid, object);
        return XVWinApi::TComObject<First, Others...>::QueryInterface(iid, object);
    }

private:
    XVWinApi::ComPtr<IUnknown> m_marshaler;
};

} // namespace Rig

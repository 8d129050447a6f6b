#include "winapi/Com.h"

#include <cguid.h>

#include <new>

namespace XVWinApi {

UniqueBstr MakeBstr(std::wstring_view text)
{
    UniqueBstr copy(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

HRESULT CGlobalInterfaceEntry::Register(IUnknown* object, REFIID iid)
{
    Revoke();
    const HRESULT hr = ::CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                          __uuidof(IGlobalInterfaceTable), m_table.put_void());
    return FAILED(hr) ? hr : m_table->RegisterInterfaceInGlobal(object, iid, &m_cookie);
}

HRESULT CGlobalInterfaceEntry::Get(REFIID iid, void** object) const
{
    return m_cookie ? m_table->GetInterfaceFromGlobal(m_cookie, iid, object) : E_UNEXPECTED;
}

HRESULT CGlobalInterfaceEntry::Revoke()
{
    return m_cookie ? m_table->RevokeInterfaceFromGlobal(std::exchange(m_cookie, 0)) : S_FALSE;
}

} // namespace XVWinApi

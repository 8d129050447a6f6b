#include "driver/Scanner.h"

#include "driver/ComModule.h"
#include "winapi/Com.h"

#include <new>

HRESULT CScanner::CreateInstance(IUnknown* outer, REFIID iid, void** object) noexcept
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer && iid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;

    auto* created = new (std::nothrow) CScanner(outer);
    if (!created)
        return E_OUTOFMEMORY;
    const XVWinApi::ComPtr<IUnknown> inner(&created->m_inner);
    const HRESULT hr = created->FinalConstruct();
    return hr == S_OK ? inner->QueryInterface(iid, object) : hr;
}

CScanner::CScanner(IUnknown* outer) : m_controller(outer ? outer : &m_inner)
{
    CComModule::Lock();
}

HRESULT CScanner::FinalConstruct()
{
    HRESULT hr = S_OK;
    try {
        m_pOwnedLog = std::make_unique<CLog2>(CLSID_scanner);
        m_pOwnedRestScan = std::make_unique<XVRestScan::CRestScan2>();
        m_pOwnedStiHandler = std::make_unique<XVRestScan::CRestStiHandler>(m_pOwnedLog.get(), m_pOwnedRestScan.get());
        SetDriverObjects(m_pOwnedLog.get(), m_pOwnedRestScan.get(), m_pOwnedStiHandler.get());
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (m_pOwnedLog)
        m_pOwnedLog->LogFormat(TraceLevel::kGeneral, L"%s: hr=0x%x", L"CScanner::FinalConstruct", hr);
    return hr;
}

void CScanner::FinalRelease()
{
    CloseOwnSessions();
    SetDriverObjects(nullptr, nullptr, nullptr);
    m_pOwnedStiHandler.reset();
    m_pOwnedRestScan.reset();
    if (m_pOwnedLog)
        m_pOwnedLog->LogFormat(TraceLevel::kGeneral, L"%s", L"CScanner::FinalRelease");
    m_pOwnedLog.reset();
}

IUnknown* CScanner::FindInterface(REFIID iid)
{
    const std::pair<const IID*, IUnknown*> interfaces[] = {
        {&IID_IUnknown, m_controller == &m_inner ? static_cast<IUnknown*>(static_cast<IScanner*>(this)) : &m_inner},
        {&IID_IScanner, static_cast<IScanner*>(this)},
        {&IID_IADF, static_cast<IADF*>(this)},
        {&IID_IADF2, static_cast<IADF2*>(this)},
        {&IID_IADF3, static_cast<IADF3*>(this)},
        {&IID_IHWProperty, static_cast<IHWProperty*>(this)},
        {&IID_ILampInstantWarmup, static_cast<ILampInstantWarmup*>(this)},
        {&IID_ICompression, static_cast<ICompression*>(this)},
        {&IID_IResCCD, static_cast<IResCCD*>(this)},
        {&IID_IStiHandler, static_cast<IStiHandler*>(this)},
        {&IID_IEventNotify, static_cast<IEventNotify*>(this)},
    };
    for (const auto& [id, pointer] : interfaces)
        if (iid == *id)
            return pointer;
    return nullptr;
}

STDMETHODIMP CScanner::CInnerUnknown::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    IUnknown* found = m_owner.FindInterface(iid);
    *object = found;
    if (!found)
        return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CScanner::CInnerUnknown::Release()
{
    if (const ULONG left = --m_references; left > 0)
        return left;

    // Letting go of the front end's sink may bring calls back here, which must not destroy the object again.
    m_references = MAXLONG;
    m_owner.FinalRelease();
    delete &m_owner;
    CComModule::Unlock();
    return 0;
}

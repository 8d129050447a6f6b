#pragma once

#include "driver/RestScan2.h"
#include "driver/RestStiHandler.h"
#include "driver/VorelRest.h"

// The COM object: the driver core, with its identity, its count and the three objects that it works through.
class CScanner final : public CVorelRestScanner {
public:
    // With an outer object the new one is aggregated, and only IUnknown may be asked for.
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) noexcept;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        return m_controller->QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_controller->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_controller->Release(); }

private:
    // The IUnknown that does not delegate. It controls the object, or is what an outer object holds.
    class CInnerUnknown final : public IUnknown {
    public:
        explicit CInnerUnknown(CScanner& owner) : m_owner(owner) {}

        STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
        STDMETHODIMP_(ULONG) Release() override;

    private:
        CScanner& m_owner;
        std::atomic<ULONG> m_references = 0;
    };

    explicit CScanner(IUnknown* outer);

    HRESULT FinalConstruct();
    void FinalRelease();
    IUnknown* FindInterface(REFIID iid);

    CInnerUnknown m_inner{*this};
    IUnknown* const m_controller; // not counted: an outer object outlives this one
    std::unique_ptr<CLog2> m_pOwnedLog;
    std::unique_ptr<XVRestScan::CRestScan2> m_pOwnedRestScan;
    std::unique_ptr<XVRestScan::CRestStiHandler> m_pOwnedStiHandler;
};

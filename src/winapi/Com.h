#pragma once

#include "winapi/ComApi.h"
#include "winapi/Handles.h"
#include "winapi/RefPtr.h"

#include <atomic>
#include <string>
#include <string_view>

namespace XVWinApi {

struct ComCounting {
    static void Release(auto* object) { object->Release(); }
};
template <typename T>
using ComPtr = TRefPtr<T, ComCounting>;

inline void FreeBstr(BSTR text)
{
    ::SysFreeString(text);
}
using UniqueBstr = TUniqueResource<BSTR, FreeBstr>;

// Throws std::bad_alloc.
UniqueBstr MakeBstr(std::wstring_view text);

// A null BSTR is an empty text.
inline std::wstring FromBstr(BSTR text)
{
    return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
}

// A VARIANT that clears itself.
class CVariant : public VARIANT {
public:
    CVariant() : VARIANT{} {}
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;
    ~CVariant() { ::VariantClear(this); }
};

// Keeps the calling thread in a COM apartment, and leaves it only if entering succeeded.
class CComApartment {
public:
    explicit CComApartment(DWORD model) : m_result(g_pComApi->CoInitializeEx(nullptr, model)) {}
    CComApartment(const CComApartment&) = delete;
    CComApartment& operator=(const CComApartment&) = delete;
    ~CComApartment()
    {
        if (SUCCEEDED(m_result))
            g_pComApi->CoUninitialize();
    }

    HRESULT Result() const { return m_result; }

private:
    const HRESULT m_result;
};

// IUnknown for a heap object that offers the given interfaces, each known to __uuidof. The count starts at 0.
template <typename First, typename... Others>
class TComObject : public First, public Others... {
public:
    TComObject() = default;
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = iid == __uuidof(IUnknown) ? static_cast<First*>(this) : nullptr;
        if (!*object && !(Offer<First>(iid, object) || ... || Offer<Others>(iid, object)))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }

    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~TComObject() = default;

private:
    template <typename Interface>
    bool Offer(REFIID iid, void** object)
    {
        if (iid == __uuidof(Interface) || (std::is_base_of_v<IDispatch, Interface> && iid == __uuidof(IDispatch)))
            *object = static_cast<Interface*>(this);
        return *object != nullptr;
    }

    std::atomic<ULONG> m_references = 0;
};

template <typename T, typename... Arguments>
ComPtr<T> MakeComObject(Arguments&&... arguments)
{
    return ComPtr<T>(new T(std::forward<Arguments>(arguments)...));
}

// One entry of the process's global interface table, through which a thread of any apartment reaches an object.
class CGlobalInterfaceEntry {
public:
    CGlobalInterfaceEntry() = default;
    CGlobalInterfaceEntry(const CGlobalInterfaceEntry&) = delete;
    CGlobalInterfaceEntry& operator=(const CGlobalInterfaceEntry&) = delete;
    ~CGlobalInterfaceEntry() { Revoke(); }

    explicit operator bool() const { return m_cookie != 0; }
    HRESULT Revoke();

protected:
    HRESULT Register(IUnknown* object, REFIID iid);
    HRESULT Get(REFIID iid, void** object) const;

private:
    ComPtr<IGlobalInterfaceTable> m_table;
    DWORD m_cookie = 0;
};

// Get may be called from several threads at once, Register and Revoke only while nobody else uses the entry.
template <typename T>
class TGlobalInterface : public CGlobalInterfaceEntry {
public:
    HRESULT Register(T* object) { return CGlobalInterfaceEntry::Register(object, __uuidof(T)); }
    HRESULT Get(ComPtr<T>& object) const { return CGlobalInterfaceEntry::Get(__uuidof(T), object.put_void()); }
};

} // namespace XVWinApi

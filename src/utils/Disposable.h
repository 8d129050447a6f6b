#pragma once

#include "winapi/RefPtr.h"

#include <windows.h>

#include <atomic>

// The virtual base of every counted interface, so that an object has one count however it is reached. A new object has
// a count of 0: its maker adds the first reference. References may be added and released on any thread.
class IDisposable {
public:
    // Each returns the new count.
    virtual long Dispose() = 0;
    virtual long Dispose() const = 0;
    virtual long AddRef() = 0;
    virtual long AddRef() const = 0;

    // An object so marked outlives its last reference, and is destroyed by whoever marked it.
    virtual void SetNoDelete(bool noDelete) = 0;
    virtual bool GetNoDelete() const = 0;

    template <typename T>
    HRESULT QueryInterface(T** object)
    {
        if (!object)
            return E_INVALIDARG;
        *object = dynamic_cast<T*>(this);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

protected:
    ~IDisposable() = default;
};

namespace XVUtils {

// The count. Objects that are still alive when the DLL unloads are reported in the log.
class CDisposable : public virtual IDisposable {
public:
    CDisposable();
    CDisposable(const CDisposable&) = delete;
    CDisposable& operator=(const CDisposable&) = delete;
    virtual ~CDisposable();

    virtual long AddRefImpl() const;
    virtual long DisposeImpl() const;
    void SetNoDelete(bool noDelete) override { m_noDelete = noDelete; }
    bool GetNoDelete() const override { return m_noDelete; }

    // A text that outlives the object, or null.
    virtual const char* GetTypeName() const { return nullptr; }

private:
    friend class CDisposableSet;

    mutable std::atomic<long> m_references = 0;
    std::atomic<bool> m_noDelete = false;
};

} // namespace XVUtils

class IDisposableImpl : public XVUtils::CDisposable {
public:
    long Dispose() override { return DisposeImpl(); }
    long Dispose() const override { return DisposeImpl(); }
    long AddRef() override { return AddRefImpl(); }
    long AddRef() const override { return AddRefImpl(); }
};

namespace XVUtils {

// The base of a concrete class: its interfaces, each with IDisposable as a virtual base, and the count.
template <typename... Interfaces>
class TDisposable : public Interfaces..., public IDisposableImpl {
public:
    const char* GetTypeName() const override
    {
        return "<GetTypeName(): class identification disabled, refer to IDisposableImpl>";
    }
};

struct DisposableCounting {
    static void Release(const IDisposable* object) { object->Dispose(); }
};
template <typename T>
using DisposablePtr = XVWinApi::TRefPtr<T, DisposableCounting>;

// A new object with its first reference.
template <typename T, typename... Arguments>
DisposablePtr<T> MakeDisposable(Arguments&&... arguments)
{
    return DisposablePtr<T>(new T(std::forward<Arguments>(arguments)...));
}

// How many disposable objects are alive.
size_t CountLiveDisposables();

} // namespace XVUtils

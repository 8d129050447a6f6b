#pragma once

#include <windows.h>

#include <type_traits>
#include <utility>

namespace XVWinApi {

// The move-only owner of a handle or pointer that Close gives back. Null and INVALID_HANDLE_VALUE both mean "nothing".
// Closing keeps the thread's last error, so a failure can still be read after its scope has ended.
template <typename T, auto Close>
class TUniqueResource {
public:
    TUniqueResource() = default;
    explicit TUniqueResource(T value) : m_value(value) {}
    TUniqueResource(TUniqueResource&& other) noexcept : m_value(other.release()) {}
    TUniqueResource& operator=(TUniqueResource&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~TUniqueResource() { reset(); }

    explicit operator bool() const { return IsValid(m_value); }
    T get() const { return m_value; }
    T operator->() const { return m_value; }
    T release() { return std::exchange(m_value, T{}); }

    // The place for an out-parameter; what was held is closed first.
    T* put()
    {
        reset();
        return &m_value;
    }

    void reset(T value = T{})
    {
        const T old = std::exchange(m_value, value);
        if (IsValid(old)) {
            const DWORD error = ::GetLastError();
            Close(old);
            ::SetLastError(error);
        }
    }

private:
    static bool IsValid(T value)
    {
        if constexpr (std::is_pointer_v<T>)
            return value && static_cast<const void*>(value) != INVALID_HANDLE_VALUE;
        else
            return value != T{};
    }

    T m_value{};
};

// These go through the wrapper objects, so whoever stands behind one sees its handles come back.
namespace Closers {
void KernelObject(HANDLE handle);
void FileSearch(HANDLE search);
void RegistryKey(HKEY key);
void Printer(HANDLE printer);
void LocalMemory(void* memory);
} // namespace Closers

using UniqueHandle = TUniqueResource<HANDLE, Closers::KernelObject>;
using UniqueFile = UniqueHandle;
using UniqueFileSearch = TUniqueResource<HANDLE, Closers::FileSearch>;
using UniqueRegKey = TUniqueResource<HKEY, Closers::RegistryKey>;
using UniquePrinter = TUniqueResource<HANDLE, Closers::Printer>;
template <typename T = void>
using UniqueLocal = TUniqueResource<T*, Closers::LocalMemory>;

} // namespace XVWinApi

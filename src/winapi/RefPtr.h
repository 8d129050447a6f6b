#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

namespace XVWinApi {

// The owner of one reference to a counted object. Counting::Release(T*) gives the reference back.
template <typename T, typename Counting>
class TRefPtr {
public:
    TRefPtr() = default;
    TRefPtr(std::nullptr_t) {}

    // Takes a reference of its own; Adopt takes over the caller's.
    explicit TRefPtr(T* object) : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    static TRefPtr Adopt(T* object)
    {
        TRefPtr owner;
        owner.m_object = object;
        return owner;
    }

    TRefPtr(const TRefPtr& other) : TRefPtr(other.get()) {}
    TRefPtr(TRefPtr&& other) noexcept : m_object(other.release()) {}
    template <typename U>
    requires std::convertible_to<U*, T*> TRefPtr(TRefPtr<U, Counting> other) : m_object(other.release()) {}
    TRefPtr& operator=(TRefPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~TRefPtr() { reset(); }

    explicit operator bool() const { return m_object != nullptr; }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }

    // Hands the reference to the caller.
    [[nodiscard]] T* release() { return std::exchange(m_object, nullptr); }

    void reset()
    {
        if (T* object = release())
            Counting::Release(object);
    }

    // The place for an out-parameter that receives a reference; what was held is released first.
    T** put()
    {
        reset();
        return &m_object;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

private:
    T* m_object = nullptr;
};

} // namespace XVWinApi

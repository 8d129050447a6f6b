#pragma once

// Calls the operations of an interface by their places in its table of virtual functions, as a caller that was built
// against a fixed order does, whatever the declarations say today. Against an object that records which operation
// ran, a table of the operations in their order then fails wherever one has moved.
//
// Only for interfaces whose operations are plain members (not COM's __stdcall ones), under the Itanium ABI that both
// compilers of this project follow.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace TestSupport {

// The base of a recording object: each of its operations says its name.
class COperationRecorder {
public:
    void Ran(std::string operation) const { m_last = std::move(operation); }
    // The operation that ran last, once.
    std::string TakeLast() { return std::exchange(m_last, {}); }

private:
    mutable std::string m_last;
};

// Operations of a recording object, in its class.
#define XV_RECORD(Result, Name, ...)  \
    Result Name(__VA_ARGS__) override \
    {                                 \
        Ran(#Name);                   \
        return {};                    \
    }

// The six of IDisposable.
#define XV_RECORD_DISPOSABLE          \
    long Dispose() override           \
    {                                 \
        Ran("Dispose");               \
        return 1;                     \
    }                                 \
    long Dispose() const override     \
    {                                 \
        Ran("Dispose const");         \
        return 1;                     \
    }                                 \
    long AddRef() override            \
    {                                 \
        Ran("AddRef");                \
        return 1;                     \
    }                                 \
    long AddRef() const override      \
    {                                 \
        Ran("AddRef const");          \
        return 1;                     \
    }                                 \
    void SetNoDelete(bool) override   \
    {                                 \
        Ran("SetNoDelete");           \
    }                                 \
    bool GetNoDelete() const override \
    {                                 \
        Ran("GetNoDelete");           \
        return false;                 \
    }

namespace SlotDetail {

template <typename Method>
struct Signature;
template <typename Result, typename Class, typename... Parameters>
struct Signature<Result (Class::*)(Parameters...)> {
    using Arguments = std::tuple<std::remove_cvref_t<Parameters>...>;
};
template <typename Result, typename Class, typename... Parameters>
struct Signature<Result (Class::*)(Parameters...) const> : Signature<Result (Class::*)(Parameters...)> {};

// A pointer to a virtual member holds the byte offset of its entry in the table plus one, then the adjustment of this.
template <typename Method>
Method AtEntry(std::size_t entry)
{
    struct Representation {
        std::ptrdiff_t offsetPlusOne;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Method) == sizeof(Representation));
    const Representation representation{static_cast<std::ptrdiff_t>(entry * sizeof(void*)) + 1, 0};
    Method method;
    std::memcpy(&method, &representation, sizeof method);
    return method;
}

} // namespace SlotDetail

// One slot of an interface: the operation that belongs there, and a call of whatever the slot holds, made with the
// signature of that operation and value-initialised arguments.
template <typename Interface>
struct SlotOperation {
    std::string name;
    std::function<void(Interface&, std::size_t entry)> call;
};

template <typename Interface, typename Method>
SlotOperation<Interface> Operation(std::string name, Method)
{
    return {std::move(name), [](Interface& object, std::size_t entry) {
                typename SlotDetail::Signature<Method>::Arguments arguments{};
                const Method method = SlotDetail::AtEntry<Method>(entry);
                std::apply([&](auto&... argument) { (object.*method)(argument...); }, arguments);
            }};
}

// Calls the slot of each row, found at entry firstEntry + row of the object's table (behind the entries of its bases),
// and expects the operation of that row to run. Slots are counted in messages from firstSlot.
template <typename Interface>
void ExpectSlotOrder(Interface& object, COperationRecorder& recorder, std::size_t firstEntry,
                     const std::vector<SlotOperation<Interface>>& slots, std::size_t firstSlot = 0)
{
    for (std::size_t row = 0; row < slots.size(); ++row) {
        recorder.TakeLast();
        slots[row].call(object, firstEntry + row);
        EXPECT_EQ(recorder.TakeLast(), slots[row].name) << "slot " << firstSlot + row;
    }
}

} // namespace TestSupport

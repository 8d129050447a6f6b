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
template <typename Result, typename Owner, typename... Parameters>
struct Signature<Result (Owner::*)(Parameters...)> {
    using Class = Owner;
    using Arguments = std::tuple<std::remove_cvref_t<Parameters>...>;
};
template <typename Result, typename Owner, typename... Parameters>
struct Signature<Result (Owner::*)(Parameters...) const> : Signature<Result (Owner::*)(Parameters...)> {};
// An operation with a variable argument list is called with none of them.
template <typename Result, typename Owner, typename... Parameters>
struct Signature<Result (Owner::*)(Parameters..., ...)> : Signature<Result (Owner::*)(Parameters...)> {};
template <typename Result, typename Owner, typename... Parameters>
struct Signature<Result (Owner::*)(Parameters..., ...) const> : Signature<Result (Owner::*)(Parameters...)> {};

// A pointer to a virtual member holds the byte offset of its entry in the table plus one, then the adjustment of this.
struct Representation {
    std::ptrdiff_t offsetPlusOne;
    std::ptrdiff_t adjustment;
};

template <typename Method>
Method AtEntry(std::size_t entry)
{
    static_assert(sizeof(Method) == sizeof(Representation));
    const Representation representation{static_cast<std::ptrdiff_t>(entry * sizeof(void*)) + 1, 0};
    Method method;
    std::memcpy(&method, &representation, sizeof method);
    return method;
}

// The entry that a pointer to a virtual member of the interface itself names, or kUnknownEntry for a member of a base,
// whose offset counts in the base's own table.
inline constexpr std::size_t kUnknownEntry = static_cast<std::size_t>(-1);

template <typename Interface, typename Method>
std::size_t EntryOf(Method method)
{
    if constexpr (!std::is_same_v<typename Signature<Method>::Class, Interface>) {
        return kUnknownEntry;
    } else {
        static_assert(sizeof(Method) == sizeof(Representation));
        Representation representation{};
        std::memcpy(&representation, &method, sizeof method);
        if (representation.adjustment != 0 || representation.offsetPlusOne % 2 != 1) {
            return kUnknownEntry;
        }
        return static_cast<std::size_t>(representation.offsetPlusOne - 1) / sizeof(void*);
    }
}

} // namespace SlotDetail

// One slot of an interface: the operation that belongs there, the entry at which the interface declares it today (when
// it is the interface's own), and a call of whatever the slot holds, made with the signature of that operation and
// value-initialised arguments.
template <typename Interface>
struct SlotOperation {
    std::string name;
    std::size_t declaredEntry;
    std::function<void(Interface&, std::size_t entry)> call;
};

template <typename Interface, typename Method>
SlotOperation<Interface> Operation(std::string name, Method method)
{
    return {std::move(name), SlotDetail::EntryOf<Interface>(method), [](Interface& object, std::size_t entry) {
                typename SlotDetail::Signature<Method>::Arguments arguments{};
                const Method method = SlotDetail::AtEntry<Method>(entry);
                std::apply([&](auto&... argument) { (object.*method)(argument...); }, arguments);
            }};
}

// Calls the slot of each row, found at entry firstEntry + row of the object's table (behind the entries of its bases),
// and expects the operation of that row to run. Slots are counted in messages from firstSlot.
//
// A slot that holds another operation is not called where the declarations show it: at 32 bits the callee pops its
// own arguments, and one called with another's would leave the stack unbalanced, so that the test would crash
// somewhere else instead of naming the slot.
template <typename Interface>
void ExpectSlotOrder(Interface& object, COperationRecorder& recorder, std::size_t firstEntry,
                     const std::vector<SlotOperation<Interface>>& slots, std::size_t firstSlot = 0)
{
    for (std::size_t row = 0; row < slots.size(); ++row) {
        const std::size_t entry = firstEntry + row;
        if (slots[row].declaredEntry != SlotDetail::kUnknownEntry && slots[row].declaredEntry != entry) {
            ADD_FAILURE() << "slot " << firstSlot + row << " (entry " << entry << ") does not hold " << slots[row].name
                          << ", which is at entry " << slots[row].declaredEntry;
            continue;
        }
        recorder.TakeLast();
        slots[row].call(object, entry);
        EXPECT_EQ(recorder.TakeLast(), slots[row].name) << "slot " << firstSlot + row;
    }
}

} // namespace TestSupport

// The order of a library's log record, whose table another library built apart from this one may call. Each slot is
// called by its number against a record that says which operation ran.

#include "logging/LogModule.h"
#include "tests/support/SlotCalls.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace TestSupport;
using XVLogging::CLogModule;

namespace {

class CRecordedLogModule final : public CLogModule, public COperationRecorder {
public:
    CRecordedLogModule() : CLogModule(L"Slots", "", "", nullptr, 0) {}

protected:
    void ResetSettings() override { Ran("ResetSettings"); }
};

// Names the record's protected operation as a member of the record's class itself, without overriding it.
struct CSlotNames : CLogModule {
    static constexpr auto Reset() { return &CSlotNames::ResetSettings; }
};

} // namespace

// The destructor comes first; it takes two entries of the table, the one that destroys and the one that also frees.
TEST(SlotOrder, OfCLogModule)
{
    using I = CLogModule;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedLogModule module;
    ExpectSlotOrder<I>(module, module, 2, {Operation<I>("ResetSettings", CSlotNames::Reset())}, 1);
}

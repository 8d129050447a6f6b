// Null pointers, stale handles and calls out of order, on every method.

#include "tests/endtoend/EndToEnd.h"
#include "tests/support/Outcome.h"

#include <future>

using namespace Rig;
using namespace TestSupport;
using XVWinApi::ComPtr;

namespace {

enum class Needs { Nothing, Session, Lock };

// A method whose first parameter is a session and whose last is the error code. The call passes null for the pointer
// at the given position, and otherwise zeroed memory and zeros.
struct Method {
    const char* name;
    Needs needs;
    std::vector<size_t> requiredPointers;
    std::function<Outcome(IUnknown& object, DWORD session, size_t nullAt)> call;
};

constexpr size_t kNoNull = 0;

template <typename Interface>
ComPtr<Interface> As(IUnknown& object)
{
    ComPtr<Interface> found;
    object.QueryInterface(__uuidof(Interface), found.put_void());
    return found;
}

template <typename Parameter>
Parameter Argument(void* memory)
{
    if constexpr (std::is_pointer_v<Parameter> && !std::is_same_v<Parameter, IEventCallback*>)
        return static_cast<Parameter>(memory);
    else
        return Parameter{};
}

template <typename Interface, typename... Parameters>
Method Describe(const char* name, HRESULT (STDMETHODCALLTYPE Interface::*method)(DWORD, Parameters...), Needs needs,
                size_t optionalPointer = 0)
{
    constexpr size_t kCount = sizeof...(Parameters);
    constexpr bool kIsPointer[] = {false, std::is_pointer_v<Parameters>...};
    Method described{name, needs};
    for (size_t position = 1; position <= kCount; ++position)
        if (kIsPointer[position] && position != optionalPointer)
            described.requiredPointers.push_back(position);

    described.call = [method](IUnknown& object, DWORD session, size_t nullAt) {
        DWORD memory[kCount][256] = {};
        DWORD& error = memory[kCount - 1][0] = 0xDEAD;
        const HRESULT result = [&]<size_t... i>(std::index_sequence<i...>)
        {
            return (*As<Interface>(object).*method)(session,
                                                    Argument<Parameters>(i + 1 == nullAt ? nullptr : memory[i])...);
        }
        (std::make_index_sequence<kCount>());
        return Outcome{result, error};
    };
    return described;
}

#define METHOD(method, ...) Describe(#method, &method, __VA_ARGS__)

// In an order that is wrong in as many ways as possible.
const Method kMethods[] = {
    METHOD(IScanner::ReadScan, Needs::Lock),
    METHOD(IScanner::ReadScanEx, Needs::Lock),
    METHOD(IScanner::StopScan, Needs::Lock),
    METHOD(IADF3::ADFEndJob, Needs::Lock),
    METHOD(IScanner::SetScannerParameters, Needs::Lock),
    METHOD(IScanner::GetBufferInfo, Needs::Lock, 2),
    METHOD(ICompression::SetCompressionType, Needs::Lock),
    METHOD(ICompression::SetCompressionLongevity, Needs::Lock),
    METHOD(ICompression::SetCompressionOption, Needs::Lock),
    METHOD(IScanner::StartScan, Needs::Lock),
    METHOD(IEventNotify::UnsubscribeDriverEvents, Needs::Lock),
    METHOD(IEventNotify::SubscribeDriverEvents, Needs::Lock, 1),
    METHOD(IEventNotify::SendAppEvent, Needs::Lock),
    METHOD(IEventNotify::GetEventCapabilities, Needs::Lock),
    METHOD(IHWProperty::GetHWPropString, Needs::Lock, 1),
    METHOD(IHWProperty::GetHWPropValue, Needs::Lock, 1),
    METHOD(IResCCD::GetResCCDCapabilities, Needs::Lock),
    METHOD(IADF::ADFPaperFeed, Needs::Lock),
    METHOD(IADF::ADFIsReady, Needs::Lock),
    METHOD(IADF2::SetADFOptions, Needs::Lock),
    METHOD(IADF2::ADFEjectMedia, Needs::Lock),
    METHOD(IADF2::ADF2PaperFeed, Needs::Lock),
    METHOD(IADF3::ADFStartJob, Needs::Lock),
    METHOD(IADF::GetADFCapabilities, Needs::Lock),
    METHOD(IADF2::GetADF2Capabilities, Needs::Lock),
    METHOD(IADF3::GetADF3Capabilities, Needs::Lock),
    METHOD(IScanner::GetScannerCapabilities, Needs::Lock),
    METHOD(ICompression::GetCompressionCapabilities, Needs::Lock),
    METHOD(ILampInstantWarmup::GetLampInstantWarmupState, Needs::Lock),
    METHOD(ILampInstantWarmup::SetLampInstantWarmupState, Needs::Lock),
    METHOD(IScanner::UnlockScanner, Needs::Lock),
    METHOD(IScanner::LockScanner, Needs::Session),
    METHOD(IScanner::CloseScannerSession, Needs::Session),
    METHOD(IScanner::GetLampStatus, Needs::Nothing),
    METHOD(IScanner::LampOn, Needs::Nothing),
    METHOD(IScanner::LampOff, Needs::Nothing),
    METHOD(IScanner::InitializeScanner, Needs::Nothing),
    METHOD(IScanner::ResetScanner, Needs::Nothing),
    METHOD(IScanner::SetGammaTable, Needs::Nothing),
    METHOD(IADF3::GetHWDuplexToggleState, Needs::Nothing),
    METHOD(IADF3::SetHWDuplexToggleState, Needs::Nothing),
};

class Misuse : public CEndToEndTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Invoke(*object, &IScanner::OpenScannerSession, deviceId.data(), ioType, &session), kSuccess);
    }

    const ComPtr<IScanner> object = CreateScannerObject();
    DWORD session = 0;
};

} // namespace

TEST_F(Misuse, ANullPointerIsRefusedBeforeAnythingIsWritten)
{
    ASSERT_EQ(Invoke(*object, &IScanner::LockScanner, session, T_LOCK_PROCESS, 0), kSuccess);
    for (const Method& method : kMethods)
        for (const size_t position : method.requiredPointers)
            EXPECT_EQ(method.call(*object, session, position), (Outcome{E_POINTER, 0xDEAD}))
                << method.name << " " << position;

    DWORD untouched = 0xDEAD;
    EXPECT_EQ(object->OpenScannerSession(deviceId.data(), ioType, nullptr, &untouched), E_POINTER);
    EXPECT_EQ(object->OpenScannerSession(deviceId.data(), ioType, &untouched, nullptr), E_POINTER);
    EXPECT_EQ(untouched, 0xDEADu);
}

TEST_F(Misuse, AMethodThatNeedsTheLockOrASessionSaysSo)
{
    const auto expectUnlocked = [&] {
        for (const Method& method : kMethods) {
            if (method.needs == Needs::Lock) {
                EXPECT_EQ(method.call(*object, session, kNoNull), Failure(TERR_SCANNER_NOT_LOCKED)) << method.name;
            }
        }
    };
    expectUnlocked();
    ASSERT_EQ(Invoke(*object, &IScanner::LockScanner, session, T_LOCK_THREAD, 0), kSuccess);
    std::async(std::launch::async, expectUnlocked).get();

    ASSERT_EQ(Invoke(*object, &IScanner::CloseScannerSession, session), kSuccess);
    for (const DWORD stale : {session, 0ul, 0xFFFFFFFFul})
        for (const Method& method : kMethods)
            EXPECT_EQ(method.call(*object, stale, kNoNull),
                      method.needs == Needs::Nothing ? kSuccess : Failure(TERR_INVALID_SESSION))
                << method.name;
}

TEST_F(Misuse, CallsOutOfOrderAreAnsweredAndSpoilNothing)
{
    const Outcome refused = Failure(TERR_INVALID_PARAMETER);
    const std::map<std::string, Outcome> failures = {
        {"IScanner::ReadScan", refused},
        {"IScanner::ReadScanEx", refused},
        {"IScanner::SetScannerParameters", refused},
        {"IScanner::GetBufferInfo", refused},
        {"ICompression::SetCompressionType", refused},
        {"ICompression::SetCompressionLongevity", refused},
        {"ICompression::SetCompressionOption", refused},
        {"IScanner::StartScan", {HRESULT(0x83E8EBFF), TERR_RESERVE_BUSY}},
        {"IHWProperty::GetHWPropString", Failure(TERR_INVALID_PROPERTY)},
        {"IHWProperty::GetHWPropValue", Failure(TERR_INVALID_PROPERTY)},
        {"IADF::ADFIsReady", {S_OK, TERR_ADF_EMPTY}},
    };
    // Keeps the scan without parameters from the device, which would count it as a malformed request.
    scanner.SetStatus("BusyWithCopyJob");
    ASSERT_EQ(Invoke(*object, &IScanner::LockScanner, session, T_LOCK_PROCESS, 0), kSuccess);
    for (const Method& method : kMethods)
        EXPECT_EQ(method.call(*object, session, kNoNull),
                  failures.contains(method.name) ? failures.at(method.name) : kSuccess)
            << method.name;
    scanner.LiftFault();

    CFrontEnd frontEnd = OpenFrontEnd();
    ExpectAGoodScan(frontEnd);
    BYTE line[64 * 3];
    EXPECT_EQ(Invoke(*frontEnd.As(), &IScanner::ReadScan, frontEnd.Session(), line, sizeof(line)),
              Failure(TERR_UNKNOWN));
    EXPECT_EQ(Invoke(*frontEnd.As(), &IScanner::StopScan, frontEnd.Session()), kSuccess);
    ExpectAGoodScan(frontEnd);
}

TEST_F(Misuse, TheStillImageMethodsNeedNoInitialization)
{
    const ComPtr<IStiHandler> handler = As<IStiHandler>(*object);
    EXPECT_EQ(handler->StiInitialize(nullptr, ioType, 0, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(handler->GetNumStiEvents(nullptr), E_POINTER);
    EXPECT_EQ(handler->GetStiEventInfo(0, nullptr), E_POINTER);
    EXPECT_EQ(handler->GetStiEventGuid(nullptr), E_POINTER);
    EXPECT_EQ(Invoke(*handler, &IStiHandler::StiInitialize, nullptr, ioType, T_STI_NOTIFICATIONS, nullptr),
              Failure(TERR_INVALID_PARAMETER));

    STI_EVENT_INFO info;
    EXPECT_EQ(handler->GetStiEventInfo(0, &info), E_INVALIDARG);
    EXPECT_EQ(handler->DisableStiEventMonitoring(FALSE), S_OK);
    EXPECT_EQ(handler->SetStiEventHandle(nullptr), S_OK);
    EXPECT_EQ(handler->EnableStiEventMonitoring(), S_OK);
}

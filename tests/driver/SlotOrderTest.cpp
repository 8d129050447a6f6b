// The order of the scan session's operations, which the driver core and the still-image handler call. Each slot is
// called by its number against an object that records which operation ran.

#include "driver/IRestScan2.h"
#include "tests/support/SlotCalls.h"

#include <gtest/gtest.h>

using namespace TestSupport;
using namespace XVDeviceModel;
using XVRestScan::IRestScan2;

namespace {

// Each operation that is pure in the interface needs an override here, or the session below can't
// be created. The order of the overrides is free, because an override takes the slot of the
// declaration in the base.
class CRecordedScanSession final : public IRestScan2, public COperationRecorder {
public:
    // Void operations are written out by hand. The text they give to Ran has to equal the name in
    // the Op entry for the same slot, since that pairing is how the operation behind a slot is
    // recognised.
    XV_RECORD(HRESULT, Init)
    void Deinit() override { Ran("Deinit"); }
    XV_RECORD(HRESULT, GetMaxXRes, DWORD*)
    XV_RECORD(HRESULT, GetMaxYRes, DWORD*)
    XV_RECORD(HRESULT, GetMinRes, DWORD*)
    XV_RECORD(HRESULT, StartScan)
    XV_RECORD(HRESULT, ReadScan, BYTE*, DWORD, DWORD*)
    XV_RECORD(HRESULT, StopScan, bool*, bool)
    XV_RECORD(HRESULT, SetFriendlyName, const std::wstring&)
    XV_RECORD(HRESULT, GetCapabilities, IScanCapabilities**)
    XV_RECORD(HRESULT, GetScanJob, IScanJob**)
    void ReleaseScanJob() override { Ran("ReleaseScanJob"); }
    XV_RECORD(HRESULT, GetExtents, EInputSource, double*, double*, double*, double*)
    XV_RECORD(HRESULT, GetMaxOpticalResolution, EInputSource, DWORD*)
    XV_RECORD(HRESULT, GetResolutions, EInputSource, std::vector<ResolutionEntry>&)
    XV_RECORD(HRESULT, IsJPEGSupported, EColorType, bool*)
    XV_RECORD(HRESULT, IsAdfSupported, bool*)
    XV_RECORD(HRESULT, IsAdfReady, bool*)
    XV_RECORD(DWORD, GetPageNumber)
    XV_RECORD(HRESULT, GetMaxAdfPages, DWORD*)
    XV_RECORD(HRESULT, IsDuplexSupported, bool*)
    XV_RECORD(HRESULT, IsSinglePageSupported, bool*)
    void StartAdfJob() override { Ran("StartAdfJob"); }
    void EndAdfJob() override { Ran("EndAdfJob"); }
    void SetCancel(bool) override { Ran("SetCancel"); }
    // Both overloads share one name, so each is written out with a text of its own. With the same
    // text for both, a swap of their two slots would go unnoticed.
    HRESULT OpenWalkupScanSession() override
    {
        Ran("OpenWalkupScanSession");
        return S_OK;
    }
    HRESULT OpenWalkupScanSession(IWalkupScan**) override
    {
        Ran("OpenWalkupScanSession, handing it out");
        return S_OK;
    }
    void CloseWalkupScanSession() override { Ran("CloseWalkupScanSession"); }
    void Lock() override { Ran("Lock"); }
    void Unlock() override { Ran("Unlock"); }
    XV_RECORD(HRESULT, InitDeviceModel)
    XV_RECORD(HRESULT, LazyGetScanCapabilitiesInterface)
    XV_RECORD(HRESULT, LazyGetScanJobFactory)
    void UninitDeviceModel() override { Ran("UninitDeviceModel"); }
    void UninitScanSession() override { Ran("UninitScanSession"); }
    XV_RECORD(HRESULT, CreateScanJob)
    XV_RECORD(HRESULT, SetUpImagePipeLine, EInputSource)
    void DeleteImagePipeLine() override { Ran("DeleteImagePipeLine"); }
    XV_RECORD(HRESULT, IsScanJobPresent)
    XV_RECORD(bool, IsImageComplete)
};

// Fixes the interface, so that an entry in the lists needs just a name and a member pointer.
// Method is deduced from that pointer, which can't work for the bare name of an overloaded
// function; the two OpenWalkupScanSession entries therefore choose their overload with a
// static_cast.
template <typename Method>
SlotOperation<IRestScan2> Op(const char* name, Method method)
{
    return Operation<IRestScan2>(name, method);
}

} // namespace

// Slot 30 is the virtual destructor, which takes two entries of the table: the one that destroys and the one that also
// frees.
TEST(SlotOrder, OfIRestScan2)
{
    using I = IRestScan2;
    CRecordedScanSession session;
    // The session goes in twice because it is both the interface whose slots are called and the
    // recorder that knows what ran. The list starts at 0 and its position is the slot number: Init
    // is 0, the two OpenWalkupScanSession overloads are 25 and 26, and Unlock is 29. An entry
    // added or dropped in the middle shifts all that follow.
    ExpectSlotOrder<I>(session, session, 0,
                       {
                           Op("Init", &I::Init),
                           Op("Deinit", &I::Deinit),
                           Op("GetMaxXRes", &I::GetMaxXRes),
                           Op("GetMaxYRes", &I::GetMaxYRes),
                           Op("GetMinRes", &I::GetMinRes),
                           Op("StartScan", &I::StartScan),
                           Op("ReadScan", &I::ReadScan),
                           Op("StopScan", &I::StopScan),
                           Op("SetFriendlyName", &I::SetFriendlyName),
                           Op("GetCapabilities", &I::GetCapabilities),
                           Op("GetScanJob", &I::GetScanJob),
                           Op("ReleaseScanJob", &I::ReleaseScanJob),
                           Op("GetExtents", &I::GetExtents),
                           Op("GetMaxOpticalResolution", &I::GetMaxOpticalResolution),
                           Op("GetResolutions", &I::GetResolutions),
                           Op("IsJPEGSupported", &I::IsJPEGSupported),
                           Op("IsAdfSupported", &I::IsAdfSupported),
                           Op("IsAdfReady", &I::IsAdfReady),
                           Op("GetPageNumber", &I::GetPageNumber),
                           Op("GetMaxAdfPages", &I::GetMaxAdfPages),
                           Op("IsDuplexSupported", &I::IsDuplexSupported),
                           Op("IsSinglePageSupported", &I::IsSinglePageSupported),
                           Op("StartAdfJob", &I::StartAdfJob),
                           Op("EndAdfJob", &I::EndAdfJob),
                           Op("SetCancel", &I::SetCancel),
                           Op("OpenWalkupScanSession", static_cast<HRESULT (I::*)()>(&I::OpenWalkupScanSession)),
                           Op("OpenWalkupScanSession, handing it out",
                              static_cast<HRESULT (I::*)(IWalkupScan**)>(&I::OpenWalkupScanSession)),
                           Op("CloseWalkupScanSession", &I::CloseWalkupScanSession),
                           Op("Lock", &I::Lock),
                           Op("Unlock", &I::Unlock),
                       });
    // Two entries is the layout of the Itanium C++ ABI; the Microsoft ABI gives a virtual
    // destructor one. Neither list contains the destructor: calling it through the table would end
    // the session while the test still uses it, and the freeing entry would try to free an object
    // on the stack.
    constexpr std::size_t kDestructorEntries = 2;
    // The second list resumes at table entry 30 + 2 = 32, which is InitDeviceModel, and ends with
    // IsImageComplete at entry 41. Counted in slots, with the destructor as a single one, the same
    // operations are 31 to 40. Whoever changes the number of operations before the destructor has
    // to adjust both the 30 here and the 31 at the end of the call.
    ExpectSlotOrder<I>(session, session, 30 + kDestructorEntries,
                       {
                           Op("InitDeviceModel", &I::InitDeviceModel),
                           Op("LazyGetScanCapabilitiesInterface", &I::LazyGetScanCapabilitiesInterface),
                           Op("LazyGetScanJobFactory", &I::LazyGetScanJobFactory),
                           Op("UninitDeviceModel", &I::UninitDeviceModel),
                           Op("UninitScanSession", &I::UninitScanSession),
                           Op("CreateScanJob", &I::CreateScanJob),
                           Op("SetUpImagePipeLine", &I::SetUpImagePipeLine),
                           Op("DeleteImagePipeLine", &I::DeleteImagePipeLine),
                           Op("IsScanJobPresent", &I::IsScanJobPresent),
                           // Behind the slots of the table.
                           Op("IsImageComplete", &I::IsImageComplete),
                       },
                       31);
}

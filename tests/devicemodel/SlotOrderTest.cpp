// The order of the operations of the interfaces that a caller outside the
// library is built against: the exported factory, the jobs and walk-up scans
// that it makes, their count, and the document factory, document cache,
// documents and HTTP client that the factory is given; then the scan service,
// its capabilities and the factory that makes it. Each slot is called by its
// number, as such a caller calls it, against an object that records which
// operation ran.

#include "devicemodel/common/IDataAdaptor.h"
#include "devicemodel/common/IXmlDocumentCache.h"
#include "devicemodel/common/IXmlDocumentFactory.h"
#include "devicemodel/common/XmlDocument.h"
#include "devicemodel/scan/IScanJobFactory.h"
#include "devicemodel/service/IScanService.h"
#include "devicemodel/service/IServiceJob.h"
#include "devicemodel/service/IServiceModelFactory.h"
#include "iostack/IHTTPClient.h"
#include "tests/support/SlotCalls.h"

#include <gtest/gtest.h>

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

// IDisposable is the first base of every interface here, and its entries come
// first in their tables.
constexpr std::size_t kDisposableEntries = 6;

// Overrides the getter and the setter of one property. #Name turns the name into text and adjacent
// literals join, so XResolution records "get_XResolution" and "set_XResolution", the names that
// XV_PROPERTY_SLOTS gives to the same operations in OfIScanJob. The getter writes nothing to its
// reference, so a caller learns no value from it.
#define XV_RECORD_PROPERTY(Name, Type) \
    void get_##Name(Type&) override    \
    {                                  \
        Ran("get_" #Name);             \
    }                                  \
    void set_##Name(Type) override     \
    {                                  \
        Ran("set_" #Name);             \
    }

// An operation here only notes that it was called. The order of the overrides has no effect on the
// tests, in this class or in those below, because an override takes over the entry that its
// interface declared. The order that counts is that of the lists in the tests. An override whose
// signature no longer matches its interface fails to compile.
class CRecordedScanJob final : public IScanJob, public COperationRecorder {
public:
    // OfIDisposable runs against this class, so the entries of IDisposable have to record as well
    // as those of IScanJob.
    XV_RECORD_DISPOSABLE
    XV_RECORD_PROPERTY(XResolution, DWORD)
    XV_RECORD_PROPERTY(YResolution, DWORD)
    XV_RECORD_PROPERTY(XStart, DWORD)
    XV_RECORD_PROPERTY(Width, DWORD)
    XV_RECORD_PROPERTY(YStart, DWORD)
    XV_RECORD_PROPERTY(Height, DWORD)
    XV_RECORD_PROPERTY(Format, EFormat)
    XV_RECORD_PROPERTY(CompressionQFactor, DWORD)
    XV_RECORD_PROPERTY(ColorSpace, EColorSpace)
    XV_RECORD_PROPERTY(BitDepth, EBitDepth)
    XV_RECORD_PROPERTY(InputSourceType, EInputSource)
    XV_RECORD_PROPERTY(GrayRendering, EGrayRendering)
    XV_RECORD_PROPERTY(ToneMapGamma, DWORD)
    XV_RECORD_PROPERTY(ToneMapBrightness, DWORD)
    XV_RECORD_PROPERTY(ToneMapContrast, DWORD)
    XV_RECORD_PROPERTY(ToneMapHighlite, DWORD)
    XV_RECORD_PROPERTY(ToneMapShadow, DWORD)
    XV_RECORD_PROPERTY(ToneMapThreshold, DWORD)
    XV_RECORD_PROPERTY(SharpeningLevel, DWORD)
    XV_RECORD_PROPERTY(NoiseRemoval, DWORD)
    XV_RECORD_PROPERTY(ContentType, EContentType)
    void get_AdfOptions(bool&, bool&) override { Ran("get_AdfOptions"); }
    // This pair is written out because one call carries two flags, while XV_RECORD_PROPERTY passes
    // a single value of one type. The recorded names keep the get_ and set_ form, so
    // XV_PROPERTY_SLOTS can list the pair like the other properties.
    void set_AdfOptions(bool, bool) override { Ran("set_AdfOptions"); }
    XV_RECORD(HRESULT, GetBufferInfo)
    XV_RECORD(HRESULT, get_ImageWidth, DWORD&)
    XV_RECORD(HRESULT, get_ImageHeight, DWORD&)
    XV_RECORD(HRESULT, get_BytesPerLine, DWORD&)
    XV_RECORD(HRESULT, get_CanCookData, bool&)
    XV_RECORD(HRESULT, StartScan)
    XV_RECORD(HRESULT, StopScan, bool&, bool)
    XV_RECORD(HRESULT, ReadScan, BYTE*, DWORD, DWORD&)
    void AbortScan() override { Ran("AbortScan"); }
    // An operation that returns nothing is written out in these classes, and XV_RECORD serves
    // those with a result type.
    void SetCancel(bool) override { Ran("SetCancel"); }
    XV_RECORD(HRESULT, IsAdfReady, bool&)
    XV_RECORD(bool, IsADFScanJobInProgress)
    XV_RECORD(DWORD, GetPageNumber)
    XV_RECORD(DWORD, GetTotalLines)
};

// The setter and the getter of each accessor pair share one C++ name and differ only in type, so
// they are written out and the recorded text adds which of the two ran.
class CRecordedServiceJob final : public IServiceJob, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    void Name(const wchar_t*) override { Ran("Name setter"); }
    // The getters are not const, and the casts in OfIServiceJob spell that same type. A const on
    // one side alone would leave the override or the cast without a match.
    const wchar_t* Name() override
    {
        // With the bare name in both bodies, a call that landed on the setter's entry would leave
        // the same record as this one, and a swapped pair could not be noticed.
        Ran("Name getter");
        return L"";
    }
    void Type(DWORD) override { Ran("Type setter"); }
    DWORD Type() override
    {
        Ran("Type getter");
        return 0;
    }
    void ProgressCallback(void*) override { Ran("ProgressCallback setter"); }
    void* ProgressCallback() override
    {
        Ran("ProgressCallback getter");
        return nullptr;
    }
    void JobResult(DWORD) override { Ran("JobResult setter"); }
    DWORD JobResult() override
    {
        Ran("JobResult getter");
        return 0;
    }
    // Takes the same three parameters in the same order as IScanJobFactory::Initialize. Here the
    // entry comes behind eight accessors, at 6 + 8 = 14, while the factory has it at 6.
    XV_RECORD(HRESULT, Initialize, IXmlDocumentFactory*, IXmlDocumentCache*, XVIOStack::IHTTPClient*)
    XV_RECORD(HRESULT, Start, XVUtils::IProgress*)
    XV_RECORD(HRESULT, Terminate)
};

class CRecordedJobFactory final : public IScanJobFactory, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(HRESULT, Initialize, IXmlDocumentFactory*, IXmlDocumentCache*, XVIOStack::IHTTPClient*)
    XV_RECORD(HRESULT, CreateScanJob, IScanJob**)
    XV_RECORD(HRESULT, CreateWalkupScanInterface, IWalkupScan**)
};

// Several of these operations share one signature, such as Subscribe and Unsubscribe or the two
// event queries. The compiler would accept either in the place of the other, so only the recorded
// name tells them apart.
class CRecordedWalkupScan final : public IWalkupScan, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(HRESULT, Subscribe, XVUtils::IProgress*)
    XV_RECORD(HRESULT, Unsubscribe, XVUtils::IProgress*)
    XV_RECORD(HRESULT, IsSubscribed, bool*, XVUtils::IProgress*)
    XV_RECORD(HRESULT, WaitForScanEvent, bool*, DWORD, DWORD*, XVUtils::IProgress*)
    XV_RECORD(HRESULT, IsNewScanEventReceived, bool*, DWORD*)
    XV_RECORD(HRESULT, IsScanEventReceived, bool*, DWORD*)
    XV_RECORD(HRESULT, GetSubscriptionInfo, WalkupScanClientInfo*, XVUtils::IProgress*)
    XV_RECORD(HRESULT, GetWalkupScanSettings, WalkupScanSettings*, XVUtils::IProgress*)
    XV_RECORD(HRESULT, GetWalkupScanClients, WalkupScanClients*, XVUtils::IProgress*)
    XV_RECORD(HRESULT, GetWalkupScanCaps, WalkupScanCaps*, XVUtils::IProgress*)
    XV_RECORD(HRESULT, OpenSession, DWORD, DWORD, DWORD, XVUtils::IProgress*)
    XV_RECORD(HRESULT, CloseSession)
};

using XVDeviceManager::ConnectionType;
using XVDeviceManager::FunctionType;
using XVDeviceManager::IDevice;
using XVUtils::IProgress;

// Standard strings and vectors cross this interface by reference, so a caller must agree with the
// library on their layout as well as on the entries. The test of this class looks at the entries
// alone.
class CRecordedCapabilities final : public IScanCapabilities, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(HRESULT, GetCapabilitiesType, DWORD*)
    XV_RECORD(HRESULT, SetInputSource, EInputSource)
    XV_RECORD(HRESULT, GetModelName, std::wstring&)
    XV_RECORD(HRESULT, GetDerivative, DWORD&)
    XV_RECORD(HRESULT, GetMaxXRes, DWORD&)
    XV_RECORD(HRESULT, GetMaxYRes, DWORD&)
    XV_RECORD(HRESULT, GetMinXRes, DWORD&)
    XV_RECORD(HRESULT, GetMinYRes, DWORD&)
    XV_RECORD(HRESULT, GetMaxWidth, DWORD&)
    XV_RECORD(HRESULT, GetMinWidth, DWORD&)
    XV_RECORD(HRESULT, GetMaxHeight, DWORD&)
    XV_RECORD(HRESULT, GetMinHeight, DWORD&)
    XV_RECORD(HRESULT, GetResolutions, std::vector<ResolutionEntry>&)
    XV_RECORD(HRESULT, GetInputSourceOptions, std::vector<EInputSourceOption>&)
    XV_RECORD(HRESULT, GetColorEntries, std::vector<ColorEntry>&)
    XV_RECORD(HRESULT, IsColorTypeSupported, EColorType, bool&)
    XV_RECORD(HRESULT, IsJPEGSupported, EColorType, bool&)
    XV_RECORD(HRESULT, GetMaxAdfPages, DWORD&)
    XV_RECORD(HRESULT, IsDuplexSupported, bool&)
    XV_RECORD(HRESULT, IsSinglePageSupported, bool&)
};

// The three overloads of CreateServiceAccess are written out so that each can record what it finds
// the service by. DestroyServiceAccess has a single form, for which the plain name is enough.
class CRecordedServiceModelFactory final : public IServiceModelFactory, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    HRESULT CreateServiceAccess(EServiceType, IDevice*, IProgress*, IServiceModelBase**,
                                std::vector<FunctionType>) override
    {
        Ran("CreateServiceAccess by device");
        return S_OK;
    }
    // The second parameter sets the overloads apart: an IDevice* above, a FunctionType here and a
    // string below.
    HRESULT CreateServiceAccess(EServiceType, FunctionType, const std::wstring&, IProgress*, IServiceModelBase**,
                                bool) override
    {
        Ran("CreateServiceAccess by friendly name");
        return S_OK;
    }
    // Ends in two flags where the overload by friendly name ends in one. The cast to ById in
    // OfIServiceModelFactory has to list both, or it matches no overload.
    HRESULT CreateServiceAccess(EServiceType, const std::wstring&, ConnectionType, IProgress*, IServiceModelBase**,
                                bool, bool) override
    {
        Ran("CreateServiceAccess by id");
        return S_OK;
    }
    XV_RECORD(HRESULT, DestroyServiceAccess, IServiceModelBase*)
};

class CRecordedScanService final : public IScanService, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(HRESULT, Initialize, IDevice*, IProgress*, std::vector<FunctionType>)
    XV_RECORD(HRESULT, OpenSession, IProgress*, DWORD)
    XV_RECORD(HRESULT, CloseSession)
    XV_RECORD(HRESULT, GetDevice, IDevice**)
    XV_RECORD(HRESULT, GetHTTPClient, XVIOStack::IHTTPClient**)
    XV_RECORD(HRESULT, GetFriendlyName, std::wstring&)
    XV_RECORD(HRESULT, GetFunctionTypes, std::vector<FunctionType>&)
    XV_RECORD(HRESULT, PurgeXmlFileCache)
    XV_RECORD(HRESULT, GetCapabilities, IScanCapabilities**)
    XV_RECORD(HRESULT, GetJobFactory, IScanJobFactory**)
    XV_RECORD(HRESULT, CreateWalkupScanInterface, IWalkupScan**)
};

class CRecordedDocument final : public IXmlDocument, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(HRESULT, GetResourceType, std::wstring&)
    XV_RECORD(HRESULT, Serialize, std::string&)
};

// Deserialize and DeserializeFromText differ in their second parameter, a wide string in one and a
// narrow string in the other. They have names of their own and are not overloads, so the test
// needs no cast for them.
class CRecordedDocumentFactory final : public IXmlDocumentFactory, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(HRESULT, Initialize)
    XV_RECORD(HRESULT, Deserialize, const std::wstring&, const std::wstring&, IXmlDocument**)
    XV_RECORD(HRESULT, DeserializeFromText, const std::wstring&, const std::string&, IXmlDocument**)
    XV_RECORD(HRESULT, CreateEmptyDocument, const std::wstring&, IXmlDocument**)
};

// OpenSession with a progress object and a DWORD recurs in the document cache, the scan service
// and the HTTP client, but its entry belongs to each interface: it is 7 here, in the cache and in
// the service, and 11 in the client.
class CRecordedDataAdaptor final : public IDataAdaptor, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(HRESULT, Initialize, IProgress*)
    XV_RECORD(HRESULT, OpenSession, IProgress*, DWORD)
    XV_RECORD(HRESULT, CloseSession)
};

// GetDocument has four overloads, with and without a URI and with and without an entity tag. Each
// records its own combination, since the shared name could not show which one a call by number
// reached.
class CRecordedDocumentCache final : public IXmlDocumentCache, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(HRESULT, RegisterResource, const std::wstring&, const std::wstring&, DWORD, const std::wstring&)
    XV_RECORD(HRESULT, OpenSession, IProgress*, DWORD)
    XV_RECORD(HRESULT, CloseSession)
    HRESULT GetDocument(const std::wstring&, const std::wstring&, std::wstring&, IXmlDocument**, IProgress*) override
    {
        Ran("GetDocument by type, URI and entity tag");
        return S_OK;
    }
    // The second string is the URI and is const, as the method only reads it. That const is all
    // that separates this signature from the next one.
    HRESULT GetDocument(const std::wstring&, const std::wstring&, IXmlDocument**, IProgress*) override
    {
        Ran("GetDocument by type and URI");
        return S_OK;
    }
    // The second string is the entity tag, and it is not const. In an ordinary call C++ prefers
    // this overload for a string variable that is not const, even one that holds a URI; a const
    // string goes to the overload by URI. The casts to ByUri and ByTag select by the same const.
    HRESULT GetDocument(const std::wstring&, std::wstring&, IXmlDocument**, IProgress*) override
    {
        Ran("GetDocument by type and entity tag");
        return S_OK;
    }
    HRESULT GetDocument(const std::wstring&, IXmlDocument**, IProgress*) override
    {
        Ran("GetDocument by type");
        return S_OK;
    }
    XV_RECORD(HRESULT, CreateEmptyDocument, const std::wstring&, IXmlDocument**)
    XV_RECORD(HRESULT, PurgeDocument, const std::wstring&, bool)
};

// No operation is recorded for the virtual destructor of IHTTPClient, though it takes up entries
// in the table. OfIHTTPClient steps over them by starting further on.
class CRecordedClient final : public XVIOStack::IHTTPClient, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(HRESULT, Initialize, XVIOStack::IDeviceConnection*)
    void SetRoot(const wchar_t*) override { Ran("SetRoot"); }
    XV_RECORD(const wchar_t*, GetRoot)
    XV_RECORD(HRESULT, OpenSession, IProgress*, DWORD)
    XV_RECORD(HRESULT, CloseSession)
    HRESULT Navigate(XVIOStack::IHTTPNavigateParams*, IProgress*) override
    {
        Ran("Navigate with parameters");
        return S_OK;
    }
    // Unlike the overload above, this one takes the URI and the method directly, three parameters
    // in place of two. The recorded text keeps the two apart.
    HRESULT Navigate(const wchar_t*, XVIOStack::HTTPMethod, IProgress*) override
    {
        Ran("Navigate to a URI");
        return S_OK;
    }
    void SetUserName(const wchar_t*) override { Ran("SetUserName"); }
    void SetPassword(const wchar_t*) override { Ran("SetPassword"); }
    XV_RECORD(const wchar_t*, GetRequest)
    XV_RECORD(XVIOStack::IDeviceConnection*, GetDeviceConnection)
    XV_RECORD(int, GetStatusCode)
    XV_RECORD(const char*, GetHeader)
    XV_RECORD(DWORD, GetHeaderLength)
    XV_RECORD(const BYTE*, GetContent)
    XV_RECORD(long, GetContentLength)
    XV_RECORD(const wchar_t*, GetContentType)
    XV_RECORD(const wchar_t*, GetHeaderEntry, const wchar_t*)
    void GetHeaders(XVIOStack::ResponseHeaders&) override { Ran("GetHeaders"); }
};

// Lets a list name only the interface, while the type of the method is deduced from the argument.
// An overloaded name has no single type to deduce, so the tests cast such a name to the signature
// that they mean; the other names go in as they are.
template <typename Interface, typename Method>
SlotOperation<Interface> Op(const char* name, Method method)
{
    return Operation<Interface>(name, method);
}

} // namespace

// Checks the six entries that kDisposableEntries counts, numbers 0 to 5. The other tests start
// behind them, so an operation added to IDisposable changes that constant and moves the entries of
// all the other interfaces here.
TEST(SlotOrder, OfIDisposable)
{
    using I = IDisposable;
    // The object is passed twice below because it has two roles: it is the interface whose entries
    // are called and the recorder that knows which operation ran.
    CRecordedScanJob job;
    // Dispose and AddRef come in pairs that differ only in const, so each cast has to spell the
    // const or leave it out. Within a pair the form without const comes first.
    ExpectSlotOrder<I>(job, job, 0,
                       {
                           Op<I>("Dispose", static_cast<long (I::*)()>(&I::Dispose)),
                           Op<I>("Dispose const", static_cast<long (I::*)() const>(&I::Dispose)),
                           Op<I>("AddRef", static_cast<long (I::*)()>(&I::AddRef)),
                           Op<I>("AddRef const", static_cast<long (I::*)() const>(&I::AddRef)),
                           Op<I>("SetNoDelete", &I::SetNoDelete),
                           Op<I>("GetNoDelete", &I::GetNoDelete),
                       });
}

// A new operation may only go behind the last one. If one were put in front of StartScan, a caller
// that calls number 49 would reach the new operation, and its call of 50 would start a scan where
// it meant to stop one. GetTotalLines shows the way: it stands last, and the 57 before it keep
// their numbers.
TEST(SlotOrder, OfIScanJob)
{
    using I = IScanJob;
#define XV_PROPERTY_SLOTS(Name) Op<I>("get_" #Name, &I::get_##Name), Op<I>("set_" #Name, &I::set_##Name)
    // The numbers beside the later lines count from the first entry behind IDisposable. The 22
    // properties take two each, 0 to 43, so GetBufferInfo is 44 in this count and 6 + 44 = 50 in
    // the whole table.
    const std::vector<SlotOperation<I>> slots = {
        XV_PROPERTY_SLOTS(XResolution),
        XV_PROPERTY_SLOTS(YResolution),
        XV_PROPERTY_SLOTS(XStart),
        XV_PROPERTY_SLOTS(Width),
        XV_PROPERTY_SLOTS(YStart),
        XV_PROPERTY_SLOTS(Height),
        XV_PROPERTY_SLOTS(Format),
        XV_PROPERTY_SLOTS(CompressionQFactor),
        XV_PROPERTY_SLOTS(ColorSpace),
        XV_PROPERTY_SLOTS(BitDepth),
        XV_PROPERTY_SLOTS(InputSourceType),
        XV_PROPERTY_SLOTS(GrayRendering),
        XV_PROPERTY_SLOTS(ToneMapGamma),
        XV_PROPERTY_SLOTS(ToneMapBrightness),
        XV_PROPERTY_SLOTS(ToneMapContrast),
        XV_PROPERTY_SLOTS(ToneMapHighlite),
        XV_PROPERTY_SLOTS(ToneMapShadow),
        XV_PROPERTY_SLOTS(ToneMapThreshold),
        XV_PROPERTY_SLOTS(SharpeningLevel),
        XV_PROPERTY_SLOTS(NoiseRemoval),
        XV_PROPERTY_SLOTS(ContentType),
        XV_PROPERTY_SLOTS(AdfOptions),
        Op<I>("GetBufferInfo", &I::GetBufferInfo),                   // 44
        Op<I>("get_ImageWidth", &I::get_ImageWidth),                 // 45
        Op<I>("get_ImageHeight", &I::get_ImageHeight),               // 46
        Op<I>("get_BytesPerLine", &I::get_BytesPerLine),             // 47
        Op<I>("get_CanCookData", &I::get_CanCookData),               // 48
        Op<I>("StartScan", &I::StartScan),                           // 49
        Op<I>("StopScan", &I::StopScan),                             // 50
        Op<I>("ReadScan", &I::ReadScan),                             // 51
        Op<I>("AbortScan", &I::AbortScan),                           // 52
        Op<I>("SetCancel", &I::SetCancel),                           // 53
        Op<I>("IsAdfReady", &I::IsAdfReady),                         // 54
        Op<I>("IsADFScanJobInProgress", &I::IsADFScanJobInProgress), // 55
        Op<I>("GetPageNumber", &I::GetPageNumber),                   // 56
        // Behind the 57 that callers are built against.
        Op<I>("GetTotalLines", &I::GetTotalLines),
    };
#undef XV_PROPERTY_SLOTS
    // 44 accessors, 13 operations numbered 44 to 56, and GetTotalLines make 58. Without the count,
    // a line dropped from the end of the list would shorten the check unnoticed. A wrong count
    // ends the test before any entry is called.
    ASSERT_EQ(slots.size(), 58U);
    CRecordedScanJob job;
    ExpectSlotOrder<I>(job, job, kDisposableEntries, slots);
}

// The two creators differ only in the type behind their double pointer, which a call by number
// does not check. If they changed places, a caller that asked for a scan job would get a walk-up
// scan and use it through the wrong table.
TEST(SlotOrder, OfIScanJobFactory)
{
    using I = IScanJobFactory;
    CRecordedJobFactory factory;
    // Three operations behind IDisposable take the entries 6, 7 and 8.
    ExpectSlotOrder<I>(factory, factory, kDisposableEntries,
                       {
                           Op<I>("Initialize", &I::Initialize),
                           Op<I>("CreateScanJob", &I::CreateScanJob),
                           Op<I>("CreateWalkupScanInterface", &I::CreateWalkupScanInterface),
                       });
}

// In this interface the setter comes before the getter, the reverse of IScanJob. A pair put in the
// other order would hand a getter's call to a method that expects an argument.
TEST(SlotOrder, OfIServiceJob)
{
    using I = IServiceJob;
    CRecordedServiceJob job;
    // The eight accessors take the entries 6 to 13, and Initialize, Start and Terminate follow at
    // 14, 15 and 16.
    ExpectSlotOrder<I>(job, job, kDisposableEntries,
                       {
                           Op<I>("Name setter", static_cast<void (I::*)(const wchar_t*)>(&I::Name)),
                           Op<I>("Name getter", static_cast<const wchar_t* (I::*)()>(&I::Name)),
                           Op<I>("Type setter", static_cast<void (I::*)(DWORD)>(&I::Type)),
                           Op<I>("Type getter", static_cast<DWORD (I::*)()>(&I::Type)),
                           Op<I>("ProgressCallback setter", static_cast<void (I::*)(void*)>(&I::ProgressCallback)),
                           Op<I>("ProgressCallback getter", static_cast<void* (I::*)()>(&I::ProgressCallback)),
                           Op<I>("JobResult setter", static_cast<void (I::*)(DWORD)>(&I::JobResult)),
                           Op<I>("JobResult getter", static_cast<DWORD (I::*)()>(&I::JobResult)),
                           Op<I>("Initialize", &I::Initialize),
                           Op<I>("Start", &I::Start),
                           Op<I>("Terminate", &I::Terminate),
                       });
}

// IsNewScanEventReceived and IsScanEventReceived take the same parameters but answer differently
// once an event has been seen. If they were swapped, a caller would not fail; it would see an old
// event again and again, or a repeated one only once.
TEST(SlotOrder, OfIWalkupScan)
{
    using I = IWalkupScan;
    CRecordedWalkupScan walkupScan;
    // The session operations stand at the end here, at 16 and 17, behind the ten that deal with
    // subscriptions, events, settings and capabilities.
    ExpectSlotOrder<I>(walkupScan, walkupScan, kDisposableEntries,
                       {
                           Op<I>("Subscribe", &I::Subscribe),
                           Op<I>("Unsubscribe", &I::Unsubscribe),
                           Op<I>("IsSubscribed", &I::IsSubscribed),
                           Op<I>("WaitForScanEvent", &I::WaitForScanEvent),
                           Op<I>("IsNewScanEventReceived", &I::IsNewScanEventReceived),
                           Op<I>("IsScanEventReceived", &I::IsScanEventReceived),
                           Op<I>("GetSubscriptionInfo", &I::GetSubscriptionInfo),
                           Op<I>("GetWalkupScanSettings", &I::GetWalkupScanSettings),
                           Op<I>("GetWalkupScanClients", &I::GetWalkupScanClients),
                           Op<I>("GetWalkupScanCaps", &I::GetWalkupScanCaps),
                           Op<I>("OpenSession", &I::OpenSession),
                           Op<I>("CloseSession", &I::CloseSession),
                       });
}

// Both operations fill a string, one wide and one narrow. A caller that reached the wrong one
// would have its string treated as the other type.
TEST(SlotOrder, OfIXmlDocument)
{
    using I = IXmlDocument;
    CRecordedDocument document;
    ExpectSlotOrder<I>(document, document, kDisposableEntries,
                       {
                           Op<I>("GetResourceType", &I::GetResourceType),
                           Op<I>("Serialize", &I::Serialize),
                       });
}

// Initialize comes first, at 6, and the three that hand out a document follow at 7 to 9.
TEST(SlotOrder, OfIXmlDocumentFactory)
{
    using I = IXmlDocumentFactory;
    CRecordedDocumentFactory factory;
    ExpectSlotOrder<I>(factory, factory, kDisposableEntries,
                       {
                           Op<I>("Initialize", &I::Initialize),
                           Op<I>("Deserialize", &I::Deserialize),
                           Op<I>("DeserializeFromText", &I::DeserializeFromText),
                           Op<I>("CreateEmptyDocument", &I::CreateEmptyDocument),
                       });
}

// This short table puts Initialize, OpenSession and CloseSession at 6, 7 and 8. The document cache
// has RegisterResource at 6 in place of Initialize, but the session operations keep 7 and 8 there.
TEST(SlotOrder, OfIDataAdaptor)
{
    using I = IDataAdaptor;
    CRecordedDataAdaptor adaptor;
    ExpectSlotOrder<I>(adaptor, adaptor, kDisposableEntries,
                       {
                           Op<I>("Initialize", &I::Initialize),
                           Op<I>("OpenSession", &I::OpenSession),
                           Op<I>("CloseSession", &I::CloseSession),
                       });
}

// The aliases give each GetDocument overload a type to cast to. ByUri and ByTag differ in a single
// const, so a slip there selects the other overload, and the name beside it in the list would then
// be wrong.
TEST(SlotOrder, OfIXmlDocumentCache)
{
    using I = IXmlDocumentCache;
    using ByUriAndTag =
        HRESULT (I::*)(const std::wstring&, const std::wstring&, std::wstring&, IXmlDocument**, IProgress*);
    using ByUri = HRESULT (I::*)(const std::wstring&, const std::wstring&, IXmlDocument**, IProgress*);
    using ByTag = HRESULT (I::*)(const std::wstring&, std::wstring&, IXmlDocument**, IProgress*);
    using ByType = HRESULT (I::*)(const std::wstring&, IXmlDocument**, IProgress*);
    CRecordedDocumentCache cache;
    // The overloads run from the most parameters to the fewest and take the entries 9 to 12,
    // between CloseSession at 8 and CreateEmptyDocument at 13.
    ExpectSlotOrder<I>(cache, cache, kDisposableEntries,
                       {
                           Op<I>("RegisterResource", &I::RegisterResource),
                           Op<I>("OpenSession", &I::OpenSession),
                           Op<I>("CloseSession", &I::CloseSession),
                           Op<I>("GetDocument by type, URI and entity tag", static_cast<ByUriAndTag>(&I::GetDocument)),
                           Op<I>("GetDocument by type and URI", static_cast<ByUri>(&I::GetDocument)),
                           Op<I>("GetDocument by type and entity tag", static_cast<ByTag>(&I::GetDocument)),
                           Op<I>("GetDocument by type", static_cast<ByType>(&I::GetDocument)),
                           Op<I>("CreateEmptyDocument", &I::CreateEmptyDocument),
                           Op<I>("PurgeDocument", &I::PurgeDocument),
                       });
}

// Its virtual destructor comes first, and takes two entries: the one that
// destroys and the one that also frees.
TEST(SlotOrder, OfIHTTPClient)
{
    using I = XVIOStack::IHTTPClient;
    using WithParameters = HRESULT (I::*)(XVIOStack::IHTTPNavigateParams*, IProgress*);
    using ToAUri = HRESULT (I::*)(const wchar_t*, XVIOStack::HTTPMethod, IProgress*);
    // The destructor's entries are counted but not listed. A call of either by number would
    // destroy the client on the stack while the test still uses it, and the second would also try
    // to free memory that never came from the heap.
    constexpr std::size_t kDestructorEntries = 2;
    CRecordedClient client;
    // The list starts at 6 + 2 = 8 with Initialize and ends at 26 with GetHeaders. The two forms
    // of Navigate are at 13 and 14, the one with a parameter object first.
    ExpectSlotOrder<I>(client, client, kDisposableEntries + kDestructorEntries,
                       {
                           Op<I>("Initialize", &I::Initialize),
                           Op<I>("SetRoot", &I::SetRoot),
                           Op<I>("GetRoot", &I::GetRoot),
                           Op<I>("OpenSession", &I::OpenSession),
                           Op<I>("CloseSession", &I::CloseSession),
                           Op<I>("Navigate with parameters", static_cast<WithParameters>(&I::Navigate)),
                           Op<I>("Navigate to a URI", static_cast<ToAUri>(&I::Navigate)),
                           Op<I>("SetUserName", &I::SetUserName),
                           Op<I>("SetPassword", &I::SetPassword),
                           Op<I>("GetRequest", &I::GetRequest),
                           Op<I>("GetDeviceConnection", &I::GetDeviceConnection),
                           Op<I>("GetStatusCode", &I::GetStatusCode),
                           Op<I>("GetHeader", &I::GetHeader),
                           Op<I>("GetHeaderLength", &I::GetHeaderLength),
                           Op<I>("GetContent", &I::GetContent),
                           Op<I>("GetContentLength", &I::GetContentLength),
                           Op<I>("GetContentType", &I::GetContentType),
                           Op<I>("GetHeaderEntry", &I::GetHeaderEntry),
                           Op<I>("GetHeaders", &I::GetHeaders),
                       },
                       1);
}

// From GetDerivative to GetMinHeight, nine operations in a row take a single DWORD&, so swapping
// two of them still compiles and gives a caller a plausible but wrong number. The order is not
// uniform either: resolutions list both maxima before the minima, while width and height each list
// maximum and then minimum.
TEST(SlotOrder, OfIScanCapabilities)
{
    using I = IScanCapabilities;
    CRecordedCapabilities capabilities;
    // Twenty operations take the entries 6 to 25.
    ExpectSlotOrder<I>(capabilities, capabilities, kDisposableEntries,
                       {
                           Op<I>("GetCapabilitiesType", &I::GetCapabilitiesType),
                           Op<I>("SetInputSource", &I::SetInputSource),
                           Op<I>("GetModelName", &I::GetModelName),
                           Op<I>("GetDerivative", &I::GetDerivative),
                           Op<I>("GetMaxXRes", &I::GetMaxXRes),
                           Op<I>("GetMaxYRes", &I::GetMaxYRes),
                           Op<I>("GetMinXRes", &I::GetMinXRes),
                           Op<I>("GetMinYRes", &I::GetMinYRes),
                           Op<I>("GetMaxWidth", &I::GetMaxWidth),
                           Op<I>("GetMinWidth", &I::GetMinWidth),
                           Op<I>("GetMaxHeight", &I::GetMaxHeight),
                           Op<I>("GetMinHeight", &I::GetMinHeight),
                           Op<I>("GetResolutions", &I::GetResolutions),
                           Op<I>("GetInputSourceOptions", &I::GetInputSourceOptions),
                           Op<I>("GetColorEntries", &I::GetColorEntries),
                           Op<I>("IsColorTypeSupported", &I::IsColorTypeSupported),
                           Op<I>("IsJPEGSupported", &I::IsJPEGSupported),
                           Op<I>("GetMaxAdfPages", &I::GetMaxAdfPages),
                           Op<I>("IsDuplexSupported", &I::IsDuplexSupported),
                           Op<I>("IsSinglePageSupported", &I::IsSinglePageSupported),
                       });
}

// The overloads take different numbers of parameters, five, six and seven, so a caller that
// reached the wrong one would pass arguments that do not line up with what the method reads.
TEST(SlotOrder, OfIServiceModelFactory)
{
    using I = IServiceModelFactory;
    using ByDevice = HRESULT (I::*)(EServiceType, IDevice*, IProgress*, IServiceModelBase**, std::vector<FunctionType>);
    using ByName =
        HRESULT (I::*)(EServiceType, FunctionType, const std::wstring&, IProgress*, IServiceModelBase**, bool);
    using ById =
        HRESULT (I::*)(EServiceType, const std::wstring&, ConnectionType, IProgress*, IServiceModelBase**, bool, bool);
    CRecordedServiceModelFactory factory;
    // By device is 6, by friendly name 7 and by id 8, with DestroyServiceAccess behind them at 9.
    ExpectSlotOrder<I>(factory, factory, kDisposableEntries,
                       {
                           Op<I>("CreateServiceAccess by device", static_cast<ByDevice>(&I::CreateServiceAccess)),
                           Op<I>("CreateServiceAccess by friendly name", static_cast<ByName>(&I::CreateServiceAccess)),
                           Op<I>("CreateServiceAccess by id", static_cast<ById>(&I::CreateServiceAccess)),
                           Op<I>("DestroyServiceAccess", &I::DestroyServiceAccess),
                       });
}

// GetCapabilities, GetJobFactory and CreateWalkupScanInterface come last, at 14, 15 and 16.
// Through them a caller gets at other interfaces whose order is checked in this file.
TEST(SlotOrder, OfIScanService)
{
    using I = IScanService;
    CRecordedScanService service;
    ExpectSlotOrder<I>(service, service, kDisposableEntries,
                       {
                           Op<I>("Initialize", &I::Initialize),
                           Op<I>("OpenSession", &I::OpenSession),
                           Op<I>("CloseSession", &I::CloseSession),
                           Op<I>("GetDevice", &I::GetDevice),
                           Op<I>("GetHTTPClient", &I::GetHTTPClient),
                           Op<I>("GetFriendlyName", &I::GetFriendlyName),
                           Op<I>("GetFunctionTypes", &I::GetFunctionTypes),
                           Op<I>("PurgeXmlFileCache", &I::PurgeXmlFileCache),
                           Op<I>("GetCapabilities", &I::GetCapabilities),
                           Op<I>("GetJobFactory", &I::GetJobFactory),
                           Op<I>("CreateWalkupScanInterface", &I::CreateWalkupScanInterface),
                       });
}

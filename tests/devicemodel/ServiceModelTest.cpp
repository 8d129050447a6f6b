/*
 * Checks how scan services are found, created, refused and released. Tests with a bench also run
 * the checks in its destructor, so an object or handle left behind fails them even without an
 * expectation of their own. Two tests do without a bench and work on a bare service and a bare
 * registry. Where live objects are counted, the count is compared with one taken earlier in the
 * same test.
 */
#include "devicemanager/DeviceManagerLib.h"
#include "devicemodel/service/ScanService.h"
#include "devicemodel/service/ServiceFactory.h"
#include "tests/devicemodel/ScannerBench.h"
#include "tests/support/LogCapture.h"
#include "utils/CommonErrors.h"
#include "utils/PathUtils.h"

#include <filesystem>

using namespace TestSupport;
using namespace XVDeviceManager;
using namespace XVDeviceModel;
using XVUtils::DisposablePtr;

namespace {

// Says "stop" from its nth report on.
class CCancelAt : public XVUtils::CProgress {
public:
    explicit CCancelAt(unsigned report) : m_left(report) {}

    bool OnProgress(double, const wchar_t*, va_list) override
    {
        // With 3, the reports leave 2, 1 and 0, so the third is the first to return false. The
        // decrement stops at 0, since an unsigned count would otherwise wrap and let the work go
        // on.
        m_left -= m_left > 0;
        return m_left > 0;
    }

private:
    unsigned m_left;
};

} // namespace

TEST(ServiceModel, ReadsTheDiscoveryTreeAndHoldsTheChannelOnlyInASession)
{
    CScannerBench bench;
    IScanService& service = bench.Service();
    ASSERT_EQ(bench.scanner.Log().size(), 1U);
    EXPECT_EQ(bench.scanner.Log()[0].request.target, "/DevMgmt/DiscoveryTree.xml");

    std::wstring name;
    EXPECT_EQ(service.GetFriendlyName(name), S_OK);
    EXPECT_EQ(name, bench.printer.friendlyName);
    std::vector<FunctionType> functions;
    EXPECT_EQ(service.GetFunctionTypes(functions), S_OK);
    EXPECT_EQ(functions, std::vector{FunctionType_Scan});

    EXPECT_FALSE(bench.Connection().IsOpen());
    EXPECT_EQ(service.OpenSession(nullptr, 0), S_OK);
    EXPECT_TRUE(bench.Connection().IsOpen());
    EXPECT_EQ(service.CloseSession(), S_OK);
    EXPECT_FALSE(bench.Connection().IsOpen());
}

TEST(ServiceModel, FindsADeviceByItsId)
{
    CScannerBench bench;
    // A plain pointer, because this test gives the service back through DestroyServiceAccess.
    // Without that call the bench would find a live object when it goes.
    IServiceModelBase* service = nullptr;
    ASSERT_EQ(bench.factory->CreateServiceAccess(eServiceType_Scan, bench.printer.serialNumber, ConnectionType_USB,
                                                 nullptr, &service, /*secure=*/true, true),
              S_OK);
    IDevice* device = nullptr;
    ASSERT_EQ(service->GetDevice(&device), S_OK);
    EXPECT_TRUE(device->GetSecureConnection());

    IServiceModelBase* second = nullptr;
    EXPECT_EQ(bench.factory->CreateServiceAccess(eServiceType_Scan, device, nullptr, &second, {FunctionType_Reserved}),
              E_SM_FUNCTIONNOTSUPPORTED);
    EXPECT_EQ(bench.factory->DestroyServiceAccess(second), E_FAIL);
    EXPECT_EQ(bench.factory->DestroyServiceAccess(service), S_OK);
}

TEST(ServiceModel, SaysWhyItHasNoService)
{
    CScannerBench bench;
    // Takes the type as a number so that a value without a service can be tried. A service that
    // did get created would be released on return.
    const auto create = [&](DWORD type, const std::wstring& name) {
        DisposablePtr<IServiceModelBase> service;
        return bench.factory->CreateServiceAccess(static_cast<EServiceType>(type), FunctionType_Scan, name, nullptr,
                                                  service.put(), false);
    };
    EXPECT_EQ(create(2, bench.printer.friendlyName), E_SM_SERVICETYPEUNKNOWN);
    EXPECT_EQ(create(eServiceType_Scan, L"Another scanner"), E_SM_DEVICENOTFOUND);

    bench.scanner.BreakExchange(1, Rig::Breakage::GarbledBody);
    EXPECT_EQ(bench.Connect(), E_KCM_DESERIALIZE_FAILED);
    bench.scanner.Unplug();
    EXPECT_EQ(bench.Connect(), E_SM_DEVICENOTFOUND);
    // Connect drops the old service before it tries, so none is left after these failures. The
    // recovery scan therefore has to connect again, which it can do only once the fault is lifted.
    bench.ExpectRecovery();
}

TEST(ServiceModel, CancelledAtAnyPointLeavesNothingBehind)
{
    CScannerBench bench;
    const size_t liveObjects = XVUtils::CountLiveDisposables();
    unsigned cancellations = 0;
    // Each round cancels one report later than the last, until a connection gets through before
    // its report comes up. That moves the cancellation through the reports that Connect makes.
    for (unsigned report = 1;; ++report) {
        SCOPED_TRACE(report);
        CCancelAt progress(report);
        const HRESULT hr = bench.Connect(&progress);
        if (hr == S_OK)
            break;
        ASSERT_LT(report, 1000U);
        cancellations += hr == Error_Cancelled;
        EXPECT_EQ(XVUtils::CountLiveDisposables(), liveObjects);
    }
    // Without this the test would pass even if progress were never reported, since the first round
    // would then succeed.
    EXPECT_GE(cancellations, 4U);
}

TEST(ServiceModel, KeepsOneDeviceManagerUntilItIsReleased)
{
    CScannerBench bench;
    IDeviceManager* first = nullptr;
    IDeviceManager* second = nullptr;
    ASSERT_EQ(bench.factory->AccessDeviceManager(&first), S_OK);
    ASSERT_EQ(bench.Connect(), S_OK);
    ASSERT_EQ(bench.factory->AccessDeviceManager(&second), S_OK);
    EXPECT_EQ(first, second);

    bench.Disconnect();
    bench.factory->ReleaseDeviceManager();
    EXPECT_EQ(OpenDeviceManager(&second), E_DM_NOTINITIALIZED);
    EXPECT_EQ(bench.Connect(), S_OK);
}

TEST(ServiceModel, ThatIsNotInitialisedRefusesWork)
{
    const auto service = XVUtils::MakeDisposable<CScanService>();
    std::wstring name;
    DisposablePtr<IScanJobFactory> jobFactory;
    DisposablePtr<IScanCapabilities> caps;
    EXPECT_EQ(service->OpenSession(nullptr, 0), E_UNEXPECTED);
    EXPECT_EQ(service->PurgeXmlFileCache(), E_SM_NOTINITIALIZED);
    EXPECT_EQ(service->GetFriendlyName(name), E_SM_NOTINITIALIZED);
    EXPECT_EQ(service->GetJobFactory(jobFactory.put()), E_FAIL);
    // The capabilities object is handed out even now, and the refusal comes when it is asked for
    // something.
    ASSERT_EQ(service->GetCapabilities(caps.put()), S_OK);
    EXPECT_EQ(caps->GetModelName(name), E_UNEXPECTED);
}

TEST(ServiceRegistry, HoldsOnlyTheLatestFactoryOfAType)
{
    EXPECT_TRUE(g_ScanServiceRegistrar.registered);

    const size_t liveObjects = XVUtils::CountLiveDisposables();
    CServiceRegistry registry;
    const auto latest = XVUtils::MakeDisposable<CServiceFactory<CScanService>>();
    registry.Register(eServiceType_Scan, XVUtils::MakeDisposable<CServiceFactory<CScanService>>().get());
    registry.Register(eServiceType_Scan, latest.get());
    EXPECT_EQ(registry.Register(eServiceType_Scan, nullptr), E_INVALIDARG);
    // The one extra object is latest. Once its statement had ended, the first factory was held by
    // the registry alone, so replacing it destroyed it.
    EXPECT_EQ(XVUtils::CountLiveDisposables(), liveObjects + 1);

    DisposablePtr<IServiceFactory> found;
    EXPECT_EQ(registry.GetServiceFactory(eServiceType_Scan, found.put()), S_OK);
    EXPECT_EQ(found.get(), latest.get());
}

// Only the log shows that a record is closed. This comes last, because logging then stays on in the process.
TEST(ServiceModelFactory, ClosesTheDevicesThatItLeftOpen)
{
    CScannerBench bench;
    ASSERT_EQ(bench.Connect(), S_OK);
    bench.Disconnect();

    // Starts after the disconnect, so that the service's own release stays out of the text.
    const CLogCapture log;
    bench.factory.reset();
    const std::wstring text = log.Text();
    const size_t closed = text.find(L"CDeviceManager::CloseDevice");
    const size_t ended = text.find(L"CloseDeviceManager");
    // npos is the largest size_t, so without these checks a missing second entry would satisfy the
    // comparison below.
    ASSERT_NE(closed, std::wstring::npos);
    ASSERT_NE(ended, std::wstring::npos);
    EXPECT_LT(closed, ended);
}

// A USB device chooses its own serial number. One that can name no folder of the cache costs it only the disk: one that
// Windows takes for a device, that leads out of its folder, or that holds a character that no file name may hold.
TEST(ServiceModel, AUsbSerialThatNamesADeviceCostsOnlyTheDisk)
{
    // The second value says whether files are expected on disk. An empty serial lets the printer
    // get one of its own.
    for (const auto& [serial, kept] : {std::pair{L"", true},
                                       {L"SN#1 x", true},
                                       {L"CON", false},
                                       {L"com1.x", false},
                                       {L"..", false},
                                       {L"a\\..", false},
                                       {L"SN:1234", false},
                                       {L"SN*1", false},
                                       {L"SN?1", false},
                                       {L"SN\"1", false},
                                       {L"SN<1", false},
                                       {L"SN>1", false},
                                       {L"SN|1", false},
                                       {L"\x01SN", false},
                                       {L"SN\x1f", false},
                                       {L"SN1.", false}}) {
        SCOPED_TRACE(testing::Message() << serial);
        CScannerBench bench({}, serial);
        ASSERT_EQ(bench.Connect(), S_OK);
        std::wstring model;
        ASSERT_EQ(bench.NewCapabilities()->GetModelName(model), S_OK);
        EXPECT_EQ(model, L"KW5172");

        size_t files = 0;
        // With an error code, a missing directory gives an empty range instead of an exception,
        // and the count stays at 0.
        std::error_code absent;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(XVUtils::CPathUtils::GetCorvaxDataDirectory(), absent))
            files += entry.is_regular_file();
        EXPECT_EQ(files > 0, kept);
        // The count above covers the whole data directory and not one serial, so the files go
        // before the next row. The purge must succeed even when nothing was kept.
        EXPECT_EQ(bench.Service().PurgeXmlFileCache(), S_OK);
    }
}

// The class factory, the scanner object's identity, and the DLL's life in a process.

#include "rig/computer/ImportTable.h"
#include "tests/endtoend/EndToEnd.h"
#include "tests/support/Outcome.h"

#include <process.h>

#include <future>

using namespace Rig;
using namespace TestSupport;
using XVWinApi::ComPtr;

namespace {

using ComObject = CEndToEndTest;

// Checks that result and pointer agree: S_OK comes with a pointer, E_NOINTERFACE with null. The
// returned pointer owns its reference, so a caller that only compares get() gives the reference
// back at the end of that statement.
ComPtr<IUnknown> Query(IUnknown& object, REFIID iid)
{
    ComPtr<IUnknown> found;
    const HRESULT result = object.QueryInterface(iid, found.put_void());
    EXPECT_EQ(result, found ? S_OK : E_NOINTERFACE);
    return found;
}

const IID kInterfaces[] = {IID_IScanner,           IID_IADF,         IID_IADF2,   IID_IADF3,       IID_IHWProperty,
                           IID_ILampInstantWarmup, IID_ICompression, IID_IResCCD, IID_IStiHandler, IID_IEventNotify};

// A controlling outer object for aggregation that lives on the stack. Release only counts down and
// deletes nothing, so the tests can read the count after the last reference has gone.
struct COuter : IUnknown {
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        // IUnknown must be answered here, because the inner object would return its own identity.
        // The other interfaces come from the inner object, which has to count their references on
        // this one.
        if (iid != IID_IUnknown)
            return inner->QueryInterface(iid, object);
        *object = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    ComPtr<IUnknown> inner;
    // Starts at 0, as the stack object holds no reference to itself; the count is therefore
    // exactly what others hold.
    ULONG references = 0;
};

// The threads that the DLL starts, as handles of the test's own.
std::vector<XVWinApi::UniqueHandle> g_driverThreads;

// Takes the place of _beginthreadex in the driver's import table. It starts the thread as asked
// and keeps a duplicate handle, which stays valid when the driver closes its own. SYNCHRONIZE is
// all that waiting on it needs.
uintptr_t __cdecl BeginWatchedThread(void* security, unsigned stack, _beginthreadex_proc_type body, void* argument,
                                     unsigned flags, unsigned* id)
{
    // The driver may start threads from several threads at once, and growing the vector is not
    // atomic.
    static std::mutex mutex;
    const std::scoped_lock lock(mutex);
    const uintptr_t thread = _beginthreadex(security, stack, body, argument, flags, id);
    DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(thread), GetCurrentProcess(),
                    g_driverThreads.emplace_back().put(), SYNCHRONIZE, FALSE, 0);
    return thread;
}

// A thread handle is signalled once its thread has ended, so a zero wait that times out means the
// thread still runs.
size_t DriverThreadsRunning()
{
    return std::ranges::count_if(
        g_driverThreads, [](const auto& thread) { return WaitForSingleObject(thread.get(), 0) == WAIT_TIMEOUT; });
}

} // namespace

TEST_F(ComObject, HasTenInterfacesAndOneIdentity)
{
    const ComPtr<IScanner> object = CreateScannerObject();
    const ComPtr<IUnknown> identity = Query(*object, IID_IUnknown);
    for (const IID& iid : kInterfaces) {
        const ComPtr<IUnknown> found = Query(*object, iid);
        ASSERT_TRUE(found);
        // COM identity: whichever interface is asked, IUnknown must give the same address.
        EXPECT_EQ(Query(*found, IID_IUnknown).get(), identity.get());
    }
    EXPECT_EQ(Query(*object, IID_IADF).get(), Query(*object, IID_IADF3).get());
    EXPECT_EQ(Query(*object, IID_IADF2).get(), Query(*object, IID_IADF3).get());
    EXPECT_FALSE(Query(*object, IID_IEventCallback));
    EXPECT_FALSE(Query(*object, IID_IDispatch));
    EXPECT_EQ(object->QueryInterface(IID_IScanner, nullptr), E_POINTER);
}

TEST_F(ComObject, TheOneFactoryAndItsLocksKeepTheDllLoaded)
{
    const auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
        reinterpret_cast<void*>(GetProcAddress(driver->Handle(), "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    ComPtr<IClassFactory> again;
    EXPECT_EQ(getClassObject(IID_IScanner, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(getClassObject(CLSID_scanner, IID_IScanner, factory.put_void()), E_NOINTERFACE);
    ASSERT_EQ(getClassObject(CLSID_scanner, IID_IClassFactory, factory.put_void()), S_OK);
    getClassObject(CLSID_scanner, IID_IClassFactory, again.put_void());
    EXPECT_EQ(again.get(), factory.get());
    // Drops the second reference, so that resetting factory below gives up the last one the test
    // holds.
    again.reset();

    ComPtr<IUnknown> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IScanner, nullptr), E_POINTER);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, object.put_void()), E_NOINTERFACE);
    EXPECT_EQ(driver->CallExport("DllCanUnloadNow"), S_FALSE);
    // With the factory pointer gone, the server lock alone must keep the DLL loaded. The factory
    // is then fetched again just to undo the lock, and only after that may the DLL report that it
    // can unload.
    factory->LockServer(TRUE);
    factory.reset();
    EXPECT_EQ(driver->CallExport("DllCanUnloadNow"), S_FALSE);
    getClassObject(CLSID_scanner, IID_IClassFactory, factory.put_void());
    factory->LockServer(FALSE);
    factory.reset();
    EXPECT_EQ(driver->CallExport("DllCanUnloadNow"), S_OK);
}

TEST_F(ComObject, AggregatedItBelongsToTheOuterObject)
{
    COuter outer;
    // An aggregated object may be asked for IUnknown only, since the outer object needs the
    // inner's own IUnknown to control it.
    EXPECT_EQ(CoCreateInstance(CLSID_scanner, &outer, CLSCTX_INPROC_SERVER, IID_IScanner, outer.inner.put_void()),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(CLSID_scanner, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, outer.inner.put_void()),
              S_OK);
    EXPECT_EQ(Query(*outer.inner, IID_IUnknown).get(), outer.inner.get());
    for (const IID& iid : kInterfaces) {
        const ComPtr<IUnknown> found = Query(outer, iid);
        // The one reference is the one that found holds, counted on the outer object. The
        // temporary in the next statement raises the count to 2 and lowers it again, so the loop
        // ends at 0.
        EXPECT_EQ(outer.references, 1u);
        EXPECT_EQ(Query(*found, IID_IUnknown).get(), &outer);
    }
    EXPECT_EQ(outer.references, 0u);
    EXPECT_EQ(driver->CallExport("DllCanUnloadNow"), S_FALSE);
    // The inner object is let go by hand, as outer would otherwise hold it until after the last
    // check.
    outer.inner.reset();
    EXPECT_EQ(driver->CallExport("DllCanUnloadNow"), S_OK);
}

TEST_F(ComObject, AfterAScanTheDllUnloadsAndLoadsAgain)
{
    // The second round shows that a freshly loaded DLL works as the first did. The inner scope
    // ends the front end first, because its scanner object would keep the DLL in use.
    for (int round = 0; round < 2; ++round) {
        {
            CFrontEnd frontEnd = OpenFrontEnd();
            ExpectAGoodScan(frontEnd);
            EXPECT_EQ(driver->CallExport("DllCanUnloadNow"), S_FALSE);
        }
        EXPECT_EQ(driver->CallExport("DllCanUnloadNow"), S_OK);
        driver.reset();
        EXPECT_EQ(GetModuleHandleW(L"QZScanVRDrv.dll"), nullptr);
        EXPECT_EQ(computer.OpenHandles(), 0u);
        driver.emplace();
    }
}

TEST_F(ComObject, ReleasedInMidPageItLeavesNoThreadNoJobAndNoSession)
{
    // Must come before the scanner object is created, so that the threads it starts go through the
    // hook and are counted.
    RewriteImports(driver->Handle(), [](std::string_view function, void* address) {
        return function == "_beginthreadex" ? reinterpret_cast<void*>(BeginWatchedThread) : address;
    });
    const Page page = NoisePage(ColorMode::BlackAndWhite, 2400, 3000);
    scanner.LoadPlaten(page);
    // The stall keeps the page unfinished, so the object is released while a page is still under
    // way.
    scanner.Inject(Fault::Stall, {.times = 1});

    ComPtr<IScanner> object = CreateScannerObject();
    ComPtr<IStiHandler> events;
    object->QueryInterface(IID_IStiHandler, events.put_void());
    ASSERT_EQ(Invoke(*events, &IStiHandler::StiInitialize, nullptr, T_DEVICE_IO_USB, T_STI_NOTIFICATIONS,
                     usbPrinter->ScannerKey().Open().get()),
              kSuccess);
    events->EnableStiEventMonitoring();
    events.reset();
    // Waits until the scanner lists the event destination. Without this, the check for an empty
    // list at the end could pass because nothing had been registered yet.
    ASSERT_TRUE(scanner.WaitForDestinations(1, std::chrono::minutes(2)));

    DWORD session = 0;
    SCANNER_PARAMETERS parameters = ParametersFor(RequestFor(page));
    // One line of the page: 2400 pixels at one bit each are 300 bytes.
    BYTE line[300];
    ASSERT_EQ(Invoke(*object, &IScanner::OpenScannerSession, deviceId.data(), T_DEVICE_IO_NETWORK, &session), kSuccess);
    ASSERT_EQ(Invoke(*object, &IScanner::LockScanner, session, T_LOCK_THREAD, 0), kSuccess);
    ASSERT_EQ(Invoke(*object, &IScanner::SetScannerParameters, session, &parameters), kSuccess);
    ASSERT_EQ(Invoke(*object, &IScanner::StartScan, session), kSuccess);
    ASSERT_EQ(Invoke(*object, &IScanner::ReadScan, session, line, sizeof(line)), kSuccess);
    EXPECT_EQ(DriverThreadsRunning(), 3u) << "for interrupts, idleness and the page";

    // Not the thread that holds the lock.
    std::async(std::launch::async, [&] { object.reset(); }).get();
    EXPECT_EQ(DriverThreadsRunning(), 0u);
    EXPECT_EQ(driver->CallExport("DllCanUnloadNow"), S_OK);
    EXPECT_NE(scanner.JobState(), "Processing");
    EXPECT_TRUE(scanner.Destinations().empty());

    CFrontEnd frontEnd = OpenFrontEnd();
    ExpectAGoodScan(frontEnd);
}

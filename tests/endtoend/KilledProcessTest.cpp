// A second process scans from this one's device, with this one's data folder, and is killed on the way.

#include "devicemodel/common/CachePaths.h"
#include "rig/computer/ImportTable.h"
#include "rig/computer/Values.h"
#include "rig/frontend/Files.h"
#include "tests/endtoend/EndToEnd.h"
#include "tests/endtoend/HurriedTime.h"
#include "tests/endtoend/SecondProcess.h"
#include "tests/support/Sandbox.h"
#include "winapi/Text.h"

#include <mutex>
#include <set>

using namespace Rig;
using namespace TestSupport;
using namespace XVWinApi;

namespace {

constexpr DWORD kPatienceMs = 240000;
constexpr UINT kKilled = 137;

// What the victim is told.
constexpr wchar_t kPipe[] = L"VICTIM_PIPE";
constexpr wchar_t kProductFolder[] = L"VICTIM_PRODUCT_FOLDER";
constexpr wchar_t kSerialNumber[] = L"VICTIM_SERIAL_NUMBER";
constexpr wchar_t kIndex[] = L"VICTIM_INDEX";
constexpr wchar_t kFatalWrite[] = L"VICTIM_FATAL_WRITE";
constexpr wchar_t kTraceFile[] = L"VICTIM_TRACE_FILE";
constexpr wchar_t kFatalTrace[] = L"VICTIM_FATAL_TRACE";

Page VictimsPage()
{
    return NoisePage(ColorMode::Color, 96, 160);
}

int g_writesToLive = 0;
std::string g_fatalTrace; // the victim dies as it comes to write a trace line that holds this text

BOOL WINAPI WriteOrDie(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED record)
{
    const std::string_view text(static_cast<const char*>(bytes), size);
    if (GetFileType(file) == FILE_TYPE_DISK && !g_fatalTrace.empty() && text.find(g_fatalTrace) != text.npos)
        TerminateProcess(GetCurrentProcess(), kKilled);
    if (GetFileType(file) == FILE_TYPE_DISK && --g_writesToLive == 0) {
        WriteFile(file, bytes, size / 2, written, record);
        TerminateProcess(GetCurrentProcess(), kKilled);
    }
    return WriteFile(file, bytes, size, written, record);
}

// The trace's key is the same for every process, so each process's DLL is led to a key of its own simulated computer.
HKEY g_traceKey = nullptr;
decltype(&RegOpenKeyExW) g_openKey = nullptr;

LSTATUS WINAPI OpenKeyWithOwnTraceSettings(HKEY parent, LPCWSTR name, DWORD options, REGSAM access, PHKEY key)
{
    const std::wstring traceKey = L"Software\\Quorvane\\Brevix\\Vorel\\" + GuidText(CLSID_scanner);
    if (g_traceKey && parent == HKEY_LOCAL_MACHINE && lstrcmpiW(name, traceKey.c_str()) == 0)
        return g_openKey(g_traceKey, L"Trace", options, access, key);
    return g_openKey(parent, name, options, access, key);
}

class KilledProcess : public CEndToEndTest {
protected:
    KilledProcess() : CEndToEndTest(HurriedOptions(Link::Usb))
    {
        Hurry(*driver);
        scanner.SetInterceptor([this](const ScannerRequest& request, ScannerResponse& response) {
            const std::scoped_lock lock(m_mutex);
            m_documents.emplace(response.body.begin(), response.body.end());
            if (request.target == m_fatalRequest)
                Kill();
        });
    }
    ~KilledProcess() override { scanner.SetInterceptor(nullptr); }

    // It dies halfway through that write to a file, counted from 1, or while it awaits the answer to that request, or
    // as it comes to write that line of its trace.
    void StartVictim(int fatalWrite, const std::string& fatalRequest = {}, const std::wstring& fatalTrace = {})
    {
        scanner.LoadPlaten(VictimsPage());
        const std::scoped_lock lock(m_mutex);
        m_fatalRequest = fatalRequest;
        m_victim = StartTestProcess("Victim.DISABLED_Scans", {{kPipe, scanner.PipeName()},
                                                              {kProductFolder, product.Name()},
                                                              {kSerialNumber, usbPrinter->serialNumber},
                                                              {kIndex, deviceId},
                                                              {kFatalWrite, std::to_wstring(fatalWrite)},
                                                              {kTraceFile, m_traceFile},
                                                              {kFatalTrace, fatalTrace}});
    }

    // Its exit code, or STILL_ACTIVE when the victim has not ended in time; it is then killed.
    DWORD AwaitVictim()
    {
        DWORD exitCode = STILL_ACTIVE;
        if (WaitForSingleObject(m_victim.get(), kPatienceMs) == WAIT_TIMEOUT)
            Kill();
        else
            GetExitCodeProcess(m_victim.get(), &exitCode);
        return exitCode;
    }

    // Both processes trace every call into this file.
    void TraceInto(const std::wstring& file) { m_traceFile = file; }

    void Kill()
    {
        TerminateProcess(m_victim.get(), kKilled);
        WaitForSingleObject(m_victim.get(), kPatienceMs);
    }

    void ExpectNoHarmDone()
    {
        DWORD exitCode = 0;
        WaitForSingleObject(m_victim.get(), kPatienceMs);
        ASSERT_TRUE(GetExitCodeProcess(m_victim.get(), &exitCode));
        ASSERT_EQ(exitCode, kKilled);
        {
            const std::scoped_lock lock(m_mutex);
            m_fatalRequest.clear();
        }
        // Half a document may be left, but not under a name that the cache would read.
        for (const std::wstring& name : DamagedFiles())
            EXPECT_TRUE(name.ends_with(XVDeviceModel::kUnfinishedFileSuffix)) << name;

        CFrontEnd frontEnd = OpenFrontEnd();
        ExpectAGoodScan(frontEnd);
        EXPECT_EQ(DamagedFiles(), std::vector<std::wstring>());
    }

private:
    // Those of the data folder that are no document of the device's.
    std::vector<std::wstring> DamagedFiles()
    {
        const std::scoped_lock lock(m_mutex);
        std::vector<std::wstring> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(product.DataFolder())) {
            if (entry.is_regular_file() && (entry.file_size() == 0 || !m_documents.contains(ReadWholeFile(entry))))
                names.push_back(entry.path().filename());
        }
        return names;
    }

    std::mutex m_mutex;
    std::set<Bytes> m_documents;
    std::string m_fatalRequest;
    std::wstring m_traceFile;
    UniqueHandle m_victim;
};

} // namespace

// No test of its own, but the body of the second process.
TEST(Victim, DISABLED_Scans)
{
    const CComApartment apartment(COINIT_MULTITHREADED);
    CComputer computer;
    const CUsbPrinter printer(computer, {Told(kPipe), Told(kProductFolder), Told(kSerialNumber)});
    InstallScannerAs(Told(kIndex), computer, printer);

    const CDriverModule driver;
    Hurry(driver);
    g_writesToLive = std::stoi(Told(kFatalWrite));
    g_fatalTrace = XVWinApi::Narrow(Told(kFatalTrace), CP_ACP);
    const CRegistryKey trace = computer.registry.Key(L"Settings\\Trace");
    const UniqueRegKey traceParent = computer.registry.Key(L"Settings").Open();
    if (const std::wstring file = Told(kTraceFile); !file.empty()) {
        trace.Set(L"LogEnabled", 1).Set(L"LogDestination", 1).Set(L"LogLevel", 0xFFFFFFFF).Set(L"LogFile", file);
        g_traceKey = traceParent.get();
    }
    RewriteImports(driver.Handle(), [](std::string_view function, void* address) {
        if (function == "RegOpenKeyExW") {
            g_openKey = reinterpret_cast<decltype(g_openKey)>(address);
            return reinterpret_cast<void*>(OpenKeyWithOwnTraceSettings);
        }
        return function == "WriteFile" ? reinterpret_cast<void*>(WriteOrDie) : address;
    });
    CFrontEnd(Told(kIndex), T_DEVICE_IO_USB).Scan(RequestFor(VictimsPage()));
}

TEST_F(KilledProcess, HalfwayThroughACacheFile)
{
    for (const int write : {1, 2}) {
        SCOPED_TRACE(write);
        StartVictim(write);
        ExpectNoHarmDone();
    }
}

TEST_F(KilledProcess, WithTheCacheMutexHeld)
{
    StartVictim(0, "/Scan/ScanCaps.xml");
    ExpectNoHarmDone();
}

TEST_F(KilledProcess, WithAJobOpenOnTheDevice)
{
    StartVictim(0, "/Jobs/JobList/1");
    ExpectNoHarmDone();
}

TEST_F(KilledProcess, InMidPage)
{
    scanner.Inject(Fault::Stall, {.times = 1});
    StartVictim(0);
    EXPECT_TRUE(scanner.WaitForFault(std::chrono::milliseconds(kPatienceMs)));
    Kill();
    ExpectNoHarmDone();
}

// A named semaphore serialises the trace file's lines across processes. One that a killed process held stays taken
// while another process has it open, as this one does here, and a second front end would.
TEST_F(KilledProcess, WithTheTraceFilesSemaphoreHeld)
{
    const CTempFolder folder;
    TraceInto(folder / L"scan.log");
    std::wstring name = folder / L"scan.log";
    std::erase_if(name, [](wchar_t c) { return c == L'\\' || c == L':'; });
    const UniqueHandle semaphore(CreateSemaphoreW(nullptr, 1, 1, name.c_str()));

    StartVictim(0, {}, L"+++CVorelRestScanner::OpenScannerSession");
    ASSERT_EQ(AwaitVictim(), kKilled);
    ASSERT_EQ(WaitForSingleObject(semaphore.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    StartVictim(0);
    EXPECT_EQ(AwaitVictim(), 0u) << "a scan with the trace on waits for the semaphore that the killed process held";
    const std::string trace = ReadBytes(folder / L"scan.log");
    EXPECT_NE(trace.find("+++CVorelRestScanner::OpenScannerSession"), std::string::npos) << trace;
    EXPECT_NE(trace.find("+++CVorelRestScanner::CloseScannerSession"), std::string::npos) << trace;
}

// A second process scans from this one's device, with this one's data folder, and is killed on the way.

#include "devicemodel/common/CachePaths.h"
#include "rig/computer/ImportTable.h"
#include "rig/frontend/Files.h"
#include "tests/endtoend/EndToEnd.h"
#include "tests/endtoend/HurriedTime.h"
#include "tests/endtoend/SecondProcess.h"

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

Page VictimsPage()
{
    return NoisePage(ColorMode::Color, 96, 160);
}

int g_writesToLive = 0;

BOOL WINAPI WriteOrDie(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED record)
{
    if (GetFileType(file) == FILE_TYPE_DISK && --g_writesToLive == 0) {
        WriteFile(file, bytes, size / 2, written, record);
        TerminateProcess(GetCurrentProcess(), kKilled);
    }
    return WriteFile(file, bytes, size, written, record);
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

    // It dies halfway through that write to a file, counted from 1, or while it awaits the answer to that request.
    void StartVictim(int fatalWrite, const std::string& fatalRequest = {})
    {
        scanner.LoadPlaten(VictimsPage());
        const std::scoped_lock lock(m_mutex);
        m_fatalRequest = fatalRequest;
        m_victim = StartTestProcess("Victim.DISABLED_Scans", {{kPipe, scanner.PipeName()},
                                                              {kProductFolder, product.Name()},
                                                              {kSerialNumber, usbPrinter->serialNumber},
                                                              {kIndex, deviceId},
                                                              {kFatalWrite, std::to_wstring(fatalWrite)}});
    }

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
    RewriteImports(driver.Handle(), [](std::string_view function, void* address) {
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

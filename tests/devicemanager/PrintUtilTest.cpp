/*
 * Exercises the helpers for printer queues, drivers, monitors and port data. Tests fill a
 * simulated spooler with queues, drivers, monitors and ports, let single spooler calls fail, and
 * compare result codes, what is left in the spooler and on the disk, and the time slept. The clock
 * comes from the fixture, so repeated attempts are measured by its sum of waits. The last test
 * checks the memory layout of port data and needs no spooler.
 */
#include "devicemanager/PrintUtil.h"

#include "devicemanager/PortData.h"
#include "tests/devicemanager/ComputerFixture.h"
#include "tests/support/Sandbox.h"
#include "utils/FileUtils.h"

using namespace std::literals;
using namespace XVDeviceManager;
using Rig::Value;
using XVUtils::CFileUtils;
using XVUtils::ci_wstring;

namespace {

class PrintUtil : public TestSupport::CComputerFixture {
protected:
    // Answers the path of a file in the driver's folder.
    std::wstring InstallDriver()
    {
        spooler.driverFolder = folder / L"drivers";
        spooler.drivers = {{L"Another"}, {L"Driver", L"MF\\Model&WSD&IP_PRINT", L"Monitor"}};
        spooler.monitors = {{L"Monitor"}};
        // The folder name comes from the hardware id: the part after the backslash, with each &
        // turned into an underscore, so MF\Model&WSD&IP_PRINT gives Model_WSD_IP_PRINT.
        const std::wstring file = spooler.driverFolder + L"\\Model_WSD_IP_PRINT\\data\\file";
        TestSupport::WriteBytes(file, "x");
        return file;
    }

    TestSupport::CTempFolder folder;
    Rig::CSpooler& spooler = computer.spooler;
    // Refers to an entry of spooler.printers, so it must not be used once a test has cleared that
    // list.
    Rig::Printer& queue = spooler.printers.emplace_back(Rig::Printer{L"Queue", L"LPT1:", L"Queue's driver"});
};

TEST_F(PrintUtil, FindsTheQueueOfANodeInAnyCase)
{
    spooler.printers.push_back({L"Wanted", L"", L"", {{L"PnPData\\DeviceInstanceId", L"USBPRINT\\Model\\1"}}});
    // Its id begins with that of the wanted queue, so a match of the beginning would confuse 1 and
    // 10.
    spooler.printers.push_back({L"Other", L"", L"", {{L"PnPData\\DeviceInstanceId", L"USBPRINT\\Model\\10"}}});

    ci_wstring name;
    EXPECT_EQ(CPrintUtil::FindPrinterName(L"usbprint\\model\\1", name), S_OK);
    EXPECT_EQ(CPrintUtil::FindPrinterName(L"USBPRINT\\Model", name), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(CPrintUtil::FindPrinterName(L"", name), E_DM_INVALIDARG);
    // Only the second of the calls fails, so an error that comes after a good start has to be
    // noticed as well.
    computer.calls.FailOnce("EnumPrintersW", ERROR_GEN_FAILURE, 2);
    EXPECT_EQ(CPrintUtil::FindPrinterName(L"USBPRINT\\Model\\10", name), E_DM_FAIL);
    spooler.printers.clear();
    // A spooler without any printer is a failure, unlike a list in which the id does not occur.
    EXPECT_EQ(CPrintUtil::FindPrinterName(L"USBPRINT\\Model\\10", name), E_DM_FAIL);
    EXPECT_EQ(name, L"Wanted");
}

TEST_F(PrintUtil, ReadsPrinterDataOrSaysWhyNot)
{
    queue.data = {{L"Key\\Text", L"text"},
                  {L"Key\\Open", Value(REG_SZ, L"open"sv)},
                  {L"Key\\Empty", Value(REG_SZ, L""sv)},
                  {L"Key\\Number", 1}};
    const struct {
        const wchar_t* printer;
        const wchar_t* name;
        unsigned deniedRead;
        HRESULT result;
        // The default is also the text that value holds before each call, so every row that fails
        // checks that value was left alone.
        const wchar_t* value = L"old";
    } cases[] = {
        {L"Queue", L"Text", 0, S_OK, L"text"},
        {L"Queue", L"Open", 0, S_OK, L"open"},
        {L"Queue", L"Empty", 0, S_OK, L""},
        {L"Queue", L"Number", 0, E_DM_WRONGDATATYPE},
        {L"Queue", L"Missing", 0, E_DM_VALUENOTFOUND},
        {L"Queue", L"", 0, E_DM_INVALIDARG},
        {L"Nobody", L"Text", 0, E_DM_INVALIDARG},
        {L"Queue", L"Text", 1, E_DM_ACCESSDENIED},
        {L"Queue", L"Text", 2, E_DM_FAIL},
    };
    for (const auto& [printer, name, deniedRead, result, expected] : cases) {
        // The same error has two meanings: at the first read it comes back as access denied, at
        // the second as a general failure.
        if (deniedRead != 0)
            computer.calls.FailOnce("GetPrinterDataExW", ERROR_ACCESS_DENIED, deniedRead);
        ci_wstring value = L"old";
        EXPECT_EQ(CPrintUtil::GetPrinterDataValue(printer, L"Key", name, value), result) << name;
        EXPECT_EQ(value, expected);
    }
}

TEST_F(PrintUtil, ReadsAQueuesDriver)
{
    ci_wstring driver;
    EXPECT_EQ(CPrintUtil::GetPrinterDriverName(L"Queue", driver), S_OK);
    EXPECT_EQ(CPrintUtil::GetPrinterDriverName(L"Nobody", driver), E_DM_INVALIDARG);
    // The driver's name takes two calls, and a failure of either must leave the name read before.
    for (const unsigned ordinal : {1, 2}) {
        computer.calls.FailOnce("GetPrinterDriverW", ERROR_GEN_FAILURE, ordinal);
        EXPECT_EQ(CPrintUtil::GetPrinterDriverName(L"Queue", driver), E_DM_FAIL);
    }
    EXPECT_EQ(driver, L"Queue's driver");
}

TEST_F(PrintUtil, StoresAContainerId)
{
    const GUID id = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(CPrintUtil::SetPrinterDataValue(L"Queue", id), S_OK);
    // Stored as the 16 bytes of the GUID, not as text.
    EXPECT_TRUE(queue.data[L"PnPData\\DeviceContainerID"] == Value(REG_BINARY, &id, sizeof(id)));

    EXPECT_EQ(CPrintUtil::SetPrinterDataValue(L"Nobody", id), E_DM_INVALIDARG);
    // 5 and 87 keep their meaning, and 31 becomes the general failure.
    for (const auto& [error, result] : {std::pair{5, E_DM_ACCESSDENIED}, {87, E_DM_INVALIDARG}, {31, E_DM_FAIL}}) {
        computer.calls.FailOnce("SetPrinterDataExW", error);
        EXPECT_EQ(CPrintUtil::SetPrinterDataValue(L"Queue", id), result);
    }
}

TEST_F(PrintUtil, KnowsAWsdPortByItsMonitor)
{
    // The name of the port says nothing: WSD-1 belongs to another monitor. What counts is the
    // monitor's name, compared in any case.
    spooler.ports = {{L"WSD-1", L"Local Port"}, {L"Port", L"wsd port monitor"}};
    EXPECT_TRUE(CPrintUtil::IsWSDPrinter(L"Port"));
    EXPECT_FALSE(CPrintUtil::IsWSDPrinter(L"WSD-1"));
    EXPECT_FALSE(CPrintUtil::IsWSDPrinter(L"Unknown"));
}

TEST_F(PrintUtil, PurgesUntilTheJobsAreGone)
{
    EXPECT_EQ(CPrintUtil::DeleteAllPrintJobs(L"Queue"), S_OK);
    // An empty queue is left alone.
    EXPECT_EQ(computer.calls.Count("SetPrinterW"), 0u);

    queue.jobs = 3;
    // Two purges have no effect, so a purge that reports success is not enough: the jobs have to
    // be counted again until none is left.
    queue.purgesIgnored = 2;
    EXPECT_EQ(CPrintUtil::DeleteAllPrintJobs(L"Queue"), S_OK);
    EXPECT_EQ(queue.jobs, 0u);
    EXPECT_EQ(clock.Slept(), 21000u);
}

TEST_F(PrintUtil, GivesUpOnJobsThatCannotBeSeenOrPurged)
{
    queue.jobs = 1;
    // Jobs that cannot be listed must not be taken for an empty queue, which would count as
    // success.
    EXPECT_EQ(CPrintUtil::DeleteAllPrintJobs(L"Nobody"), E_DM_FAIL);
    computer.calls.FailOnce("EnumJobsW", ERROR_GEN_FAILURE);
    EXPECT_EQ(CPrintUtil::DeleteAllPrintJobs(L"Queue"), E_DM_FAIL);

    computer.calls.Fail("SetPrinterW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(CPrintUtil::DeleteAllPrintJobs(L"Queue"), E_DM_FAIL);
    // A refused purge is tried again, but not for ever: after ten attempts the call gives up.
    EXPECT_EQ(computer.calls.Count("SetPrinterW"), 10u);
}

TEST_F(PrintUtil, ADriverGoesWithItsMonitorAndFolderOnceItIsFree)
{
    const std::wstring file = InstallDriver();
    computer.calls.FailOnce("DeletePrinterDriverExW", ERROR_PRINTER_DRIVER_IN_USE);

    EXPECT_EQ(CPrintUtil::UninstallPrinterDriver(L"DRIVER"), S_OK);
    // One refusal costs one wait of 2000, after which the second attempt succeeds. Only then may
    // monitor and folder go.
    EXPECT_EQ(clock.Slept(), 2000u);
    // Only the driver named Another is left.
    EXPECT_EQ(spooler.drivers.size(), 1u);
    EXPECT_TRUE(spooler.monitors.empty());
    EXPECT_FALSE(CFileUtils::FileExists(file));
    EXPECT_EQ(CPrintUtil::UninstallPrinterDriver(L"Driver"), E_DM_DEVICENOTFOUND);
}

TEST_F(PrintUtil, ADriverThatStaysKeepsItsMonitorAndFolder)
{
    const std::wstring file = InstallDriver();
    const std::pair<DWORD, HRESULT> cases[] = {
        {3001, E_DM_ACCESSDENIED}, {3010, E_DM_REBOOTREQUIRED}, {3011, E_DM_REBOOTREQUIRED}, {5, E_DM_FAIL}};
    for (const auto& [error, result] : cases) {
        computer.calls.Reset();
        computer.calls.Fail("DeletePrinterDriverExW", error);
        EXPECT_EQ(CPrintUtil::UninstallPrinterDriver(L"Driver"), result) << error;
        // 3001 is the one error here that is tried again, five times in all. The others end the
        // call at the first attempt, as waiting would not change them.
        EXPECT_EQ(computer.calls.Count("DeletePrinterDriverExW"), error == 3001 ? 5u : 1u);
    }
    // Five attempts have four waits of 2000 between them, and the other three cases add none.
    EXPECT_EQ(clock.Slept(), 8000u);
    EXPECT_EQ(spooler.monitors.size(), 1u);
    // The files stay even when only a restart is missing, since the driver may need them until
    // then.
    EXPECT_TRUE(CFileUtils::FileExists(file));
}

TEST_F(PrintUtil, AHardwareIdCannotLeadOutOfItsOwnFolder)
{
    const std::wstring file = InstallDriver();
    // Ids whose last part is empty, consists of dots or blanks, or contains a slash or colon name
    // no folder of their own. With MF\.. the deletion would reach the folder above. The driver
    // itself is still uninstalled, and only the step for the folder is left out.
    for (const wchar_t* id : {L"", L"MF\\", L"MF\\.", L"..", L"MF\\.. ", L"MF\\ ", L"MF\\../drivers", L"MF\\C:"}) {
        spooler.drivers = {{L"Driver", id}};
        EXPECT_EQ(CPrintUtil::UninstallPrinterDriver(L"Driver"), S_OK);
        EXPECT_TRUE(CFileUtils::FileExists(file)) << id;
    }
    // The id is refused before the driver directory is even asked for, so no path is ever built
    // from it.
    EXPECT_EQ(computer.calls.Count("GetPrinterDriverDirectoryW"), 0u);
}

TEST_F(PrintUtil, AMonitorThatIsGoneOrStillNeededCountsAsRemoved)
{
    // The first two errors leave nothing for the caller to do and come back as success. A needed
    // restart is still reported, and 5 becomes the general failure.
    const std::pair<DWORD, HRESULT> cases[] = {
        {3000, S_OK}, {3008, S_OK}, {3010, E_DM_REBOOTREQUIRED}, {3011, E_DM_REBOOTREQUIRED}, {5, E_DM_FAIL}};
    for (const auto& [error, result] : cases) {
        computer.calls.FailOnce("DeleteMonitorW", error);
        EXPECT_EQ(CPrintUtil::UninstallMonitor(L"Monitor"), result) << error;
    }
}

TEST(PortData, LaysOutFieldsForTheDiscoveryMonitorAndABareNameForLocalPorts)
{
    const auto contents = [](auto& data) {
        // The size is in bytes and is turned into characters. Using it instead of the terminator
        // keeps the zeros between the fields in the comparison.
        return std::wstring(reinterpret_cast<const wchar_t*>(data.GetData()), data.GetDataSize() / sizeof(wchar_t));
    };
    // A field is 64 characters wide and filled up with zeros.
    const auto field = [](std::wstring text) { return text.append(64 - text.size(), L'\0'); };
    // 63 characters are the most that fit, as the last place of a field belongs to the terminator.
    // One more is refused.
    const ci_wstring longest(63, L'm');

    CPortData block(PortMonitor::Discovery);
    // The longer name comes first on purpose of the comparison below: had the refused call left
    // its text, the rest of it would show behind the shorter Port.
    EXPECT_EQ(block.SetPortData(L"Longer port", L"Serial", longest + L"m"), E_DM_INVALIDARG);
    EXPECT_EQ(block.SetPortData(L"Port", L"Serial", longest), S_OK);
    EXPECT_EQ(contents(block), field(L"Port") + field(L"Serial") + field(longest.c_str()));

    CPortNameData nameBlock(PortMonitor::Discovery);
    EXPECT_EQ(nameBlock.SetPortName(longest + L"m"), E_DM_INVALIDARG);
    EXPECT_EQ(nameBlock.SetPortName(L"Port"), S_OK);
    EXPECT_EQ(contents(nameBlock), field(L"Port"));

    CPortData bare(PortMonitor::LocalPort);
    // For a local port the block is just the name and its terminator. The third text is not laid
    // out, so the length that was refused above does not matter here.
    EXPECT_EQ(bare.SetPortData(L"Port", L"Serial", longest + L"m"), S_OK);
    EXPECT_EQ(contents(bare), L"Port\0"s);
}

} // namespace

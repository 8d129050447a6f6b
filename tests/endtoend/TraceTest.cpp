/*
 * Checks the log file that the driver writes when its trace settings turn it on. The fixture
 * writes those settings to the simulated computer's registry and replaces RegOpenKeyExW in the
 * DLL's import table, so that the driver finds them there. This is done in the constructor, before
 * a test makes a scanner object. One test then follows the log through a scan, and the other makes
 * it roll over.
 */
#include "rig/computer/ImportTable.h"
#include "tests/endtoend/EndToEnd.h"
#include "tests/support/Outcome.h"
#include "tests/support/Sandbox.h"

using namespace Rig;
using namespace TestSupport;

namespace {

// The trace's key is the same for every process, so this one's DLL is led to a key of the simulated computer.
HKEY g_traceKey = nullptr;
// What the DLL's import pointed to before. Every open still goes through it, with or without the
// change of key.
decltype(&RegOpenKeyExW) g_openKey = nullptr;

LSTATUS WINAPI OpenKeyWithOwnTraceSettings(HKEY parent, LPCWSTR name, DWORD options, REGSAM access, PHKEY key)
{
    const std::wstring traceKey = L"Software\\Quorvane\\Brevix\\Vorel\\" + GuidText(CLSID_scanner);
    if (parent == HKEY_LOCAL_MACHINE && lstrcmpiW(name, traceKey.c_str()) == 0)
        return g_openKey(g_traceKey, L"Trace", options, access, key);
    return g_openKey(parent, name, options, access, key);
}

class Trace : public CEndToEndTest {
protected:
    Trace()
    {
        settings.Set(L"LogEnabled", 1).Set(L"LogDestination", 1).Set(L"LogLevel", 0xFFFFFFFF).Set(L"LogFile", file);
        g_traceKey = m_parent.get();
        RewriteImports(driver->Handle(), [](std::string_view function, void* address) {
            if (function != "RegOpenKeyExW")
                return address;
            // Kept before the replacement is returned, so that the new function has somewhere to
            // pass its calls.
            g_openKey = reinterpret_cast<decltype(g_openKey)>(address);
            return reinterpret_cast<void*>(OpenKeyWithOwnTraceSettings);
        });
    }

    const CTempFolder folder;
    const std::wstring file = folder / L"scan.log";
    const CRegistryKey settings = computer.registry.Key(L"Settings\\Trace");

private:
    // Owns the handle that g_traceKey only borrows, so it has to stay open as long as the driver
    // may look for its settings.
    const XVWinApi::UniqueRegKey m_parent = computer.registry.Key(L"Settings").Open();
};

} // namespace

TEST_F(Trace, RecordsEveryCallOfAScan)
{
    {
        CFrontEnd frontEnd = OpenFrontEnd();
        ExpectAGoodScan(frontEnd);
        Invoke(*frontEnd.As(), &IScanner::StopScan, 0x5a);
    }
    const std::string text = ReadBytes(file);
    // Each search starts where the last part was found, so the parts must appear in this order.
    // The front end is gone by now, which lets the log end with FinalRelease. The numbers fit
    // together: 64 pixels of 24 bits are 192 bytes, and 9600 bytes are 50 such lines.
    size_t at = 0;
    for (const char* part :
         {"QZScanVRDrv.dll, Version: 1.0.0.0\r\n", "] CScanner::FinalConstruct: hr=0x0\r\n",
          "] +++CVorelRestScanner::OpenScannerSession: \r\n", "Lock Semaphore name is Global\\",
          "GatherDeviceParameters FriendlyName: QZ KW5172 series (USB)",
          "]    +++CScannerLock2::Lock: ", " << SCANNER PARAMETERS >>> \r\n",
          "width 64 * bpp 24 / 8 = 192.00 bytes per line", "+++CVorelRestScanner::StartScan: SessionID=0x",
          "Finished m_pRestScan->ReadScan bytesRead=9600 hr=0x00000000",
          "SessionID=0x: 5aERROR: hr=0x80004005, VorelError=TERR_INVALID_SESSION (1), Elapsed: ",
          "CloseScannerSession DeInitting RestScan", "] CScanner::FinalRelease\r\n"}) {
        at = text.find(part, at);
        ASSERT_NE(at, std::string::npos) << part << " is missing from\n" << text;
    }
}

TEST_F(Trace, RollsAndKeepsOnlyTheLatestFiles)
{
    settings.Set(L"LogSizeKB", 1).Set(L"LogRollCount", 2);
    const XVWinApi::ComPtr<IScanner> object = CreateScannerObject();
    // Three lines a call, and a roll every 102.
    for (DWORD session = 1; session <= 0x70; ++session)
        Invoke(*object, &IScanner::LampOn, session);

    // 102 lines are 34 calls, so the 112 calls roll the log three times. The current file holds
    // the last calls, such as 0x70; call 80 (0x50) is one file back and call 48 (0x30) two. The
    // first file, with the earliest calls, has been dropped.
    EXPECT_NE(ReadBytes(file).find("SessionID=0x70\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes(file + L".1").find("SessionID=0x50\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes(file + L".2").find("SessionID=0x30\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes(file + L".2").find("Time To Roll!! RollSize= 1024 , "), std::string::npos);
    EXPECT_EQ(ReadBytes(file + L".3"), "");
}

#pragma once

#include "devicemodel/common/Results.h"
#include "devicemodel/service/IScanService.h"
#include "devicemodel/service/ServiceModelFactory.h"
#include "iostack/IHTTPClient.h"
#include "rig/computer/NetworkPrinter.h"
#include "rig/computer/UsbPrinter.h"
#include "rig/scanner/Scanner.h"
#include "tests/devicemodel/VirtualClock.h"
#include "winapi/Com.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

inline constexpr char kStatusPath[] = "/Scan/Status";
inline constexpr char kCapsPath[] = "/Scan/ScanCaps.xml";
inline constexpr char kNewJobPath[] = "/Scan/Jobs";
inline constexpr char kJobPath[] = "/Jobs/JobList/";
inline constexpr char kPagePath[] = "/Scan/Jobs/";

// Replaces what a regular expression matches in the documents below a path.
struct Rewrite {
    std::string path;
    std::string pattern;
    std::string replacement;
};

struct PageRead {
    HRESULT result = S_OK; // of the last read
    Rig::Bytes data;
};

// How the bench's service reaches the scanner.
enum class Link {
    Usb,
    // Through the outside communicator, which the rig stands in for, over loopback TCP. It needs the rig's
    // communicator DLL beside the test program.
    Network,
};

// The whole stack below the scan service, with the simulated scanner plugged into the simulated computer's USB port,
// and on the network too where the bench is made for it. Sleeps take no time. When it goes, the scanner must have
// refused no request, and nothing may be left alive or open.
class CScannerBench {
    XVWinApi::CComApartment m_apartment{COINIT_MULTITHREADED};
    const size_t m_liveObjects = XVUtils::CountLiveDisposables();

public:
    // Without a serial number, the printer gets one that no other process has.
    explicit CScannerBench(const Rig::ScannerOptions& options = {}, const std::wstring& serialNumber = {},
                           Link link = Link::Usb);
    ~CScannerBench();

    // A new service in place of the last. The getters below connect by themselves, and throw when they fail.
    HRESULT Connect(XVUtils::IProgress* progress = nullptr);
    void Disconnect();

    XVDeviceModel::IScanService& Service();
    XVIOStack::IDeviceConnection& Connection();
    XVUtils::DisposablePtr<XVDeviceModel::IScanCapabilities> NewCapabilities();
    XVUtils::DisposablePtr<XVDeviceModel::IWalkupScan> NewWalkupScan();
    // The service's one job, made on first use.
    XVDeviceModel::IScanJob& Job();

    // Each loads the device and sets the job up to match.
    void LoadPlaten(const Rig::Page& page);
    void LoadFeeder(const std::vector<Rig::Page>& pages, bool duplex = false);

    // Reads until the page ends or fails.
    PageRead ReadPage(DWORD bytesPerRead = 50000);
    HRESULT Stop(bool keepDeviceJob = false);
    // Starts, reads and stops one page, and expects all of that to go well.
    void ExpectPage(const Rig::Page& page);
    // Lifts every fault and scans a fresh page.
    void ExpectRecovery();

    void RewriteDocuments(const std::vector<Rewrite>& rewrites);
    // Answers the first `times` such requests with a bare status, although the device has carried them out.
    void AnswerWith(const std::string& method, const std::string& path, unsigned status, unsigned times = UINT_MAX);
    // The bodies of the requests so far.
    std::vector<std::string> Sent(std::string_view method) const;

    // Of the scanner by the bench's link: what finds its service, and what opens a scanner session.
    const std::wstring& FriendlyName() const;
    const std::wstring& StiIndex() const;

    const Link link;
    CVirtualClock clock;
    Rig::CScanner scanner;
    Rig::CComputer computer;
    Rig::CUsbPrinter printer;
    std::optional<Rig::CNetworkPrinter> networkPrinter; // on the network link only
    XVUtils::DisposablePtr<XVDeviceModel::CServiceModelFactory> factory;
    bool refusalsExpected = false;

private:
    void Describe(const Rig::Page& page, XVDeviceModel::EInputSource source);

    XVUtils::DisposablePtr<XVDeviceModel::IScanService> m_service;
    XVUtils::DisposablePtr<XVDeviceModel::IScanJob> m_job;
};

Rig::Page SmallPage(unsigned seed = 1);
// Larger than the job reads ahead, so that its transfer cannot end before it has been read.
Rig::Page LargePage();
// Noise that the device sends as a JPEG file. The device model never looks inside.
Rig::Page AsJpeg(Rig::Page page);

} // namespace TestSupport

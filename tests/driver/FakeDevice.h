#pragma once

#include "driver/RestScan2.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <set>

namespace TestSupport {

struct SourceLimits {
    DWORD maxXRes, maxYRes, maxWidth, maxHeight;
};

struct FakePage {
    std::vector<BYTE> data;
    DWORD lineBytes = 0;
    HRESULT ending = S_FALSE; // what the read that runs out of data answers
    // The page's size in pixels as the job states it; by default that of the area asked for.
    std::optional<DWORD> imageWidth;
    std::optional<DWORD> imageHeight;
    DWORD totalLines = 0;        // as the job states them at the page's end
    std::optional<DWORD> number; // as the job numbers the page; by default the next of the job
};

// Stands where the device model does, below the real scan session: what it is to answer, and what it was asked.
class FakeDevice {
public:
    void Note(const std::string& event);

    // The operations that reached the device since the last time, between blanks, once they end with `awaited`.
    std::string TakeHistory(std::string_view awaited = {});

    SourceLimits platen{1200, 2400, 2550, 3507};
    SourceLimits feeder{600, 300, 2550, 400};
    bool hasFeeder = true;
    std::vector<XVDeviceModel::ResolutionEntry> resolutions;
    std::set<XVDeviceModel::EColorType> colorTypes{XVDeviceModel::eColorType_Color8, XVDeviceModel::eColorType_Gray8,
                                                   XVDeviceModel::eColorType_K1, XVDeviceModel::eColorType_Color16};
    std::set<XVDeviceModel::EColorType> jpegTypes{XVDeviceModel::eColorType_Color8, XVDeviceModel::eColorType_Gray8};
    std::deque<FakePage> pages;
    unsigned emptyReads = 0;
    std::atomic<DWORD> eventType = XVDeviceModel::Event_ScanRequested;
    XVDeviceModel::WalkupScanSettings panelSettings{L"SavePDF", XVDeviceModel::ePlex_Duplex};
    XVDeviceModel::WalkupScanCaps panelCaps{1, true, 60.9};

    // A query of the capabilities, the panel, the service or the scan job that is named here, such as
    // "GetWalkupScanCaps" or "get_BytesPerLine", answers this in place of its own result. The job's other queries
    // have no result to fail.
    std::map<std::string, HRESULT, std::less<>> failing;
    HRESULT Result(std::string_view query, HRESULT otherwise = S_OK) const;

    HRESULT capabilitiesResult = S_OK;
    HRESULT walkupResult = S_OK;
    HRESULT subscribeResult = S_OK;
    HRESULT panelResult = S_OK;
    HRESULT feederResult = S_OK;
    HRESULT startResult = S_OK;
    HRESULT stopResult = S_OK; // what the device tells at a page's stop
    // What the job answers where the driver gives up a page behind its lines, if it has cancelled the rest of a page
    // that still came: the failure of its own cancel, whatever the device tells then.
    std::optional<HRESULT> givenUpResult;
    std::function<HRESULT()> onConnect;
    std::function<void()> onNewJob;
    std::function<void()> onRead;

    std::map<std::string, DWORD> settings; // of the page last started
    unsigned sourceSelections = 0;
    std::atomic<int> services = 0; // alive now
    std::atomic<int> jobs = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_noted;
    std::string m_history;
};

class CFakeDeviceSession final : public XVRestScan::CRestScan2 {
public:
    explicit CFakeDeviceSession(FakeDevice& device) : m_device(device) {}

private:
    HRESULT CreateScanService(XVUtils::DisposablePtr<XVDeviceModel::IScanService>& service) override;

    FakeDevice& m_device;
};

} // namespace TestSupport

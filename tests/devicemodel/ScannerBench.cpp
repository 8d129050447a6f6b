/*
 * Gives tests a scan service that runs against a simulated scanner and computer, with short steps
 * to drive it. The service is created on first use: Job goes through Service, which goes through
 * Connect, and the helpers that load, read and stop rely on Job. Service and job are cached until
 * Disconnect, so job settings carry over from one scan to the next but not across a new
 * connection. Failed setup calls throw through Require, while results under test are checked with
 * gtest expectations.
 */
#include "tests/devicemodel/ScannerBench.h"

#include "rig/communicator/Communicator.h"
#include "utils/SxSConfig.h"

#include <regex>
#include <stdexcept>

namespace TestSupport {

using namespace XVDeviceModel;
using XVUtils::DisposablePtr;

namespace {

// The configuration is read once in a process, so all benches share one product folder.
const Rig::CProductFolder& InstallProduct()
{
    static const Rig::CProductFolder folder;
    XVUtils::CSxSConfig::SetSxSProductFolder(folder.Name());
    return folder;
}

void Require(HRESULT hr, const std::string& what)
{
    if (FAILED(hr))
        throw std::runtime_error((testing::Message() << what << " failed with " << std::hex << hr).GetString());
}

// The driver runs on a virtual clock here, so on a slow machine the device must not give a job up by the real one.
Rig::ScannerOptions WithoutRealTime(Rig::ScannerOptions options)
{
    // Each call gives the same time point, so any elapsed time worked out from this clock is zero.
    options.clock = [] { return std::chrono::steady_clock::time_point(); };
    return options;
}

} // namespace

// The initialisers rely on the order of the members in the class: the scanner must exist before
// the printer can take its pipe name, and the printer's options call InstallProduct, which sets
// the product folder before the factory is made.
CScannerBench::CScannerBench(const Rig::ScannerOptions& options, const std::wstring& serialNumber, Link link)
    : link(link), scanner(WithoutRealTime(options)),
      printer(computer,
              {.pipeName = scanner.PipeName(), .productFolder = InstallProduct().Name(), .serialNumber = serialNumber}),
      factory(XVUtils::MakeDisposable<CServiceModelFactory>())
{
    if (link == Link::Network) {
        const Rig::CProductFolder& product = InstallProduct();
        networkPrinter.emplace(computer, product,
                               Rig::NetworkPrinterOptions{.address = L"127.0.0.1:" + std::to_wstring(scanner.Port())});
        Rig::InstallCommunicator(product.Path());
        Rig::AnnounceDevice(networkPrinter->serialNumber, scanner.Port());
    }
}

const std::wstring& CScannerBench::FriendlyName() const
{
    return networkPrinter ? networkPrinter->friendlyName : printer.friendlyName;
}

const std::wstring& CScannerBench::StiIndex() const
{
    return networkPrinter ? networkPrinter->stiIndex : printer.stiIndex;
}

CScannerBench::~CScannerBench()
{
    // What the bench holds from the device model goes first, the job before its service and the
    // factory last, because the count of live objects below would otherwise include it. The
    // scanner and the computer are members and still exist here, so they can be asked.
    Disconnect();
    factory.reset();
    if (!refusalsExpected) {
        EXPECT_EQ(scanner.Refusals(), std::vector<std::string>());
    }
    EXPECT_EQ(XVUtils::CountLiveDisposables(), m_liveObjects);
    EXPECT_EQ(computer.OpenHandles(), 0U);
}

HRESULT CScannerBench::Connect(XVUtils::IProgress* progress)
{
    Disconnect();
    DisposablePtr<IServiceModelBase> access;
    const HRESULT hr = factory->CreateServiceAccess(eServiceType_Scan, XVDeviceManager::FunctionType_Scan,
                                                    FriendlyName(), progress, access.put(), false);
    EXPECT_EQ(SUCCEEDED(hr), static_cast<bool>(access));
    return access ? access->QueryInterface(m_service.put()) : hr;
}

void CScannerBench::Disconnect()
{
    m_job.reset();
    m_service.reset();
}

IScanService& CScannerBench::Service()
{
    if (!m_service)
        Require(Connect(), "CreateServiceAccess");
    return *m_service;
}

XVIOStack::IDeviceConnection& CScannerBench::Connection()
{
    XVIOStack::IHTTPClient* client = nullptr;
    Require(Service().GetHTTPClient(&client), "GetHTTPClient");
    return *client->GetDeviceConnection();
}

DisposablePtr<IScanCapabilities> CScannerBench::NewCapabilities()
{
    DisposablePtr<IScanCapabilities> capabilities;
    Require(Service().GetCapabilities(capabilities.put()), "GetCapabilities");
    return capabilities;
}

DisposablePtr<IWalkupScan> CScannerBench::NewWalkupScan()
{
    DisposablePtr<IWalkupScan> walkupScan;
    Require(Service().CreateWalkupScanInterface(walkupScan.put()), "CreateWalkupScanInterface");
    return walkupScan;
}

IScanJob& CScannerBench::Job()
{
    if (!m_job) {
        DisposablePtr<IScanJobFactory> jobFactory;
        Require(Service().GetJobFactory(jobFactory.put()), "GetJobFactory");
        Require(jobFactory->CreateScanJob(m_job.put()), "CreateScanJob");
    }
    return *m_job;
}

void CScannerBench::LoadPlaten(const Rig::Page& page)
{
    scanner.LoadPlaten(page);
    Describe(page, eInputSource_Platen);
}

void CScannerBench::LoadFeeder(const std::vector<Rig::Page>& pages, bool duplex)
{
    scanner.LoadFeeder(pages);
    // An empty feeder still needs a complete job, so a small page supplies the settings. Otherwise
    // the first page speaks for the whole stack.
    Describe(pages.empty() ? SmallPage() : pages.front(), eInputSource_Adf);
    Job().set_AdfOptions(duplex, false);
}

void CScannerBench::Describe(const Rig::Page& page, EInputSource source)
{
    const bool blackAndWhite = page.mode == Rig::ColorMode::BlackAndWhite;
    const bool gray = page.mode == Rig::ColorMode::Gray;

    IScanJob& job = Job();
    job.set_XResolution(300);
    job.set_YResolution(300);
    job.set_Width(page.width);
    job.set_Height(page.height);
    job.set_Format(page.format == Rig::PageFormat::Jpeg ? eFormat_Jpeg : eFormat_Raw);
    job.set_ColorSpace(blackAndWhite ? eColorSpace_K : gray ? eColorSpace_Gray : eColorSpace_Color);
    job.set_BitDepth(blackAndWhite ? eBitDepth_1 : eBitDepth_8);
    job.set_InputSourceType(source);
}

PageRead CScannerBench::ReadPage(DWORD bytesPerRead)
{
    PageRead page;
    Rig::Bytes buffer(bytesPerRead);
    // S_OK stands for a full buffer, and any other result ends the loop. With 50000 bytes per
    // read, a page of 120000 comes as two full reads with S_OK and a last one of 20000 with
    // S_FALSE. Bytes that arrive with the last result are kept.
    while (page.result == S_OK) {
        DWORD bytesRead = 0;
        page.result = Job().ReadScan(buffer.data(), bytesPerRead, bytesRead);
        EXPECT_TRUE(page.result != S_OK || bytesRead == bytesPerRead);
        page.data.insert(page.data.end(), buffer.begin(), buffer.begin() + bytesRead);
    }
    return page;
}

HRESULT CScannerBench::Stop(bool keepDeviceJob)
{
    bool cancelled = false;
    return Job().StopScan(cancelled, keepDeviceJob);
}

void CScannerBench::ExpectPage(const Rig::Page& page)
{
    ASSERT_EQ(Job().StartScan(), S_OK);
    const PageRead read = ReadPage();
    EXPECT_EQ(read.result, S_FALSE);
    EXPECT_TRUE(read.data == *page.data) << read.data.size() << " bytes in place of " << page.data->size();

    // Starts as true so that the check below proves that StopScan wrote false.
    bool cancelled = true;
    EXPECT_EQ(Job().StopScan(cancelled, false), S_OK);
    EXPECT_FALSE(cancelled);
}

void CScannerBench::ExpectRecovery()
{
    SCOPED_TRACE("the scan after the fault");
    // The faults go before the first use of Job, which may have to connect again. Seed 99 differs
    // from the default of 1, so data left over from an earlier SmallPage() cannot pass for this
    // page.
    scanner.LiftFault();
    scanner.SetInterceptor({});
    Job().SetCancel(false);

    const Rig::Page page = SmallPage(99);
    LoadPlaten(page);
    ExpectPage(page);
}

void CScannerBench::RewriteDocuments(const std::vector<Rewrite>& rewrites)
{
    // The handler keeps its own copy of the rules because it runs after this method has returned.
    // Rules apply in order, so a later one sees what an earlier one put in.
    scanner.SetInterceptor([rewrites](const Rig::ScannerRequest& request, Rig::ScannerResponse& response) {
        for (const Rewrite& rewrite : rewrites) {
            if (request.target.starts_with(rewrite.path))
                response.body = std::regex_replace(response.body, std::regex(rewrite.pattern), rewrite.replacement);
        }
    });
}

void CScannerBench::AnswerWith(const std::string& method, const std::string& path, unsigned status, unsigned times)
{
    // Held through a pointer so that copies of the handler count together. The count moves only
    // when method and path both match: with times at 2, matching requests see 0 and 1 and are
    // answered, while the third sees 2 and keeps the device's own response.
    const auto answered = std::make_shared<std::atomic<unsigned>>(0);
    scanner.SetInterceptor([=](const Rig::ScannerRequest& request, Rig::ScannerResponse& response) {
        if (request.method == method && request.target.starts_with(path) && (*answered)++ < times)
            response = {status};
    });
}

std::vector<std::string> CScannerBench::Sent(std::string_view method) const
{
    std::vector<std::string> bodies;
    for (const Rig::ScannerExchange& exchange : scanner.Log()) {
        if (exchange.request.method == method)
            bodies.push_back(exchange.request.body);
    }
    return bodies;
}

Rig::Page SmallPage(unsigned seed)
{
    return Rig::NoisePage(Rig::ColorMode::Color, 400, 300, seed);
}

Rig::Page LargePage()
{
    static const Rig::Page page = Rig::NoisePage(Rig::ColorMode::Color, 2000, 1400);
    return page;
}

Rig::Page AsJpeg(Rig::Page page)
{
    page.format = Rig::PageFormat::Jpeg;
    return page;
}

} // namespace TestSupport

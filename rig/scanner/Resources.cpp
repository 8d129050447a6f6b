#include "rig/scanner/Resources.h"

#include "rig/scanner/Documents.h"

#include <charconv>

namespace Rig {

namespace {

constexpr std::chrono::milliseconds kLongPollUnit{100};

// Takes the prefix and the number after it from the front of the text, if they are there.
std::optional<unsigned> TakeNumberAfter(std::string_view prefix, std::string_view& text)
{
    if (!text.starts_with(prefix))
        return std::nullopt;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data() + prefix.size(), text.data() + text.size(), number);
    if (error != std::errc{})
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return number;
}

std::optional<ScannerResponse> Get(DeviceState& device, const std::string& path)
{
    if (path == "/DevMgmt/DiscoveryTree.xml")
        return DocumentResponse(Render("DiscoveryTree"));
    if (path == "/Scan/ScanJobManifest.xml")
        return DocumentResponse(Render("ScanJobManifest"));
    if (path == "/Jobs/JobsManifest.xml")
        return DocumentResponse(Render("JobsManifest"));
    if (path == "/Scan/Status")
        return device.engine.GetStatus(device.faults.Strikes(Fault::Busy));
    if (path == "/Jobs/JobList")
        return device.engine.GetJobList();
    if (path == "/EventMgmt/EventTable")
        return device.panel.GetEventTable();
    if (path != "/Scan/ScanCaps.xml")
        return std::nullopt;
    ScannerResponse response = DocumentResponse(RenderScanCaps(device.options.hasFeeder));
    if (device.faults.Strikes(Fault::Garbled))
        Garble(response.body);
    return response;
}

std::optional<ScannerResponse> Post(DeviceState& device, const ScannerRequest& request, const std::string& path)
{
    if (path == "/Scan/BufferInfo")
        return DocumentResponse(RenderBufferInfo(ParseScanSettings(request, device.options.hasFeeder)));
    if (path != "/Scan/Jobs")
        return std::nullopt;
    if (device.faults.Strikes(Fault::Busy))
        return StatusResponse(Status::kServiceUnavailable);
    return device.engine.PostJob(request);
}

std::optional<ScannerResponse> ServeDocument(DeviceState& device, const ScannerRequest& request)
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path.starts_with("/WalkupScan"))
        return device.panel.Serve(request, path);

    std::string_view rest = path;
    const std::optional<unsigned> job = TakeNumberAfter("/Jobs/JobList/", rest);
    const bool isJob = job && rest.empty();
    if (request.method == "GET")
        return isJob ? device.engine.GetJob(*job) : Get(device, path);
    if (request.method == "POST")
        return Post(device, request, path);
    if (request.method == "PUT" && isJob)
        return device.engine.PutJob(*job, request);
    return std::nullopt;
}

std::optional<Answer> ServePage(DeviceState& device, const ScannerRequest& request)
{
    std::string_view rest = request.target;
    const std::optional<unsigned> job = TakeNumberAfter("/Scan/Jobs/", rest);
    const std::optional<unsigned> page = TakeNumberAfter("/Pages/", rest);
    if (request.method != "GET" || !job || !page || !rest.empty())
        return std::nullopt;

    Answer answer{StatusResponse(Status::kNotFound), device.engine.BeginUpload(*job, *page)};
    if (answer.upload) {
        const char* const type = answer.upload->jpeg ? "image/jpeg" : "application/octet-stream";
        answer.response = {Status::kOk, {{"Content-Type", type}}, {}};
        answer.pageFault = device.faults.TakePageFault(*page);
    }
    return answer;
}

ScannerResponse WithEntityTag(const ScannerRequest& request, ScannerResponse response)
{
    if (request.method != "GET" || response.body.empty())
        return response;
    const std::string tag = '"' + std::to_string(std::hash<std::string>{}(response.body)) + '"';
    const auto known = request.headers.find("if-none-match");
    if (known != request.headers.end() && known->second == tag)
        response = StatusResponse(Status::kNotModified);
    response.headers["ETag"] = tag;
    return response;
}

Answer Dispatch(DeviceState& device, const ScannerRequest& request)
{
    const bool carriesDocument = request.method == "POST" || request.method == "PUT";
    if (!request.headers.contains("host"))
        throw CRefusal("no Host header");
    if (!carriesDocument && !request.body.empty())
        throw CRefusal("an unexpected body");
    if (carriesDocument && device.faults.Strikes(Fault::ServiceUnavailable))
        return {StatusResponse(Status::kServiceUnavailable), {}};

    if (std::optional<Answer> answer = ServePage(device, request))
        return *answer;
    if (std::optional<ScannerResponse> response = ServeDocument(device, request))
        return {WithEntityTag(request, *response), {}};
    throw CRefusal("no such resource or method", Status::kNotFound);
}

} // namespace

Answer CarryOut(DeviceState& device, const ScannerRequest& request)
{
    try {
        return Dispatch(device, request);
    } catch (const CRefusal& refusal) {
        device.refusals.push_back(request.method + ' ' + request.target + ": " + refusal.what());
        return {StatusResponse(refusal.HttpStatus()), {}};
    }
}

std::chrono::milliseconds LongPollTime(const ScannerRequest& request)
{
    std::string_view target = request.target;
    return TakeNumberAfter("/EventMgmt/EventTable?timeout=", target).value_or(0) * kLongPollUnit;
}

void Garble(std::string& document)
{
    document.replace(document.size() / 2, std::string::npos, "<\xFF&\x01</");
}

} // namespace Rig

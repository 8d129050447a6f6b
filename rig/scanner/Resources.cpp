/*
 * Routes a request to the scan engine, the panel or a rendered document, and distorts the result
 * where a fault strikes. CarryOut passes it to Dispatch, which checks its form, tries it as a page
 * of a job, then as a document, and refuses it if neither knows it. The helpers in between return
 * an empty optional for "not mine", which is not the same as an answer with an error status.
 * Engine, panel, faults and the list of refusals are shared through the DeviceState that is handed
 * along.
 */
#include "rig/scanner/Resources.h"

#include "rig/scanner/Documents.h"

#include <charconv>

namespace Rig {

namespace {

constexpr std::chrono::milliseconds kLongPollUnit{100};
constexpr unsigned kLargestSide = 65535; // of a JPEG frame

// Takes the prefix and the number after it from the front of the text, if they are there.
std::optional<unsigned> TakeNumberAfter(std::string_view prefix, std::string_view& text)
{
    // On failure the text stays as it was, so a caller can try another prefix on it.
    // "/Jobs/JobList/12/x" gives 12 and leaves "/x".
    if (!text.starts_with(prefix))
        return std::nullopt;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data() + prefix.size(), text.data() + text.size(), number);
    // No digits, a sign or a number too large for unsigned all end here.
    if (error != std::errc{})
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return number;
}

// A firmware that describes its page wrongly.
ScannerResponse GetJob(DeviceState& device, unsigned job)
{
    // The engine goes first because this read may finish a late upload and move the job on.
    // CurrentPage below then names the page that the rendered document describes.
    ScannerResponse response = device.engine.GetJob(job);
    const auto replace = [&](std::string_view element, std::string_view value) {
        const std::string start = '<' + std::string(element) + '>';
        const std::size_t from = response.body.find(start);
        const std::size_t to = response.body.find("</" + std::string(element) + '>', from);
        // If the start tag is missing, the search for the end tag begins at npos and fails too, so
        // the document stays unchanged.
        if (from != std::string::npos && to != std::string::npos)
            response.body.replace(from + start.size(), to - from - start.size(), value);
    };
    const unsigned page = device.engine.CurrentPage();
    if (device.faults.StrikesPage(Fault::UnusableUrl, page))
        replace("BinaryURL", "");
    if (device.faults.StrikesPage(Fault::RenumberedPage, page)) {
        const std::size_t pageToCome = response.body.find("<PreScanPage>");
        // The '<' closes the number, so that page 1 does not match "<PageNumber>12<". The search
        // starts at the page to come, because a finished page may stand in the same document with
        // a number of its own.
        const std::string number = "<PageNumber>" + std::to_string(page) + '<';
        const std::size_t at = response.body.find(number, pageToCome);
        if (pageToCome != std::string::npos && at != std::string::npos)
            response.body.replace(at, number.size(), "<PageNumber>" + std::to_string(page + 1) + '<');
    }
    if (device.faults.StrikesPage(Fault::WideLines, page)) {
        const std::size_t from = response.body.find("<BytesPerLine>");
        if (from != std::string::npos) {
            // std::stoul stops at the '<' after the digits, so the rest of the document does no
            // harm. A line of 7650 bytes is announced as 15300.
            const unsigned given = std::stoul(response.body.substr(from + std::string_view("<BytesPerLine>").size()));
            replace("BytesPerLine", std::to_string(2 * given));
        }
    }
    return response;
}

// The image that the fault sends in place of the page.
void MisshapeUpload(DeviceState& device, Answer& answer)
{
    Upload& upload = *answer.upload;
    std::shared_ptr<const Bytes> image;
    switch (answer.pageFault) {
    case Fault::HalfPage:
        // Only the size shrinks: of 1000 bytes, 500 count. The data is shared with the loaded page
        // and must not be changed, which is why the faults below build a new image.
        upload.size /= 2;
        break;
    case Fault::EmptyPage:
        upload.size = 0;
        break;
    case Fault::OtherImage:
        image = device.faults.OtherImage();
        break;
    case Fault::HugeFrame:
        if (upload.jpeg)
            image = std::make_shared<const Bytes>(Reframed(*upload.data, kLargestSide, kLargestSide));
        break;
    case Fault::EarlyEnd:
        if (upload.jpeg)
            image = std::make_shared<const Bytes>(EndedEarly(*upload.data));
        break;
    default:
        // Leaves before NoteStrike, so an upload without one of these faults is not counted as
        // struck.
        return;
    }
    if (image) {
        upload.data = std::move(image);
        upload.size = upload.data->size();
    }
    device.faults.NoteStrike();
}

std::optional<ScannerResponse> Get(DeviceState& device, const std::string& path)
{
    if (path == "/DevMgmt/DiscoveryTree.xml")
        return DocumentResponse(Render("DiscoveryTree"));
    if (path == "/Scan/ScanJobManifest.xml")
        return DocumentResponse(Render("ScanJobManifest"));
    if (path == "/Jobs/JobsManifest.xml")
        return DocumentResponse(Render("JobsManifest"));
    // The fault makes the status say busy without a job. In Post the same fault turns a new job
    // away.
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
    // Answers what a scan with these settings would yield, without starting a job. The settings
    // pass the same checks as those of a real job.
    if (path == "/Scan/BufferInfo")
        return DocumentResponse(RenderBufferInfo(ParseScanSettings(request, device.options.hasFeeder)));
    if (path != "/Scan/Jobs")
        return std::nullopt;
    // Asked before the engine parses the body, so even faulty settings get "service unavailable"
    // while the fault strikes.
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
    // Something after the number, as in "/Jobs/JobList/7/x", makes it no job. The path has lost
    // its query by now, so "/Jobs/JobList/7?x" is still job 7.
    const bool isJob = job && rest.empty();
    if (request.method == "GET")
        return isJob ? GetJob(device, *job) : Get(device, path);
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
    // The target is matched with its query, so a page address followed by one is not taken for a
    // page.
    if (request.method != "GET" || !job || !page || !rest.empty())
        return std::nullopt;

    // "Not found" stands if the engine has no upload to give, as when the job has ended or the
    // feeder fails to pick. A page that is not ready throws CRefusal instead.
    Answer answer{StatusResponse(Status::kNotFound), device.engine.BeginUpload(*job, *page)};
    if (answer.upload) {
        // The type follows the page that the engine gave and is fixed before MisshapeUpload, so a
        // substituted image still goes out under the type of the real one.
        const char* const type = answer.upload->jpeg ? "image/jpeg" : "application/octet-stream";
        answer.response = {Status::kOk, {{"Content-Type", type}}, {}};
        answer.pageFault = device.faults.TakePageFault(*page);
        MisshapeUpload(device, answer);
    }
    return answer;
}

ScannerResponse WithEntityTag(const ScannerRequest& request, ScannerResponse response)
{
    if (request.method != "GET" || response.body.empty())
        return response;
    // The tag is a hash of the body, so an unchanged document keeps its tag while the program
    // runs. The engine's update counter in the job document makes each counted change show up
    // here.
    const std::string tag = '"' + std::to_string(std::hash<std::string>{}(response.body)) + '"';
    const auto known = request.headers.find("if-none-match");
    // The header must equal the tag exactly, quotes included. The new response replaces the
    // headers as well, so the tag is set after this step.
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

    // Pages return directly and carry no entity tag; only documents pass through WithEntityTag.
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
        // Only thrown refusals are recorded. Error statuses that the engine returns, such as
        // "service unavailable" while a job runs, are ordinary answers and leave no entry.
        device.refusals.push_back(request.method + ' ' + request.target + ": " + refusal.what());
        return {StatusResponse(refusal.HttpStatus()), {}};
    }
}

std::chrono::milliseconds LongPollTime(const ScannerRequest& request)
{
    std::string_view target = request.target;
    // "timeout=12" gives 1200 ms. Another target, or a number that does not fit, gives zero, which
    // means no waiting.
    return TakeNumberAfter("/EventMgmt/EventTable?timeout=", target).value_or(0) * kLongPollUnit;
}

void Garble(std::string& document)
{
    // Of 1000 bytes the first 500 stay. The tail cannot be parsed: 0xFF never occurs in UTF-8, and
    // XML 1.0 allows neither the control character nor the bare ampersand.
    document.replace(document.size() / 2, std::string::npos, "<\xFF&\x01</");
}

} // namespace Rig

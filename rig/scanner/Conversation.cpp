#include "rig/scanner/Conversation.h"

#include "rig/scanner/Documents.h"
#include "rig/scanner/Http.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace Rig {

namespace {

// Large for speed, yet small enough for a cancel to be heard soon.
constexpr std::size_t kPageSlice = 256 * 1024;
// Less than any document, so that a chunked one has several chunks.
constexpr std::size_t kDocumentChunk = 100;
// How often a thread that waits for the device's state looks at its connection.
constexpr std::chrono::milliseconds kListenInterval{10};
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLastChunk = "0\r\n\r\n";

std::string ChunkSizeLine(std::size_t size)
{
    constexpr int kHexadecimal = 16;
    char digits[2 * sizeof(size)];
    return std::string(digits, std::to_chars(digits, std::end(digits), size, kHexadecimal).ptr).append(kLineEnd);
}

bool SendsPageDespiteStatus(Fault fault)
{
    return fault == Fault::ErrorWithPage || fault == Fault::MissingWithPage;
}

// The page's bytes go out, but not as the page.
bool SendsNoPage(Fault fault)
{
    return SendsPageDespiteStatus(fault) || fault == Fault::GarbledStatus || fault == Fault::InterimStatus;
}

// The page goes out whole, and the device takes it for sent, but its header says that it is something else.
bool Mislabels(Fault fault)
{
    return fault == Fault::HtmlPage || fault == Fault::XmlPage || fault == Fault::GzipPage ||
           fault == Fault::GzipChunked || fault == Fault::SpacedGzip;
}

// Whichever framing the device uses, these faults need one of their own.
std::optional<bool> ChunksFor(Fault fault)
{
    switch (fault) {
    case Fault::CompactChunked:
    case Fault::PaddedChunked:
    case Fault::LongCodings:
    case Fault::SpacedChunked:
    case Fault::HexChunkSize:
    case Fault::SilentInChunk:
    case Fault::GzipChunked:
    case Fault::FoldedChunked:
    case Fault::FoldedIdentityChunked:
    case Fault::ChunkedGzip:
    case Fault::FoldedChunkedGzip:
    case Fault::ChunkedThenGzip:
    case Fault::VerticalTabChunked:
    case Fault::FormFeedChunked:
    case Fault::ColonlessChunked:
        return true;
    case Fault::NegativeLength:
    case Fault::WordLength:
    case Fault::TwoLengths:
    case Fault::SilentInHead:
    case Fault::SilentInBody:
        return false;
    default:
        return std::nullopt;
    }
}

// A reader that does not take these for chunked finds no length in their header, and reads to the connection's end.
bool MayLeaveTheLengthUnknown(Fault fault)
{
    switch (fault) {
    case Fault::SpacedChunked:
    case Fault::GzipChunked:
    case Fault::FoldedChunked:
    case Fault::ChunkedGzip:
    case Fault::VerticalTabChunked:
    case Fault::FormFeedChunked:
    case Fault::ColonlessChunked:
        return true;
    default:
        return false;
    }
}

bool AsksToClose(const ScannerRequest& request)
{
    const auto connection = request.headers.find("connection");
    return connection != request.headers.end() && _stricmp(connection->second.c_str(), "close") == 0;
}

void Replace(std::string& text, std::string_view from, std::string_view to)
{
    const std::size_t at = from.empty() ? std::string::npos : text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

std::string_view TakeFront(std::string_view& bytes, std::size_t size)
{
    const std::string_view front = bytes.substr(0, size);
    bytes.remove_prefix(front.size());
    return front;
}

} // namespace

CConversation::CConversation(DeviceState& device, CChannel& channel, bool usb)
    : m_device(device), m_channel(channel), m_chunked(device.options.framing == Framing::Chunked),
      m_pageOutlivesHandle(usb && device.options.pageOutlivesUsbHandle), m_pageInChunks(m_chunked)
{}

void CConversation::Run()
{
    try {
        try {
            if (m_pageOutlivesHandle)
                SendLeftOver();
            for (;;)
                Reply(m_nextTurn ? *std::exchange(m_nextTurn, std::nullopt) : Receive());
        } catch (const CRefusal& refusal) {
            // Nothing tells where the next request would start.
            m_device.Change([&] { m_device.refusals.emplace_back(refusal.what()); });
            Send(StatusResponse(refusal.HttpStatus()));
            throw ConnectionEnded{};
        }
    } catch (const ConnectionEnded&) {
        // A client that has all of the page may well hang up before the last bytes of its framing are written.
        if (m_uploading && !m_uploadCompleted)
            m_device.Change([&] { m_device.engine.EndJob(*m_uploading, JobEnding::CancelledByClient); });
    }
}

CConversation::Turn CConversation::Receive()
{
    Turn turn;
    turn.request = ReadRequest(m_input, [&] { return m_channel.Read(); });
    turn.logEntry = std::make_shared<ScannerExchange>(ScannerExchange{turn.request});

    std::unique_lock lock(m_device.mutex);
    m_device.log.push_back(turn.logEntry);
    turn.breakage = m_device.faults.TakeBreakage();
    if (turn.breakage == Breakage::ErrorStatus)
        turn.answer = Answer{StatusResponse(Status::kServerError), {}};
    else if (StrikesSilentJob(turn.request))
        m_silent = true;
    else if (!m_device.faults.Strikes(Fault::Silence))
        turn.answer = AwaitAnswer(turn.request, lock);
    m_device.changed.notify_all();
    return turn;
}

// Under the device's lock.
bool CConversation::StrikesSilentJob(const ScannerRequest& request)
{
    const std::string prefix = "/Jobs/JobList/";
    CFaultPlan& faults = m_device.faults;
    return request.method == "GET" && request.target.starts_with(prefix) &&
           request.target.find('/', prefix.size()) == std::string::npos && faults.Holds(Fault::SilentJob) &&
           !faults.HasStruck() && faults.StrikesPage(Fault::SilentJob, m_device.engine.CurrentPage());
}

// A long poll ends at a change, at its time-out, or when the client speaks again.
Answer CConversation::AwaitAnswer(const ScannerRequest& request, std::unique_lock<std::mutex>& lock)
{
    const auto deadline = std::chrono::steady_clock::now() + LongPollTime(request);
    for (;;) {
        Answer answer = CarryOut(m_device, request);
        if (answer.response.status != Status::kNotModified || std::chrono::steady_clock::now() >= deadline ||
            HasInput())
            return answer;
        m_device.changed.wait_for(lock, kListenInterval);
    }
}

void CConversation::Reply(Turn turn)
{
    // Hears and answers nothing more, until the client gives up the connection.
    if (m_silent) {
        for (;;)
            m_channel.Read();
    }
    if (!turn.answer)
        return;
    Answer& answer = *turn.answer;
    ScannerResponse& response = answer.response;
    if (answer.upload) {
        m_uploading = answer.upload->job;
        m_uploadCompleted = false;
    }
    if (turn.breakage == Breakage::ConnectionLost)
        throw ConnectionEnded{};

    if (answer.pageFault == Fault::Mispick || answer.pageFault == Fault::ErrorStatus) {
        StrikePage(*answer.upload, answer.pageFault);
        response = StatusResponse(Status::kServerError);
    }
    const bool withPage = answer.upload && response.body.empty() && response.status == Status::kOk;
    if (withPage && answer.pageFault == Fault::ErrorWithPage)
        response.status = Status::kServerError;
    else if (withPage && answer.pageFault == Fault::MissingWithPage)
        response.status = Status::kNotFound;
    if (const auto interceptor = m_device.Change([&] { return m_device.interceptor; }))
        interceptor(turn.request, response);
    // An interceptor's body or status is sent in place of the page.
    const bool sendsPage = withPage && response.body.empty() &&
                           (response.status == Status::kOk || SendsPageDespiteStatus(answer.pageFault));
    m_device.Change([&] { turn.logEntry->status = response.status; });

    if (turn.breakage == Breakage::GarbledBody) {
        if (response.body.empty())
            return SendBrokenFraming();
        Garble(response.body);
    }
    if (response.status == Status::kCreated && turn.request.method == "POST" &&
        m_device.Change([&] { return m_device.faults.Strikes(Fault::BrokenJobAnswer); }))
        BreakNewJob(response);
    if (sendsPage) {
        SendPage(answer, AsksToClose(turn.request));
    } else {
        if (answer.upload)
            m_device.Change([&] { m_device.engine.CompleteUpload(*answer.upload); });
        Send(response);
    }
    m_uploading.reset();
}

void CConversation::Send(const ScannerResponse& response)
{
    std::string_view body = response.body;
    if (!m_chunked || body.empty()) {
        m_channel.Write(FormatHead(response, body.size()).append(body));
        return;
    }
    std::string message = FormatHead(response, std::nullopt);
    while (!body.empty()) {
        const std::string_view chunk = TakeFront(body, kDocumentChunk);
        message.append(ChunkSizeLine(chunk.size())).append(chunk).append(kLineEnd);
    }
    m_channel.Write(message.append(kLastChunk));
}

// The job learns how the page ended before the client has the last byte, for the client may ask at once, and over
// the network it asks on another connection.
void CConversation::SendPage(const Answer& answer, bool lastOnConnection)
{
    const Upload& upload = *answer.upload;
    const Fault fault = answer.pageFault;
    m_pageInChunks = ChunksFor(fault).value_or(m_chunked);
    m_chunkSizePrefix = fault == Fault::HexChunkSize ? "0x" : "";
    // A body that is no page leaves the job's page as it was: still uploading.
    m_completesPage = !SendsNoPage(fault);
    if (fault == Fault::Babble)
        Babble(answer);
    std::string_view rest(reinterpret_cast<const char*>(upload.data->data()), upload.size);
    if (fault == Fault::Jam || fault == Fault::PanelCancel) {
        rest = rest.substr(0, upload.size / 2);
        StrikePage(upload, fault);
    }
    const std::string head = PageHead(answer.response, fault, rest.size());
    if (fault == Fault::SilentPage)
        FallSilent(upload, {}, {});
    if (fault == Fault::SilentInHead)
        FallSilent(upload, head.substr(0, head.find(kLineEnd) + kLineEnd.size()), {});
    if (fault == Fault::SilentInBody)
        FallSilent(upload, head, rest.substr(0, rest.size() / 2));
    if (fault == Fault::SilentInChunk)
        FallSilent(upload, head + ChunkSizeLine(rest.size()), rest.substr(0, rest.size() / 2));
    // A body of stated length that is empty ends with the head.
    if (rest.empty() && !m_pageInChunks)
        CompleteUpload(upload);
    m_channel.Write(head);
    if (ChunksFor(fault) || SendsNoPage(fault) || Mislabels(fault))
        StrikePage(upload, fault);

    if (fault == Fault::Cut || fault == Fault::Unplug || fault == Fault::Stall) {
        SendBodyPart(TakeFront(rest, upload.size / 2));
        StrikePage(upload, fault);
        if (fault != Fault::Stall) {
            m_uploading.reset();
            throw ConnectionEnded{};
        }
        Stall(upload);
    }
    SendRest(upload, rest);
    if (lastOnConnection && MayLeaveTheLengthUnknown(fault)) {
        m_uploading.reset();
        throw ConnectionEnded{};
    }
}

std::string CConversation::PageHead(const ScannerResponse& response, Fault fault, std::size_t size) const
{
    std::string head = FormatHead(response, m_pageInChunks ? std::nullopt : std::optional(size));
    const std::string statusLine = head.substr(0, head.find(kLineEnd));
    const std::string length = "Content-Length: " + std::to_string(size) + std::string(kLineEnd);
    const auto type = response.headers.find("Content-Type");
    const std::string contentType =
        type == response.headers.end() ? "" : "Content-Type: " + type->second + std::string(kLineEnd);
    const std::string afterStatus = statusLine + std::string(kLineEnd);
    constexpr std::string_view kChunked = "Transfer-Encoding: chunked";
    constexpr std::size_t kEmptyCodings = 2000;
    switch (fault) {
    case Fault::GarbledStatus:
        Replace(head, statusLine, "HTTP/1.1 2OO OK");
        break;
    case Fault::InterimStatus:
        Replace(head, statusLine, "HTTP/1.1 102 Processing");
        break;
    case Fault::CompactChunked:
        Replace(head, kChunked, "Transfer-Encoding:chunked");
        break;
    case Fault::PaddedChunked:
        Replace(head, kChunked, "Transfer-Encoding: chunked ");
        break;
    case Fault::LongCodings:
        Replace(head, kChunked, "Transfer-Encoding: " + std::string(kEmptyCodings, ',') + "chunked");
        break;
    case Fault::SpacedChunked:
        Replace(head, kChunked, "Transfer-Encoding : chunked");
        break;
    case Fault::NegativeLength:
        Replace(head, length, "Content-Length: -1\r\n");
        break;
    case Fault::WordLength:
        Replace(head, length, "Content-Length: abc\r\n");
        break;
    case Fault::TwoLengths:
        Replace(head, length, length + "Content-Length: " + std::to_string(size / 2) + std::string(kLineEnd));
        break;
    case Fault::HtmlPage:
        Replace(head, contentType, "");
        Replace(head, afterStatus, afterStatus + "Content-Type: text/html; charset=utf-8\r\n");
        break;
    case Fault::XmlPage:
        Replace(head, contentType, "");
        Replace(head, afterStatus, afterStatus + "Content-Type: text/xml\r\n");
        break;
    case Fault::GzipPage:
        Replace(head, afterStatus, afterStatus + "Content-Encoding: gzip\r\n");
        break;
    case Fault::GzipChunked:
        Replace(head, kChunked, "Transfer-Encoding: gzip, chunked");
        break;
    case Fault::SpacedGzip:
        Replace(head, afterStatus, afterStatus + "Content-Encoding : gzip\r\n");
        break;
    case Fault::FoldedChunked:
        Replace(head, kChunked, "Transfer-Encoding:\r\n chunked");
        break;
    case Fault::FoldedIdentityChunked:
        Replace(head, kChunked,
                "Transfer-Encoding: identity\r\n , chunked\r\n" + length.substr(0, length.size() - kLineEnd.size()));
        break;
    case Fault::ChunkedGzip:
        Replace(head, kChunked, "Transfer-Encoding: chunked, gzip");
        break;
    case Fault::FoldedChunkedGzip:
        Replace(head, kChunked, "Transfer-Encoding: chunked\r\n , gzip");
        break;
    case Fault::ChunkedThenGzip:
        Replace(head, kChunked, "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip");
        break;
    case Fault::VerticalTabChunked:
        Replace(head, kChunked, "Transfer-Encoding\v: chunked");
        break;
    case Fault::FormFeedChunked:
        Replace(head, kChunked, "Transfer-Encoding\f: chunked");
        break;
    case Fault::ColonlessChunked:
        Replace(head, kChunked, "Transfer-Encoding chunked");
        break;
    default:
        break;
    }
    return head;
}

void CConversation::SendRest(const Upload& upload, std::string_view rest)
{
    if (!m_pageOutlivesHandle)
        return SendRestOnce(upload, rest);

    m_device.Change([&] { m_device.pageOnUsb = true; });
    try {
        SendRestOnce(upload, rest);
    } catch (const ConnectionEnded&) {
        // The part that was on its way is sent again.
        m_device.Change([&] {
            if (m_uploading && !m_device.engine.WasCancelled(upload.job)) {
                m_device.leftOver = DeviceState::LeftOver{upload, m_sent};
                m_uploading.reset();
            }
            m_device.pageOnUsb = false;
        });
        throw;
    }
    m_device.Change([&] { m_device.pageOnUsb = false; });
}

void CConversation::SendRestOnce(const Upload& upload, std::string_view rest)
{
    do {
        ListenForCancel();
        // Only a chunked body can end early.
        if (m_pageInChunks && m_device.Change([&] { return m_device.engine.WasCancelled(upload.job); }))
            rest = rest.substr(0, kPageSlice);
        if (rest.size() <= kPageSlice)
            CompleteUpload(upload);
        m_sent = upload.size - rest.size();
        const std::string_view part = TakeFront(rest, kPageSlice);
        SendBodyPart(part);
        m_device.Change([&] { m_device.pageBytesSent += part.size(); });
    } while (!rest.empty());
    if (m_pageInChunks)
        m_channel.Write(kLastChunk);
}

// The handle that the page was sent on has been closed while the page went on. The device's own end of the
// connection waits for the last handle to give the page up.
void CConversation::SendLeftOver()
{
    constexpr std::chrono::seconds kHandOverTime{5};
    std::optional<DeviceState::LeftOver> left;
    {
        std::unique_lock lock(m_device.mutex);
        m_device.changed.wait_for(lock, kHandOverTime, [&] { return !m_device.pageOnUsb; });
        left = std::exchange(m_device.leftOver, std::nullopt);
    }
    if (!left)
        return;
    m_uploading = left->upload.job;
    m_uploadCompleted = false;
    const std::string_view page(reinterpret_cast<const char*>(left->upload.data->data()), left->upload.size);
    SendRest(left->upload, page.substr(left->sent));
    m_uploading.reset();
}

// Before the client can have the last byte of the page: it may then ask at once, or hang up.
void CConversation::CompleteUpload(const Upload& upload)
{
    if (m_uploadCompleted || !m_completesPage)
        return;
    m_device.Change([&] { m_device.engine.CompleteUpload(upload); });
    m_uploadCompleted = true;
}

void CConversation::SendBodyPart(std::string_view bytes)
{
    const bool asChunk = m_pageInChunks && !bytes.empty();
    if (asChunk)
        m_channel.Write(std::string(m_chunkSizePrefix).append(ChunkSizeLine(bytes.size())));
    m_channel.Write(bytes);
    if (asChunk)
        m_channel.Write(kLineEnd);
}

// Damage to the pixels themselves could not be noticed by any client. The connection stays: closing it would race
// with the client's next request, and might break that too.
void CConversation::SendBrokenFraming()
{
    if (const auto job = std::exchange(m_uploading, std::nullopt))
        m_device.Change([&] { m_device.engine.EndJob(*job, JobEnding::CancelledByClient); });
    m_channel.Write(FormatHead(StatusResponse(Status::kOk), std::nullopt) + "4\r\njunk\r\n\xFF&?\r\n");
}

void CConversation::StrikePage(const Upload& upload, Fault fault)
{
    if (fault == Fault::Unplug)
        m_device.unplug();
    m_device.Change([&] {
        m_device.faults.NoteStrike();
        if (fault == Fault::Jam)
            m_device.engine.EndJob(upload.job, JobEnding::Jam);
        else if (fault == Fault::Mispick)
            m_device.engine.EndJob(upload.job, JobEnding::Mispick);
        else if (fault == Fault::PanelCancel)
            m_device.engine.EndJob(upload.job, JobEnding::CancelledAtPanel);
        else if (fault == Fault::Cut)
            m_device.engine.CompleteUpload(upload);
    });
}

void CConversation::Stall(const Upload& upload)
{
    for (;;) {
        ListenForCancel();
        std::unique_lock lock(m_device.mutex);
        if (!m_device.faults.Holds(Fault::Stall) || !m_device.engine.IsRunning(upload.job))
            return;
        m_device.changed.wait_for(lock, kListenInterval);
    }
}

// Hears nothing more: only the end of the connection stops it.
void CConversation::Babble(const Answer& answer)
{
    const Upload& upload = *answer.upload;
    const std::string_view page(reinterpret_cast<const char*>(upload.data->data()), upload.size);
    std::string head = FormatHead(answer.response, std::nullopt);
    if (!m_chunked) {
        // Without chunks, a body that states no length runs until the connection ends.
        constexpr std::string_view kChunkedLine = "Transfer-Encoding: chunked\r\n";
        head.erase(head.find(kChunkedLine), kChunkedLine.size());
    }
    m_channel.Write(head);
    StrikePage(upload, Fault::Babble);
    // Large parts, so that a client reaches its limit soon.
    std::string part;
    while (part.size() < kPageSlice)
        part.append(page.substr(0, kPageSlice - part.size()));
    for (;;)
        SendBodyPart(part);
}

// Hears and answers nothing more, until the client gives up the connection, which loses the job as any other whose
// page was on its way. Until then the job goes on, and a cancel that comes on this connection is not heard.
void CConversation::FallSilent(const Upload& upload, std::string_view head, std::string_view body)
{
    m_channel.Write(head);
    m_channel.Write(body);
    StrikePage(upload, Fault::SilentInBody);
    for (;;)
        m_channel.Read();
}

// The job has been made; the client learns neither whether nor where.
void CConversation::BreakNewJob(const ScannerResponse& response)
{
    const std::string head = FormatHead(response, 0);
    m_channel.Write(std::string_view(head).substr(0, head.size() / 2));
    throw ConnectionEnded{};
}

// Over USB the request that cancels a job arrives on the connection that is sending its page.
void CConversation::ListenForCancel()
{
    if (!m_nextTurn && HasInput())
        m_nextTurn = Receive();
}

bool CConversation::HasInput()
{
    return !m_input.empty() || m_channel.HasInput();
}

} // namespace Rig

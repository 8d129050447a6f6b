/*
 * Reads the response to one request as a state machine: ReadResponse calls Advance until the state
 * is rs_finish, and an interim response leads back to the start. Header bytes, chunk size lines
 * and trailers pass through m_buffer. Body bytes that came along with them are moved out first by
 * StoreUnread, and the rest is then read straight into m_content, which keeps the body in order.
 * ReadData makes the reads and turns the connection's results into the codes that the steps work
 * with. A step that can no longer tell where the response ends marks the connection as broken.
 */
#include "iostack/HTTPResponseReader.h"

#include "iostack/HTTPStatus.h"
#include "iostack/HTTPText.h"
#include "iostack/TransferScopes.h"
#include "logging/Log.h"

#include <charconv>
#include <cstring>

XV_LOG_SOURCE_FILE_AS(HTTPClientLib, "HTTPClient.cpp");

namespace XVIOStack {

using XVUtils::CProgressAggregator;
using XVUtils::IProgress;

namespace {

// The most room that a body is given ahead of its bytes.
constexpr DWORD kLargestReservation = 1024 * 1024;

// So much silence ends a body that has neither a length nor chunks.
constexpr DWORD kEndOfBodySilenceMs = 500;
// Once a response has begun, a device that sends nothing for so long has fallen silent, over either link: a network
// peer's reads end there too.
constexpr DWORD kLongestSilenceInResponseMs = 30000;
// The most that one read of such a body asks for, for a long one may fill a ring of large buffers.
constexpr DWORD kUnframedPieceSize = 0x10000;
constexpr unsigned kResponseSteps = 4;
constexpr DWORD kChunkLogLevel = 0x11;

// The steps of a chunked body write their lines as parts of the one operation.
constexpr wchar_t kReadContentChunked[] = L"XVIOStack::CHTTPClient::ReadContentChunked";

// The digits may be followed by blanks and by an extension, which is ignored, and nothing else.
std::optional<DWORD> ParseChunkSize(std::string_view line)
{
    constexpr int kHexadecimal = 16;

    // The caller passes a whole line, so the CR LF is there to cut off.
    line.remove_suffix(kCrLf.size());
    line = SkipBlanks(line);
    DWORD size = 0;
    // from_chars skips no blanks and takes no `0x`. `1A;x` gives 26 and leaves `;x`, while `0x10`
    // gives 0 and leaves `x10`, which is refused below.
    const auto parsed = std::from_chars(line.data(), line.data() + line.size(), size, kHexadecimal);
    // An empty line has no digits and fails here, as does a number too large for a DWORD.
    // `7FFFFFFF` is the largest size that passes.
    if (parsed.ec != std::errc{} || size > kMaxContentLength)
        return std::nullopt;
    line = SkipBlanks(line.substr(parsed.ptr - line.data()));
    if (!line.empty() && line.front() != ';')
        return std::nullopt;
    return size;
}

} // namespace

// The status callback and its parameter are fetched once, so a change to them in the params
// afterwards has no effect on this reader.
CHTTPResponseReader::CHTTPResponseReader(IDeviceConnection& connection, IHTTPNavigateParams& params,
                                         HTTPResponseHeader& header, CHTTPContent& content)
    : m_connection(connection), m_params(params), m_header(header), m_content(content),
      m_statusCallback(params.GetReadStatusCallback()), m_statusParam(params.GetReadStatusParam()), m_buffer(kReadSize)
{}

HRESULT CHTTPResponseReader::ReadResponse(IProgress* progress)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::ReadResponse");
    CProgressAggregator steps(progress, kResponseSteps);

    HRESULT hr = S_OK;
    // S_FALSE from a body that ended with a hang-up counts as success here, and is handed on to
    // the caller as it is.
    while (SUCCEEDED(hr) && m_state != rs_finish)
        hr = Advance(steps);

    // Callers read as many bytes as the header states, also of a body that broke off.
    if (const auto held = static_cast<DWORD>(m_content.Bytes().size()); held > 0 && held != m_announcedLength)
        m_header.SetContentLength(held);
    // A cancellation seen at this point replaces an earlier failure, for the result of NextStep is
    // looked at first.
    XV_RETURN(steps.NextStep() ? hr : Error_Cancelled);
}

HRESULT CHTTPResponseReader::Advance(CProgressAggregator& steps)
{
    // The state is set to rs_finish before the step runs, so a step that names no successor ends
    // the response. Start, ReceiveHeader and ParseHeaderAndChooseBody set the next state
    // themselves.
    switch (std::exchange(m_state, rs_finish)) {
    case rs_start:
        return Start(steps);
    case rs_readHeader:
        return ReceiveHeader(steps);
    case rs_parseHeader:
        return ParseHeaderAndChooseBody();
    case rs_readContentKnownSize:
        return ReadContentKnownSize(steps);
    case rs_readContentToEnd:
        return ReadContentToEnd(steps);
    case rs_readContentChunked:
        return ReadContentChunked(steps);
    case rs_finish:
        break;
    }
    return S_OK;
}

// Also runs after an interim response. It leaves m_buffer alone, because the bytes behind the
// interim header may already be the beginning of the next one.
HRESULT CHTTPResponseReader::Start(IProgress& progress)
{
    m_header.ClearFields();
    m_content.Reset();
    m_state = rs_readHeader;
    return progress.Refresh() ? S_OK : Error_Cancelled;
}

HRESULT CHTTPResponseReader::ReceiveHeader(CProgressAggregator& steps)
{
    // BreakOffIfSilent has to see the timeout before it is turned into Error_IO_Read_Fail below,
    // or the connection would not be marked.
    const HRESULT hr = BreakOffIfSilent(ReadHeader(steps));
    XV_FAIL_IF(hr == Error_Timeout, Error_IO_Read_Fail,
               L"CHTTPClient::ReadResponse ReadHeader failed (Error_Timeout=>Error_IO_Read_Fail)");
    XV_RETURN_IF_FAILED(hr);
    m_state = rs_parseHeader;
    return steps.NextStep() ? S_OK : Error_Cancelled;
}

HRESULT CHTTPResponseReader::ParseHeaderAndChooseBody()
{
    // Either way nobody knows where the response ends, and what follows it in the channel.
    if (FAILED(m_header.ParseResponseHeader())) {
        m_connection.MarkBroken();
        XV_FAIL(Error_IO_Read_Fail, L"CHTTPClient::ReadResponse ParseResponseHeader failed (Error_IO_Read_Fail)");
    }
    const std::optional<DWORD> length = m_header.ContentLength();
    // Tested before the body is chosen, so an unusable length is refused even when the body is
    // chunked.
    if (!length && m_header.IsContentLengthSpecified()) {
        m_connection.MarkBroken();
        XV_FAIL(Error_IO_Read_Fail, L"The Content-Length is no length, too large, or not the only one");
    }
    if (m_header.HasOtherTransferCodings()) {
        m_connection.MarkBroken();
        XV_FAIL(Error_IO_Read_Fail, L"The transfer codings are not chunked alone: %s",
                m_header.Find(L"Transfer-Encoding"));
    }

    m_state = BodyState();
    if (m_state == rs_start && ++m_interimResponses > kMaxInterimResponses)
        return GiveUpTheChannel(L"interim responses");
    // In the other states no length is noted, so that ReadResponse writes the size of what was
    // really received into the header.
    if (m_state == rs_readContentKnownSize)
        m_announcedLength = length.value_or(0);
    // The caller would take the body of a challenge for the start of what the retry brings.
    m_content.Reset(m_header.statusCode == kStatusUnauthorized ? nullptr : &m_params);
    return S_OK;
}

// Picks the step that follows a header: rs_start for an interim status, rs_finish when no body is
// to be read, otherwise the way to find the body's end.
CHTTPResponseReader::State CHTTPResponseReader::BodyState() const
{
    const int status = HandledStatus(m_header.statusCode);
    if (status < kStatusOk)
        return rs_start;
    if (status != kStatusOk && status != kStatusUnauthorized)
        return rs_finish;
    // Comes before the length, so that the chunks decide when a header gives both.
    if (m_header.IsContentChunked())
        return rs_readContentChunked;

    const HTTPMethod method = m_params.GetHTTPRequestMethod();
    // The answer to HEAD may state the length of a body that is not sent. Waiting for it would end
    // in a timeout.
    if (m_header.IsContentLengthSpecified())
        return method == HTTP_METHOD_HEAD ? rs_finish : rs_readContentKnownSize;
    return method == HTTP_METHOD_PUT ? rs_finish : rs_readContentToEnd;
}

HRESULT CHTTPResponseReader::ReadHeader(IProgress& progress)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::ReadHeader");
    CProgressAggregator steps(&progress, 1);
    const auto hold = HoldProgress(steps);

    while (!IsHeaderComplete()) {
        if (Room() == 0) {
            XV_LOG_ERROR(L"CHTTPClient::ReadHeader zero bytes read (Error_IO_Read_Fail)");
            return GiveUpTheChannel(L"header bytes");
        }
        // May read beyond the header's end. The surplus stays in m_buffer, where the body's step
        // finds it.
        XV_RETURN_IF_FAILED(ReadIntoBuffer(std::min(Room(), kReadSize), steps));
        XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);
    }
    return S_OK;
}

// Not a mere query: once the end is there, it moves the header out of the buffer. Each call
// searches from the first unread byte, so an end split over two reads is found.
bool CHTTPResponseReader::IsHeaderComplete()
{
    const size_t end = Unread().find(kHeaderEnd);
    if (end == std::string_view::npos)
        return false;
    // Copied into the header's own string, since the next read may move or reallocate the buffer.
    m_header.text = Take(end + kHeaderEnd.size());
    return true;
}

HRESULT CHTTPResponseReader::ReadContentKnownSize(IProgress& progress)
{
    const auto hold = HoldProgress(progress);
    DWORD remaining = m_announcedLength;
    XV_RETURN_IF_FAILED(m_content.CreateContentBufferIfNeeded(std::min(remaining, kLargestReservation)));
    // With a length of 1000 and 300 bytes already in the buffer, this stores the 300 and leaves
    // 700 to be read.
    XV_RETURN_IF_FAILED(StoreUnread(remaining));
    XV_RETURN_IF(remaining == 0, S_OK);

    DWORD bytesRead = 0;
    const HRESULT hr = BreakOffIfSilent(ReadContentNumBytes(remaining, progress, bytesRead));
    XV_FAIL_IF(hr == Error_Timeout, Error_IO_Read_Fail,
               L"CHTTPClient::ReadResponse rs_readContentKnownSize CopyDataToContentBuffer timed out "
               L"(Error_IO_Read_Fail)");
    return hr;
}

HRESULT CHTTPResponseReader::ReadContentToEnd(IProgress& progress)
{
    const auto hold = HoldProgress(progress);
    DWORD stored = static_cast<DWORD>(Unread().size());
    XV_RETURN_IF_FAILED(m_content.CreateContentBufferIfNeeded(std::max(stored, kReadSize)));
    // A copy, because StoreUnread counts its argument down to 0 while `stored` must keep the
    // number of bytes held.
    DWORD allUnread = stored;
    XV_RETURN_IF_FAILED(StoreUnread(allUnread));

    const auto shortTimeout = UseReadTimeout(m_connection, kEndOfBodySilenceMs);
    HRESULT hr = S_OK;
    for (DWORD bytesRead = 0; hr == S_OK && stored < kMaxUnstatedBodyLength; stored += bytesRead)
        hr = ReadContentNumBytes(std::min(kUnframedPieceSize, kMaxUnstatedBodyLength - stored), progress, bytesRead);
    // The body has reached the limit without a pause. One more byte proves it too long; silence
    // means that it fits exactly.
    if (hr == S_OK) {
        BYTE more = 0;
        DWORD count = 0;
        hr = ReadData(&more, 1, progress, count);
        XV_RETURN_IF(hr == S_OK, GiveUpTheChannel(L"body bytes"));
    }

    // A network peer may end the body by hanging up. A local device that fails a read has gone away.
    if (hr == Error_IO_Read_Fail && !m_connection.IsLocalConnection())
        return S_FALSE;
    // Here a timeout is the regular end of the body, so it does not go through BreakOffIfSilent
    // and the connection is not marked.
    return hr == Error_Timeout ? S_OK : hr;
}

HRESULT CHTTPResponseReader::ReadContentChunked(IProgress& progress)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::ReadContentChunked");
    CProgressAggregator steps(&progress, 1);
    const auto hold = HoldProgress(steps);
    XV_RETURN_IF_FAILED(m_content.CreateContentBufferIfNeeded(kReadSize));
    XV_RETURN_IF_FAILED(BreakOffIfSilent(ReadChunks(steps)));

    // The chunks say how long the body is, whatever a header or a trailer claims.
    if (m_content.UsesOwnBuffer())
        m_header.SetContentLength(static_cast<DWORD>(m_content.Bytes().size()));
    XV_RETURN(steps.NextStep() ? S_OK : Error_Cancelled);
}

HRESULT CHTTPResponseReader::ReadChunks(IProgress& progress)
{
    // `stored` cannot pass kMaxUnstatedBodyLength, since ReadChunk refuses a chunk larger than the
    // room left. So the subtraction below does not wrap.
    for (DWORD size = 0, stored = 0;; stored += size) {
        XV_RETURN_IF_FAILED(ReadChunkSize(progress, size));
        if (size == 0)
            break;
        XV_RETURN_IF_FAILED(ReadChunk(size, kMaxUnstatedBodyLength - stored, progress));
    }
    // Without a Trailer field, nothing is read behind the size line of 0. The empty line that
    // follows may then stand before the next response, where FindStatus passes over it.
    return ReadTrailers(progress);
}

HRESULT CHTTPResponseReader::ReadChunkSize(IProgress& progress, DWORD& size)
{
    // Byte by byte, so that the chunk's data can go straight to its destination.
    while (FindNextHeaderLen(Unread()) == 0) {
        if (Room() == 0) {
            XV_LOG_ERROR(L"%s Error_Fail no more space in buffer used=%d len=%d", kReadContentChunked, m_used,
                         kLongestHeader);
            GiveUpTheChannel(L"bytes in a chunk's size line");
            XV_RETURN(Error_Fail);
        }
        XV_RETURN_IF_FAILED(ReadIntoBuffer(1, progress));
    }

    const std::optional<DWORD> parsed = ParseChunkSize(Take(FindNextHeaderLen(Unread())));
    if (!parsed) {
        m_connection.MarkBroken();
        XV_FAIL(Error_Fail, L"ReadContentChunked: the size line holds no usable size");
    }
    size = *parsed;
    XV_LOG_INFO(kChunkLogLevel, L"ReadContentChunked: next chunksize is %ld bytes", size);
    return S_OK;
}

HRESULT CHTTPResponseReader::ReadChunk(DWORD size, DWORD room, IProgress& progress)
{
    // First, so that a chunk that cannot be held leaves the same body however much of it has arrived already. Its room
    // is taken as its bytes arrive, for a device may state far more than it ever sends.
    XV_RETURN_IF(size > room, GiveUpTheChannel(L"body bytes in chunks"));
    // Counts down only this method's own copy of `size`; ReadChunks still adds the full size of
    // the chunk.
    XV_RETURN_IF_FAILED(StoreUnread(size));
    if (size > 0) {
        DWORD bytesRead = 0;
        const HRESULT hr = ReadContentNumBytes(size, progress, bytesRead);
        XV_LOG_INFO(kChunkLogLevel, L"ReadContentChunked: ReadContentNumBytes requested %ld bytes, read %ld bytes",
                    size, bytesRead);
        XV_RETURN_IF_FAILED(hr);
    }

    while (Unread().size() < kCrLf.size())
        XV_RETURN_IF_FAILED(ReadIntoBuffer(static_cast<DWORD>(kCrLf.size() - Unread().size()), progress));
    Take(kCrLf.size());
    return S_OK;
}

HRESULT CHTTPResponseReader::ReadTrailers(IProgress& progress)
{
    // Holds copies, because a trailer line may replace the very Trailer entry that the names are
    // taken from.
    std::vector<std::wstring> names;
    for (std::wstring_view declared = TextOrEmpty(m_header.Find(L"Trailer")); !declared.empty();)
        names.emplace_back(SkipBlanks(TakeUntil(declared, L",")));

    HRESULT hr = S_OK;
    for (size_t i = 0; i < names.size() && SUCCEEDED(hr); ++i)
        hr = BreakOffIfSilent(ReadTrailerLine(progress));

    for (const std::wstring& name : names) {
        // The lines may come in another order than declared; what counts is that each name is
        // found among the entries in the end.
        if (!m_header.Find(name.c_str())) {
            XV_LOG_ERROR(L"%s Error_Fail header entry is null", kReadContentChunked);
            hr = Error_Fail;
        }
    }
    return hr;
}

HRESULT CHTTPResponseReader::ReadTrailerLine(IProgress& progress)
{
    while (FindNextHeaderLen(Unread()) <= kCrLf.size()) {
        if (Room() == 0) {
            XV_LOG_ERROR(L"%s Error_Fail no more space in buffer while reading trailing headers, used=%d len=%d",
                         kReadContentChunked, m_used, kLongestHeader);
            GiveUpTheChannel(L"bytes in a trailer line");
            XV_RETURN(Error_Fail);
        }
        XV_RETURN_IF_FAILED(ReadIntoBuffer(1, progress));
    }
    // AddTrailer uses the view at once, before another read can move the buffer under it.
    m_header.AddTrailer(Take(FindNextHeaderLen(Unread())));
    return S_OK;
}

HRESULT CHTTPResponseReader::ReadContentNumBytes(DWORD count, IProgress& progress, DWORD& bytesRead)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::ReadContentNumBytes");
    CProgressAggregator steps(&progress, 1);
    const auto hold = HoldProgress(steps);
    bytesRead = 0;

    while (bytesRead < count) {
        // Room grows with what arrives: a device may state far more than it ever sends.
        XV_RETURN_IF_FAILED(m_content.Reserve(std::min(count - bytesRead, kLargestReservation)));
        std::span<BYTE> room;
        XV_RETURN_IF_FAILED(m_content.GetRoom(room));

        DWORD piece = 0;
        const DWORD wanted = std::min(static_cast<DWORD>(room.size()), count - bytesRead);
        const HRESULT hr = ReadData(room.data(), wanted, steps, piece);
        bytesRead += piece;
        // Committed before any result is looked at, so that bytes which came with a failure or a
        // cancellation still belong to the body.
        XV_RETURN_IF_FAILED(m_content.Commit(piece));
        XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);
        XV_RETURN_IF_FAILED(hr);
    }
    return S_OK;
}

// S_OK means that at least one byte came, so no loop over it can spin.
HRESULT CHTTPResponseReader::ReadData(BYTE* buffer, DWORD size, IProgress& progress, DWORD& count)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::ReadData");
    CProgressAggregator steps(&progress, 1);
    count = 0;
    // Before the first byte the cap is the largest DWORD and shortens nothing, as a device may
    // need long to answer. After it, the silence limit applies, also to the responses behind an
    // interim one.
    const auto silence = CapReadTimeout(m_connection, m_received ? kLongestSilenceInResponseMs : MAXDWORD);
    const HRESULT hr = m_connection.Read(buffer, size, &count, &steps);
    m_received = m_received || count > 0;
    if (hr != S_OK)
        XV_LOG_ERROR(L"%s m_pIDeviceConnection->Read returned 0x%08X", XV_FUNCTION_NAME, hr);
    // Sees the bytes of each read, those of headers and size lines included, and is also called
    // when the read failed or brought nothing.
    if (m_statusCallback)
        m_statusCallback(buffer, count, m_statusParam);
    const bool goOn = steps.Refresh();

    // Cancellation and timeout are picked out before the general test, which would turn both into
    // Error_IO_Read_Fail.
    XV_RETURN_IF(hr == IOError_Cancelled, Error_Cancelled);
    XV_FAIL_IF(hr == IOError_Timeout, Error_Timeout,
               L"CHTTPClient::ReadData m_pIDeviceConnection->Read Error_Timeout 0x%08X", hr);
    XV_FAIL_IF(FAILED(hr), Error_IO_Read_Fail,
               L"CHTTPClient::ReadData m_pIDeviceConnection->Read (IOError_Fail) Error_IO_Read_Fail");
    // A read that succeeds without a byte counts as silence.
    XV_FAIL_IF(count == 0, Error_Timeout,
               L"CHTTPClient::ReadData  m_pIDeviceConnection->Read ulBytesRead = 0 Error_Timeout 0x%08X", hr);
    XV_RETURN(goOn ? S_OK : Error_Cancelled);
}

// Hands every result back unchanged and acts on Error_Timeout alone. The rest of the response may
// still arrive late, and would be taken for the answer to the next request.
HRESULT CHTTPResponseReader::BreakOffIfSilent(HRESULT hr)
{
    if (hr == Error_Timeout) {
        XV_LOG_ERROR(m_received ? L"The device has fallen silent within a response"
                                : L"The device has not answered the request");
        m_connection.MarkBroken();
    }
    return hr;
}

// Returns its error so that a caller can log, mark and fail in one statement. The readers of size
// lines and trailers ignore it and return Error_Fail.
HRESULT CHTTPResponseReader::GiveUpTheChannel(const wchar_t* what)
{
    XV_LOG_ERROR(L"The device sends more %s than any good response has", what);
    m_connection.MarkBroken();
    return Error_IO_Read_Fail;
}

// The bytes from m_position up to m_used. The view holds only until the next ReadIntoBuffer.
std::string_view CHTTPResponseReader::Unread() const
{
    return AsText(m_buffer.data() + m_position, m_used - m_position);
}

// Gives fewer bytes than asked for when fewer are there. The bytes themselves stay in place, so
// the view remains good until the next ReadIntoBuffer.
std::string_view CHTTPResponseReader::Take(size_t most)
{
    const std::string_view taken = Unread().substr(0, most);
    m_position += static_cast<DWORD>(taken.size());
    return taken;
}

HRESULT CHTTPResponseReader::ReadIntoBuffer(DWORD most, IProgress& progress)
{
    // Moves the unread bytes to the front to regain the space of those taken: with m_position 200
    // and m_used 500, 300 bytes move and m_used becomes 300. The ranges may overlap, hence
    // memmove.
    if (m_position > 0) {
        m_used -= m_position;
        std::memmove(m_buffer.data(), m_buffer.data() + std::exchange(m_position, 0), m_used);
    }
    // Doubles the buffer up to kLongestHeader, so that reading byte by byte does not resize it
    // each time, but never gives less than this read needs.
    if (m_buffer.size() < m_used + most)
        m_buffer.resize(std::max<size_t>(m_used + most, std::min<size_t>(2 * m_buffer.size(), kLongestHeader)));
    DWORD count = 0;
    const HRESULT hr = ReadData(m_buffer.data() + m_used, most, progress, count);
    // Counted even when the read failed, so that bytes which did arrive are not overwritten.
    m_used += count;
    return hr;
}

// Moves up to `remaining` bytes from m_buffer to the content and lowers `remaining` by that
// number. What lies beyond stays unread, such as the CR LF behind a chunk.
HRESULT CHTTPResponseReader::StoreUnread(DWORD& remaining)
{
    const std::string_view bytes = Take(remaining);
    remaining -= static_cast<DWORD>(bytes.size());
    return bytes.empty() ? S_OK : m_content.CopyDataToContentBuffer({AsBytes(bytes.data()), bytes.size()});
}

} // namespace XVIOStack

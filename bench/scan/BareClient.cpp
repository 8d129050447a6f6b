/*
 * Speaks just enough HTTP to fetch one page from the simulated scanner, over a named pipe or a
 * local socket. Requests go out through Ask, which leaves the connection at the first byte of the
 * answer's body, and Read then takes exactly as many bytes as its buffer holds. Both transports
 * meet in Send and Receive, so the code above those does not know which one is open. All answers
 * share one connection, so a body has to be read to its end before the next request.
 */
#include "bench/scan/BareClient.h"

#include "winapi/Thread.h"

#include <algorithm>
#include <regex>

namespace Bench {

namespace {

constexpr unsigned long kSilenceLimitMs = 10000;

void Require(bool condition, const std::string& problem)
{
    if (!condition)
        throw std::runtime_error("the bare loop " + problem);
}

// The first group of the pattern.
std::string Find(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    Require(std::regex_search(text, match, std::regex(pattern, std::regex::icase)), "finds no " + pattern);
    return match[1];
}

// Needs a scan by the driver beforehand, since the settings are copied from the newest POST in the
// scanner's log. The search therefore runs from the end.
std::string LatestScanSettings(const Rig::CScanner& scanner)
{
    const std::vector<Rig::ScannerExchange> log = scanner.Log();
    const auto post = std::find_if(log.rbegin(), log.rend(),
                                   [](const Rig::ScannerExchange& entry) { return entry.request.method == "POST"; });
    Require(post != log.rend(), "has no job to repeat");
    return post->request.body;
}

} // namespace

CBareClient::CBareClient(const Rig::CScanner& scanner, Rig::Link link, PipeReads pipeReads)
    : m_scanner(scanner), m_overlapped(pipeReads == PipeReads::Overlapped)
{
    if (link == Rig::Link::Usb)
        m_pipe.reset(CreateFileW(scanner.PipeName().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 m_overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr));
    else
        m_socket.Connect(L"127.0.0.1", std::to_wstring(scanner.Port()));
    Require(m_pipe || m_socket.IsConnected(), "cannot reach the scanner");
}

void CBareClient::RequestPage()
{
    // Only the header of this answer is read, so it must come without a body, whose bytes would be
    // taken for the next header.
    const std::string job = Find(Ask("POST", "/Scan/Jobs", LatestScanSettings(m_scanner)), R"((/Jobs/JobList/\d+))");
    std::string document;
    while (document.find("ReadyToUpload") == std::string::npos) {
        // The status text is sized from its own header: "Content-Length: 812" makes room for 812
        // characters, and Read fills them all. The job is asked about again, without a pause,
        // until the text says that the page is ready.
        document.resize(std::stoul(Find(Ask("GET", job), R"(Content-Length: *(\d+))")));
        Read(document);
    }
    Ask("GET", Find(document, "BinaryURL>([^<]+)"));
}

void CBareClient::Read(std::span<char> buffer)
{
    // Receive may deliver less than the buffer holds, but it returns at least one byte or throws,
    // so the loop ends.
    while (!buffer.empty())
        buffer = buffer.subspan(Receive(buffer));
}

// Returns the header of the answer, which is read byte by byte so that all of the body stays unread.
std::string CBareClient::Ask(const std::string& method, const std::string& target, const std::string& body)
{
    std::string request = method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\n";
    if (!body.empty())
        request += "Content-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    Send(request + "\r\n" + body);

    std::string header;
    for (char next = 0; !header.ends_with("\r\n\r\n"); header += next)
        Read({&next, 1});
    Require(header.starts_with("HTTP/1.1 2"), "is refused " + method + ' ' + target);
    return header;
}

// `issue` calls ReadFile or WriteFile with the given count and record. Returns the bytes moved.
template <typename Issue>
DWORD CBareClient::UsePipe(Issue issue)
{
    DWORD count = 0;
    if (!m_overlapped)
        return issue(&count, nullptr) ? count : 0;

    const XVWinApi::UniqueHandle done = XVWinApi::MakeManualResetEvent();
    OVERLAPPED record{};
    record.hEvent = done.get();
    // A read or write may finish at once, and then the count is already set. If it is pending, the
    // wait keeps the record and its event alive until it is done. After other errors the count
    // stays 0, which both callers treat as failure.
    if (!issue(&count, &record) && GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(m_pipe.get(), &record, &count, TRUE);
    return count;
}

void CBareClient::Send(std::string_view bytes)
{
    const auto write = [&](DWORD* count, OVERLAPPED* record) {
        return WriteFile(m_pipe.get(), bytes.data(), static_cast<DWORD>(bytes.size()), count, record);
    };
    Require(m_pipe ? UsePipe(write) == bytes.size() : m_socket.Send(bytes), "cannot send");
}

std::size_t CBareClient::Receive(std::span<char> buffer)
{
    const auto read = [&](DWORD* count, OVERLAPPED* record) {
        return ReadFile(m_pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), count, record);
    };
    // The time limit applies to the socket alone; a read from the pipe blocks until something
    // arrives or the pipe fails.
    const std::size_t count = m_pipe ? UsePipe(read) : m_socket.Receive(buffer, kSilenceLimitMs).count;
    if (count == 0)
        throw std::runtime_error("the bare loop has lost the scanner");
    return count;
}

} // namespace Bench

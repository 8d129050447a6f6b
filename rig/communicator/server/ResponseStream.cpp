#include "rig/communicator/server/ResponseStream.h"

#include "iostack/HTTPStatus.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace Rig {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kLongestHeader = 0x10000;
constexpr std::size_t kReadAheadSize = 4096;
constexpr int kDecimal = 10;
constexpr int kHexadecimal = 16;

constexpr std::string_view kBlanks = " \t";

// The number at the front of the text, and what follows it.
template <typename Number>
Number LeadingNumber(std::string_view text, int base, std::string_view& rest)
{
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc{})
        throw ExchangeFailure{kBadResponse};
    rest = text.substr(static_cast<std::size_t>(end - text.data()));
    return number;
}

template <typename Number>
Number LeadingNumber(std::string_view text, int base)
{
    std::string_view rest;
    return LeadingNumber<Number>(text, base, rest);
}

std::uint64_t ContentLength(std::string_view value)
{
    std::string_view rest;
    const auto length = LeadingNumber<std::uint64_t>(value, kDecimal, rest);
    if (!rest.empty())
        throw ExchangeFailure{kBadResponse};
    return length;
}

// A chunk's size may be followed by blanks and an extension, and by nothing else.
std::uint64_t ChunkSize(std::string_view line)
{
    std::string_view rest;
    const auto size = LeadingNumber<std::uint64_t>(line.substr(0, line.size() - kLineEnd.size()), kHexadecimal, rest);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(kBlanks)));
    if (!rest.empty() && rest.front() != ';')
        throw ExchangeFailure{kBadResponse};
    return size;
}

// Empty elements of the list count for nothing.
bool IsChunkedAlone(std::string_view codings)
{
    std::vector<std::string_view> elements;
    while (!codings.empty()) {
        const std::size_t comma = std::min(codings.size(), codings.find(','));
        std::string_view element = codings.substr(0, comma);
        codings.remove_prefix(std::min(codings.size(), comma + 1));
        element.remove_prefix(std::min(element.size(), element.find_first_not_of(kBlanks)));
        element = element.substr(0, element.find_last_not_of(kBlanks) + 1);
        if (!element.empty())
            elements.push_back(element);
    }
    constexpr std::string_view kChunked = "chunked";
    return elements.size() == 1 && elements.front().size() == kChunked.size() &&
           _strnicmp(elements.front().data(), kChunked.data(), kChunked.size()) == 0;
}

} // namespace

CResponseStream::CResponseStream(Source source, bool answersHead) : m_source(std::move(source))
{
    do
        ReadHeader();
    while (m_status < XVIOStack::kStatusOk);
    ChooseFraming(answersHead);
}

std::optional<std::string> CResponseStream::Header(std::string_view name) const
{
    const std::vector<std::string> values = Headers(name);
    return values.empty() ? std::nullopt : std::optional(values.front());
}

std::vector<std::string> CResponseStream::Headers(std::string_view name) const
{
    const std::string start = std::string(kLineEnd).append(name).append(":");
    std::vector<std::string> values;
    for (auto rest = std::string_view(m_headerText);;) {
        const auto found = std::ranges::search(rest, start, [](unsigned char left, unsigned char right) {
            return std::tolower(left) == std::tolower(right);
        });
        if (found.empty())
            return values;
        rest = rest.substr(static_cast<std::size_t>(found.end() - rest.begin()));
        const std::string_view line = rest.substr(0, rest.find(kLineEnd));
        const std::size_t first = std::min(line.size(), line.find_first_not_of(kBlanks));
        const std::size_t last = line.find_last_not_of(kBlanks);
        values.emplace_back(line.substr(first, last == std::string_view::npos ? 0 : last + 1 - first));
    }
}

std::size_t CResponseStream::Read(std::span<char> buffer)
{
    if (m_framing == Framing::UntilClosed)
        return ReadRaw(buffer);
    if (m_framing == Framing::Chunked && m_remaining == 0)
        StartChunk();
    if (m_remaining == 0)
        return 0;

    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_remaining));
    const std::size_t count = ReadRaw(buffer.first(wanted));
    if (count == 0)
        throw ExchangeFailure{kConnectionLost};
    m_remaining -= count;
    return count;
}

void CResponseStream::ReadHeader()
{
    m_headerText.clear();
    for (std::string line; line != kLineEnd && m_headerText.size() < kLongestHeader; m_headerText += line)
        line = ReadLine();

    const std::size_t blank = m_headerText.find(' ');
    if (!m_headerText.starts_with("HTTP/") || blank == std::string::npos || m_headerText.size() >= kLongestHeader)
        throw ExchangeFailure{kBadResponse};
    m_status = LeadingNumber<int>(std::string_view(m_headerText).substr(blank + 1), kDecimal);
}

void CResponseStream::ChooseFraming(bool answersHead)
{
    if (answersHead || m_status == XVIOStack::kStatusNoContent || m_status == XVIOStack::kStatusNotModified)
        return;
    if (IsChunkedAlone(Header("Transfer-Encoding").value_or(""))) {
        m_framing = Framing::Chunked;
        return;
    }
    const std::vector<std::string> lengths = Headers("Content-Length");
    if (lengths.empty()) {
        m_framing = Framing::UntilClosed;
        return;
    }
    // Two lengths that differ leave the body's end unknown.
    m_remaining = ContentLength(lengths.front());
    for (const std::string& length : lengths) {
        if (ContentLength(length) != m_remaining)
            throw ExchangeFailure{kBadResponse};
    }
}

void CResponseStream::StartChunk()
{
    if (m_insideChunks && ReadLine() != kLineEnd)
        throw ExchangeFailure{kBadResponse};
    m_insideChunks = true;
    m_remaining = ChunkSize(ReadLine());
    // The connection serves this one exchange, so whatever follows the last chunk can stay unread.
    if (m_remaining == 0)
        m_framing = Framing::Counted;
}

std::string CResponseStream::ReadLine()
{
    std::size_t end = 0;
    while ((end = m_readAhead.find(kLineEnd)) == std::string::npos) {
        if (m_readAhead.size() > kLongestHeader)
            throw ExchangeFailure{kBadResponse};
        std::array<char, kReadAheadSize> block{};
        const std::size_t count = m_source(block);
        if (count == 0)
            throw ExchangeFailure{kConnectionLost};
        m_readAhead.append(block.data(), count);
    }
    std::string line = m_readAhead.substr(0, end + kLineEnd.size());
    m_readAhead.erase(0, line.size());
    return line;
}

std::size_t CResponseStream::ReadRaw(std::span<char> buffer)
{
    if (m_readAhead.empty())
        return m_source(buffer);
    const std::size_t count = m_readAhead.copy(buffer.data(), buffer.size());
    m_readAhead.erase(0, count);
    return count;
}

} // namespace Rig

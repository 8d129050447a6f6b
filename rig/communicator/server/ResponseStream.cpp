#include "rig/communicator/server/ResponseStream.h"

#include "iostack/HTTPStatus.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace Rig {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kLongestHeader = 0x10000;
constexpr std::size_t kReadAheadSize = 4096;
constexpr int kDecimal = 10;
constexpr int kHexadecimal = 16;

template <typename Number>
Number LeadingNumber(std::string_view text, int base)
{
    Number number{};
    if (std::from_chars(text.data(), text.data() + text.size(), number, base).ec != std::errc{})
        throw ExchangeFailure{kBadResponse};
    return number;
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
    const std::string start = std::string(kLineEnd).append(name).append(":");
    const auto found = std::ranges::search(m_headerText, start, [](unsigned char left, unsigned char right) {
        return std::tolower(left) == std::tolower(right);
    });
    if (found.empty())
        return std::nullopt;
    const std::size_t value = m_headerText.find_first_not_of(" \t", std::size_t(found.end() - m_headerText.begin()));
    return m_headerText.substr(value, m_headerText.find(kLineEnd, value) - value);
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
    if (_stricmp(Header("Transfer-Encoding").value_or("").c_str(), "chunked") == 0)
        m_framing = Framing::Chunked;
    else if (const auto length = Header("Content-Length"))
        m_remaining = LeadingNumber<std::uint64_t>(*length, kDecimal);
    else
        m_framing = Framing::UntilClosed;
}

void CResponseStream::StartChunk()
{
    if (m_insideChunks && ReadLine() != kLineEnd)
        throw ExchangeFailure{kBadResponse};
    m_insideChunks = true;
    m_remaining = LeadingNumber<std::uint64_t>(ReadLine(), kHexadecimal);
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

#pragma once

#include "rig/socket/Socket.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Rig {

// Ends an exchange, with the value for the request's result field.
struct ExchangeFailure {
    HRESULT result;
};

inline constexpr HRESULT kBadResponse = __HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
inline constexpr HRESULT kConnectionLost = __HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED);

// Takes one HTTP response apart. A response that is malformed or breaks off throws ExchangeFailure.
class CResponseStream {
public:
    // Fills the start of a buffer and gives the count, which is 0 once the peer has closed the connection.
    using Source = std::function<std::size_t(std::span<char>)>;

    // Reads the header, skipping interim responses.
    CResponseStream(Source source, bool answersHead);

    int Status() const { return m_status; }
    const std::string& HeaderText() const { return m_headerText; }
    // The first header of that name, or each; without the blanks around the value.
    std::optional<std::string> Header(std::string_view name) const;
    std::vector<std::string> Headers(std::string_view name) const;

    // Gives the next bytes of the body, without its framing, and 0 at its end.
    std::size_t Read(std::span<char> buffer);

private:
    enum class Framing { Counted, Chunked, UntilClosed };

    void ReadHeader();
    void ChooseFraming(bool answersHead);
    void StartChunk();
    std::string ReadLine();
    std::size_t ReadRaw(std::span<char> buffer);

    Source m_source;
    std::string m_readAhead;
    std::string m_headerText;
    int m_status = 0;
    Framing m_framing = Framing::Counted;
    // Of the body or of the current chunk.
    std::uint64_t m_remaining = 0;
    bool m_insideChunks = false;
};

} // namespace Rig

#pragma once

#include "iostack/IHTTPClient.h"

#include <optional>
#include <string_view>
#include <vector>

namespace XVIOStack {

// The longest body, and the longest chunk, that the client accepts.
inline constexpr DWORD kMaxContentLength = 0x7FFFFFFF;

// The header of one response: its bytes as they came, and what they say.
struct HTTPResponseHeader {
    // Takes the status and the entries from `text`. Lines that are no entries are skipped.
    HRESULT ParseResponseHeader();
    // Adds one line, with its CR LF, that came behind a chunked body.
    void AddTrailer(std::string_view line);

    const wchar_t* Find(const wchar_t* name) const;
    // Whether the transfer codings, `identity` aside, are `chunked` alone.
    bool IsContentChunked() const;
    // Whether the header names transfer codings that are not `chunked` alone, or none at all, which leave the body's
    // end unknown. `identity` is no coding.
    bool HasOtherTransferCodings() const;
    // Whether a Transfer-Encoding or Content-Length came with blanks before its colon. It is read without them, but a
    // peer that framed the body for us may have missed it.
    bool HasSpacedFramingName() const { return m_framingNameSpaced; }
    bool IsContentLengthSpecified() const;
    // Nothing when the header is missing, is not all digits, states more than kMaxContentLength, or was given twice
    // with different lengths.
    std::optional<DWORD> ContentLength() const;
    void SetContentLength(DWORD length);

    int statusCode = 0;
    std::wstring statusText;
    std::string text;
    ResponseHeaders entries;

private:
    HRESULT ParseStatusFromHeader(std::string_view& rest);
    void ParseHeader(std::string_view line);

    std::vector<std::wstring_view> TransferCodings() const;

    bool m_conflictingLengths = false;
    bool m_framingNameSpaced = false;
};

// The length of the first line with its CR LF; 0 when there is no whole line.
size_t FindNextHeaderLen(std::string_view bytes);

} // namespace XVIOStack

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
    // Takes the status and the entries from `text`, into fields that ClearFields has emptied. Fails when a line is no
    // field (it has no colon, or its name is no token), after every other line has been taken.
    HRESULT ParseResponseHeader();
    // Empties the entries and the text, and forgets what was seen in the lines of the header before.
    void ClearFields();
    // Adds one line, with its CR LF, that came behind a chunked body.
    void AddTrailer(std::string_view line);

    const wchar_t* Find(const wchar_t* name) const;
    // Whether the transfer codings, `identity` aside, are `chunked` alone.
    bool IsContentChunked() const;
    // Whether the header names transfer codings that are not `chunked` alone, or none at all, which leave the body's
    // end unknown. `identity` is no coding.
    bool HasOtherTransferCodings() const;
    // Why a peer that framed the body by its own reading of this header may have found another end than this header
    // gives: a Transfer-Encoding or Content-Length named with blanks before its colon or folded over lines, which we
    // read without the blanks or unfolded, transfer codings that are not `chunked` alone, a Content-Length that
    // ContentLength() gives nothing for, or a line that is no field. Null when there is none of these.
    const wchar_t* WhyAPeerMayFrameOtherwise() const;
    bool IsContentLengthSpecified() const;
    // Nothing when the header is missing, is not all digits, states more than kMaxContentLength, or was given twice
    // with different lengths.
    std::optional<DWORD> ContentLength() const;
    void SetContentLength(DWORD length);

    int statusCode = 0;
    std::wstring statusText;
    std::string text;
    ResponseHeaders entries;
    // Whether a peer, the network communicator, framed the body by its own reading of this header.
    bool framedByPeer = false;

private:
    // Takes the line, without its CR LF and with the lines that continue it joined by blanks, or marks it as no field.
    void ParseHeader(std::string_view line, bool folded);

    std::vector<std::wstring_view> TransferCodings() const;

    HRESULT ParseStatusFromHeader(std::string_view& rest);

    // What the lines of one header showed, forgotten with it.
    struct Marks {
        bool conflictingLengths = false;
        bool framingNameSpaced = false;
        bool framingFolded = false;
        bool lineNotAField = false;
    };
    Marks m_marks;
};

// The length of the first line with its CR LF; 0 when there is no whole line.
size_t FindNextHeaderLen(std::string_view bytes);

} // namespace XVIOStack

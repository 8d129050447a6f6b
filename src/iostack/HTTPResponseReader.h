#pragma once

#include "iostack/HTTPContent.h"
#include "iostack/HTTPResponseHeader.h"

#include <vector>

namespace XVIOStack {

// Reads one response from a connection that only moves bytes. The caller holds the connection's read lock.
//
// Answers with a status from 100 to 199 are interim, and the answer after them is read. Only a response with a status
// of 200, or 401, has its body read; a status that the client does not know counts as the first of its class. Any
// other body stays in the channel for the next drain, and so does the empty line that ends a chunked one.
class CHTTPResponseReader {
public:
    CHTTPResponseReader(IDeviceConnection& connection, IHTTPNavigateParams& params, HTTPResponseHeader& header,
                        CHTTPContent& content);

    HRESULT ReadResponse(XVUtils::IProgress* progress);

    // No good response comes near these. Past one the response fails, and the channel is taken for broken.
    static constexpr unsigned kMaxInterimResponses = 10;
    // Of a body that ends in silence or by its chunks.
    static constexpr DWORD kMaxUnstatedBodyLength = DWORD{1} << 30;
    // Of a header, and of a chunk's size line or a trailer line. Lines far longer than the URI of 8,000 octets that
    // HTTP asks for are held; a longer one fails the response, and is never dropped.
    static constexpr DWORD kLongestHeader = 0x10000;

private:
    enum State {
        rs_start,
        rs_readHeader,
        rs_parseHeader,
        rs_readContentKnownSize,
        rs_readContentToEnd,
        rs_readContentChunked,
        rs_finish,
    };

    // What one read of a header asks for, so that little of the body is read ahead with it.
    static constexpr DWORD kReadSize = 4096;

    // Does the work of the current state and moves on to the next.
    HRESULT Advance(XVUtils::CProgressAggregator& steps);
    HRESULT Start(XVUtils::IProgress& progress);
    HRESULT ReceiveHeader(XVUtils::CProgressAggregator& steps);
    HRESULT ParseHeaderAndChooseBody();
    State BodyState() const;

    HRESULT ReadHeader(XVUtils::IProgress& progress);
    bool IsHeaderComplete();

    HRESULT ReadContentKnownSize(XVUtils::IProgress& progress);
    HRESULT ReadContentToEnd(XVUtils::IProgress& progress);
    HRESULT ReadContentChunked(XVUtils::IProgress& progress);
    HRESULT ReadChunks(XVUtils::IProgress& progress);
    HRESULT ReadChunkSize(XVUtils::IProgress& progress, DWORD& size);
    // `room` is what the body may still take.
    HRESULT ReadChunk(DWORD size, DWORD room, XVUtils::IProgress& progress);
    HRESULT ReadTrailers(XVUtils::IProgress& progress);
    HRESULT ReadTrailerLine(XVUtils::IProgress& progress);
    HRESULT ReadContentNumBytes(DWORD count, XVUtils::IProgress& progress, DWORD& bytesRead);

    HRESULT ReadData(BYTE* buffer, DWORD size, XVUtils::IProgress& progress, DWORD& count);
    HRESULT GiveUpTheChannel(const wchar_t* what);
    // The answer to a request that has gone out, or the rest of one that has begun, may come at any time, and would be
    // taken for the next one. The channel is started anew instead, so that the next exchange does not wait for a silent
    // device.
    HRESULT BreakOffIfSilent(HRESULT hr);

    // The buffer holds what was read for a header or a line, and whatever came with it.
    std::string_view Unread() const;
    std::string_view Take(size_t most);
    DWORD Room() const { return kLongestHeader - static_cast<DWORD>(Unread().size()); }
    HRESULT ReadIntoBuffer(DWORD most, XVUtils::IProgress& progress);
    // Moves up to `remaining` unread bytes into the content, and takes them off that count.
    HRESULT StoreUnread(DWORD& remaining);

    IDeviceConnection& m_connection;
    IHTTPNavigateParams& m_params;
    HTTPResponseHeader& m_header;
    CHTTPContent& m_content;
    const HTTPStatusCallback m_statusCallback;
    void* const m_statusParam;

    State m_state = rs_start;
    DWORD m_announcedLength = 0;
    unsigned m_interimResponses = 0;
    // Whether any byte of the response has come.
    bool m_received = false;
    // Grows with what a header or a line needs, up to kLongestHeader.
    std::vector<BYTE> m_buffer;
    DWORD m_position = 0;
    DWORD m_used = 0;
};

} // namespace XVIOStack

#pragma once

#include "iostack/IHTTPNavigateParams.h"

#include <memory>
#include <span>

namespace XVIOStack {

// Where a response body goes: into the caller's window when the params have one, else into a buffer of the client's
// own.
class CHTTPContent {
public:
    // Releases the own buffer and directs the next body as the params say. Null keeps it away from the caller's window
    // and callback.
    void Reset(IHTTPNavigateParams* params = nullptr);

    HRESULT CreateContentBufferIfNeeded(DWORD capacity);
    HRESULT CopyDataToContentBuffer(std::span<const BYTE> bytes);

    // To read straight into the destination: Reserve for all the bytes, then GetRoom and Commit for each piece.
    HRESULT Reserve(DWORD count);
    HRESULT GetRoom(std::span<BYTE>& room);
    // Tells the content callback, and gives Error_Cancelled when that answers false.
    HRESULT Commit(DWORD count);

    bool UsesOwnBuffer() const { return !m_window; }

    // Whether the content callback has answered false to this body, here or on the connection's side.
    bool WasRefused() const { return m_refused; }
    void SetRefused() { m_refused = true; }

    // The own buffer.
    std::span<const BYTE> Bytes() const { return {m_contentBuffer.get(), m_length}; }
    DWORD Capacity() const { return m_capacity; }
    void Truncate(DWORD length);

private:
    HRESULT Reallocate(DWORD capacity);

    HTTP_CONTENT_BUFFER* m_window = nullptr;
    HTTPContentCallback m_callback = nullptr;
    void* m_callbackParam = nullptr;
    bool m_refused = false;

    // Not a vector, which would write to all the memory that a device merely announces.
    std::unique_ptr<BYTE[]> m_contentBuffer;
    DWORD m_capacity = 0;
    DWORD m_length = 0;
};

} // namespace XVIOStack

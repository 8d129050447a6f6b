#include "iostack/HTTPContent.h"

#include "iostack/HTTPResponseHeader.h"
#include "logging/Log.h"

#include <algorithm>
#include <cstring>

XV_LOG_SOURCE_FILE_AS(HTTPClientLib, "HTTPClient.cpp");

namespace XVIOStack {

namespace {

bool IsFull(const HTTP_CONTENT_BUFFER& window)
{
    return window.ulUsed >= window.ulCapacity;
}

} // namespace

void CHTTPContent::Reset(IHTTPNavigateParams* params)
{
    *this = {};
    if (params) {
        m_window = params->GetContentBuffer();
        m_callback = params->GetReadContentCallback();
        m_callbackParam = params->GetReadContentParam();
    }
}

HRESULT CHTTPContent::CreateContentBufferIfNeeded(DWORD capacity)
{
    return m_window ? S_OK : Reallocate(capacity);
}

HRESULT CHTTPContent::CopyDataToContentBuffer(std::span<const BYTE> bytes)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::CopyDataToContentBuffer");
    XV_RETURN_IF_FAILED(Reserve(static_cast<DWORD>(bytes.size())));

    while (!bytes.empty()) {
        XV_RETURN_IF(m_window && !m_window->pBuffer, Error_BufferFull);
        std::span<BYTE> room;
        XV_RETURN_IF_FAILED(GetRoom(room));

        const size_t count = std::min(room.size(), bytes.size());
        std::memcpy(room.data(), bytes.data(), count);
        bytes = bytes.subspan(count);
        XV_RETURN_IF_FAILED(Commit(static_cast<DWORD>(count)));
        XV_RETURN_IF(m_window && IsFull(*m_window), Error_BufferFull);
    }
    return S_OK;
}

HRESULT CHTTPContent::Reserve(DWORD count)
{
    if (m_window || count <= m_capacity - m_length)
        return S_OK;
    XV_RETURN_IF(count > kMaxContentLength - m_length, Error_OutOfMemory);
    // Growing by half keeps a body of many small pieces from being copied over and over.
    return Reallocate(std::clamp(m_capacity + m_capacity / 2, m_length + count, kMaxContentLength));
}

HRESULT CHTTPContent::GetRoom(std::span<BYTE>& room)
{
    if (!m_window) {
        XV_FAIL_IF(!m_contentBuffer, Error_Fail, L"%s Error_Fail ContentBuffer is null", L"CHTTPContent::GetRoom");
        room = {m_contentBuffer.get() + m_length, m_capacity - m_length};
        return S_OK;
    }

    XV_RETURN_IF(IsFull(*m_window), Error_BufferFull);
    XV_FAIL_IF(!m_window->pBuffer, Error_Fail, L"%s Error_Fail ContentBuffer->pBuffer is null",
               L"CHTTPContent::GetRoom");
    room = {m_window->pBuffer + m_window->ulUsed, m_window->ulCapacity - m_window->ulUsed};
    return S_OK;
}

HRESULT CHTTPContent::Commit(DWORD count)
{
    HTTP_CONTENT_BUFFER newBytes = {m_contentBuffer.get() + m_length, m_capacity - m_length, count};
    if (m_window)
        m_window->ulUsed += count;
    else
        m_length += count;

    if (!m_callback || m_callback(m_window ? m_window : &newBytes, m_callbackParam))
        return S_OK;
    m_refused = true;
    return Error_Cancelled;
}

void CHTTPContent::Truncate(DWORD length)
{
    m_length = std::min(m_length, length);
}

HRESULT CHTTPContent::Reallocate(DWORD capacity)
{
    const std::unique_ptr<BYTE[]> old = std::move(m_contentBuffer);
    m_contentBuffer.reset(new (std::nothrow) BYTE[capacity]);
    if (!m_contentBuffer) {
        m_capacity = m_length = 0;
        return Error_OutOfMemory;
    }
    m_capacity = capacity;
    Truncate(capacity);
    std::copy_n(old.get(), m_length, m_contentBuffer.get());
    return S_OK;
}

} // namespace XVIOStack

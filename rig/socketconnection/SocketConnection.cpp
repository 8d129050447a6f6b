/*
 * Fits CSocket to the driver's connection interface: sessions are counted over one socket, and its
 * outcomes become HRESULTs.
 */
#include "rig/socketconnection/SocketConnection.h"

#include "iostack/HTTPText.h"
#include "utils/StringUtils.h"

namespace Rig {

using namespace XVIOStack;

namespace {

constexpr DWORD kTimeoutMs = 30000;

} // namespace

CSocketConnection::CSocketConnection() : CIOCommon(kTimeoutMs, kTimeoutMs, kTimeoutMs) {}

IDeviceConnection* CSocketConnection::Clone()
{
    // The clone gets the address only, and starts with a closed socket of its own.
    auto clone = XVUtils::MakeDisposable<CSocketConnection>();
    return SUCCEEDED(clone->Initialize(m_address.c_str())) ? clone.release() : nullptr;
}

HRESULT CSocketConnection::Initialize(const wchar_t* address)
{
    m_address = TextOrEmpty(address);
    return XVUtils::CStringUtils::SplitHostAndPort(m_address, m_host, m_port) ? S_OK : IOError_Fail;
}

HRESULT CSocketConnection::Open(XVUtils::IProgress* /*progress*/)
{
    // Further sessions share the open socket. A failed connect is not counted, so it needs no
    // Close.
    if (!IsOpen() && !m_socket.Connect(m_host, m_port))
        return IOError_DeviceNotFound;
    ++m_lSessionCount;
    return S_OK;
}

HRESULT CSocketConnection::Close()
{
    // A surplus Close leaves the count at zero.
    if (m_lSessionCount > 0 && --m_lSessionCount == 0)
        m_socket.Close();
    return S_OK;
}

HRESULT CSocketConnection::Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* /*progress*/)
{
    // Returns what has arrived, which may be less than bufferSize. The count is 0 in every outcome
    // but Data.
    const auto [outcome, count] = m_socket.Receive({reinterpret_cast<char*>(buffer), bufferSize}, GetReadTimeout());
    *bytesRead = static_cast<DWORD>(count);
    if (outcome == CSocket::Outcome::Silence)
        return IOError_Timeout;
    return outcome == CSocket::Outcome::Data ? S_OK : IOError_Fail;
}

HRESULT CSocketConnection::Write(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten,
                                 XVUtils::IProgress* /*progress*/)
{
    // Reports all or nothing: after a failure the count is 0, even if some bytes have gone out.
    const bool sent = m_socket.Send(AsText(buffer, bufferSize));
    *bytesWritten = sent ? bufferSize : 0;
    return sent ? S_OK : IOError_Fail;
}

} // namespace Rig

#include "iostack/IONetworkProxyCom.h"

#include "iostack/ByteArray.h"
#include "iostack/NavigateRecords.h"
#include "logging/Log.h"
#include "utils/ServerClass.h"
#include "utils/StringUtils.h"
#include "utils/SxSConfig.h"
#include "winapi/KernelApi.h"
#include "winapi/ScopeExit.h"
#include "winapi/WinSockApi.h"

#include <memory>

XV_DEFINE_LOG_MODULE(IONetworkProxyCom);
XV_LOG_SOURCE_FILE(IONetworkProxyCom);

namespace XVIOStack {

using namespace NetworkCommunicatorComLib;
using XVDeviceManager::FunctionType;
using XVUtils::CStringUtils;
using XVWinApi::UniqueBstr;

namespace {

constexpr DWORD kNetworkTimeoutMs = 30000;
constexpr wchar_t kPlainPort[] = L"8080";
constexpr wchar_t kSecurePort[] = L"443";

// The zeroed record of one transfer, with spare bytes behind it.
class CTransferBlock {
public:
    CTransferBlock(DWORD byteCount, DWORD spareBytes) : m_records(2 + spareBytes / sizeof(IO_TRANSFER_INFO))
    {
        Get().blockSize = sizeof(IO_TRANSFER_INFO) + spareBytes;
        Get().byteCount = byteCount;
    }
    CTransferBlock(const CTransferBlock&) = delete;
    CTransferBlock& operator=(const CTransferBlock&) = delete;
    ~CTransferBlock() { ::VariantClear(&Get().data); }

    IO_TRANSFER_INFO& Get() { return m_records.front(); }

private:
    std::vector<IO_TRANSFER_INFO> m_records;
};

// Runs an operation of the interface, which no exception may leave.
template <typename Operation>
HRESULT WithoutThrowing(Operation operation)
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        XV_LOG_ERROR(L"IONetworkProxyCom - out of memory");
        return Error_OutOfMemory;
    }
}

} // namespace

CIONetworkProxyCom* CreateIONetworkProxyCom(bool secure)
{
    try {
        return new CIONetworkProxyCom(secure);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CIONetworkProxyCom::CIONetworkProxyCom(bool secure)
    : CIOCommon(kNetworkTimeoutMs, kNetworkTimeoutMs, kNetworkTimeoutMs), m_secure(secure), m_addressFamily(AF_INET)
{
    XV_LOG_FUNCTION();
}

CIONetworkProxyCom::~CIONetworkProxyCom()
{
    XV_LOG_FUNCTION();
    Cleanup();
    ShutdownSocketServer();
}

HRESULT CIONetworkProxyCom::GetCommunicator(const wchar_t* operation, XVWinApi::ComPtr<ICommunicator>& communicator)
{
    const HRESULT hr = m_communicator.Get(communicator);
    XV_FAIL_IF(FAILED(hr), IOError_Fail,
               L"IONetworkProxyCom - %s failed to get the communication interface, HR = 0x%08X", operation, hr);
    return S_OK;
}

template <typename Call>
HRESULT CIONetworkProxyCom::Forward(const wchar_t* operation, Call call)
{
    XVWinApi::ComPtr<ICommunicator> communicator;
    XV_RETURN_IF_FAILED(GetCommunicator(operation, communicator));
    const HRESULT hr = communicator ? call(*communicator) : E_POINTER;
    XV_FAIL_IF(FAILED(hr), IOError_Fail, L"IONetworkProxyCom - %s exception, Error = 0x%08X", operation, hr);
    return hr;
}

IDeviceConnection* CIONetworkProxyCom::Clone()
{
    return Clone(m_secure);
}

IDeviceConnection* CIONetworkProxyCom::Clone(bool secure)
{
    XV_LOG_FUNCTION();
    XVUtils::DisposablePtr<CIONetworkProxyCom> clone(CreateIONetworkProxyCom(secure));
    if (!clone)
        return nullptr;
    const HRESULT hr =
        m_device ? clone->Initialize(m_device, m_functionTypes) : clone->Initialize(HostAndPort().c_str());
    return SUCCEEDED(hr) ? clone.release() : nullptr;
}

std::wstring CIONetworkProxyCom::HostAndPort() const
{
    return (m_addressFamily == AF_INET6 ? L'[' + m_host + L']' : m_host) + L':' + m_port;
}

HRESULT CIONetworkProxyCom::Initialize(const wchar_t* address)
{
    XV_LOG_FUNCTION();
    XV_RETURN(Initialize(address, true));
}

HRESULT CIONetworkProxyCom::Initialize(const wchar_t* address, bool deviceConnection)
{
    XV_LOG_FUNCTION();
    m_device = nullptr;
    m_deviceConnection = deviceConnection;
    XV_RETURN(WithoutThrowing([&] { return Init(address); }));
}

HRESULT CIONetworkProxyCom::Initialize(XVDeviceManager::IDevice* device, const std::vector<FunctionType>& functionTypes)
{
    XV_LOG_FUNCTION();
    XV_RETURN(Initialize(device, functionTypes, true));
}

HRESULT CIONetworkProxyCom::Initialize(XVDeviceManager::IDevice* device, const std::vector<FunctionType>& functionTypes,
                                       bool deviceConnection)
{
    XV_LOG_FUNCTION();
    XV_RETURN(WithoutThrowing([&] { return InitializeOrThrow(device, functionTypes, deviceConnection); }));
}

HRESULT CIONetworkProxyCom::InitializeOrThrow(XVDeviceManager::IDevice* device,
                                              const std::vector<FunctionType>& functionTypes, bool deviceConnection)
{
    m_deviceConnection = deviceConnection;
    XVDeviceManager::INetworkDevice* networkDevice = nullptr;
    XV_RETURN_IF(!device || FAILED(device->QueryNetworkDevice(&networkDevice)), IOError_Fail);

    m_deviceId = XVUtils::ToWide(device->GetSerialNumber());
    XV_RETURN_IF(m_deviceId.empty(), IOError_Fail);
    m_functionTypes = OfferedFunctions(*device, functionTypes);
    XV_RETURN_IF(m_functionTypes.empty(), IOError_Fail);

    m_device = networkDevice;
    XV_RETURN_IF(StartSocketServer(), S_OK);
    XV_LOG_DEBUG(L"Could not start socket server");
    XV_RETURN(IOError_Fail);
}

HRESULT CIONetworkProxyCom::Init(const wchar_t* address)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!address || !CStringUtils::SplitHostAndPort(address, m_host, m_port), IOError_Fail);
    m_serviceAddress = address;
    if (m_port.empty())
        m_port = m_secure ? kSecurePort : kPlainPort;
    m_addressFamily = CStringUtils::IsIPv6Address(m_host) ? AF_INET6 : AF_INET;

    XV_RETURN_IF(StartSocketServer(), S_OK);
    XV_LOG_DEBUG(L"Coud not start socket server");
    XV_RETURN(IOError_Fail);
}

void CIONetworkProxyCom::Cleanup()
{
    XV_LOG_FUNCTION();
}

bool CIONetworkProxyCom::StartSocketServer()
{
    XV_LOG_FUNCTION();
    if (m_socketServerStarted)
        return true;

    if (SUCCEEDED(CreateCommunicator())) {
        m_socketServerStarted = InitializeSocketServer();
        if (!m_socketServerStarted)
            XV_LOG_ERROR(L"IONetworkProxyCom - Failed to initialize socket server");
    }
    XV_LOG_INFO(0, L"IONetworkProxyCom - StartSocketServer returning %s", m_socketServerStarted ? L"TRUE" : L"FALSE");
    return m_socketServerStarted;
}

HRESULT CIONetworkProxyCom::CreateCommunicator()
{
    CLSID classId{};
    const std::wstring& className = XVUtils::CSxSConfig::GetCommunicationObj();
    XV_FAIL_IF_FAILED(XVUtils::FindServerClass(className, CLSID_NetworkCommunicator, classId),
                      L"IONetworkProxyCom - Unknown communicator class, HR = 0x%08X", xvResult);

    XVWinApi::ComPtr<IUnknown> object;
    XVWinApi::ComPtr<ICommunicator> communicator;
    HRESULT hr = ::CoCreateInstance(classId, nullptr, CLSCTX_ALL, __uuidof(IUnknown), object.put_void());
    if (SUCCEEDED(hr))
        hr = ::OleRun(object.get());
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(__uuidof(ICommunicator), communicator.put_void());
    // The caller reports it as the failed allocation that it is.
    if (hr == E_OUTOFMEMORY)
        throw std::bad_alloc();
    XV_FAIL_IF_FAILED(hr, L"IONetworkProxyCom - Failed to create the communicator, HR = 0x%08X", hr);

    XV_FAIL_IF_FAILED(m_communicator.Register(communicator.get()),
                      L"IONetworkProxyCom - Failed to register the communicator, HR = 0x%08X", xvResult);
    return S_OK;
}

bool CIONetworkProxyCom::InitializeSocketServer()
{
    XV_LOG_FUNCTION();
    SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    m_manualResetEvent.reset(XVWinApi::g_pKernelApi->CreateEvent(&inheritable, TRUE, FALSE, nullptr));
    if (m_manualResetEvent)
        m_autoResetEvent.reset(XVWinApi::g_pKernelApi->CreateEvent(&inheritable, FALSE, FALSE, nullptr));
    if (!m_manualResetEvent || !m_autoResetEvent) {
        XV_LOG_WARNING(L"Failed to create event. Error: %d", ::GetLastError());
        return false;
    }

    const UniqueBstr host = XVWinApi::MakeBstr(m_host);
    const UniqueBstr port = XVWinApi::MakeBstr(m_port);
    const UniqueBstr deviceId = XVWinApi::MakeBstr(m_deviceId);
    SOCKET_SERVER_INFO info{};
    info.processId = ::GetCurrentProcessId();
    info.autoResetEvent = m_autoResetEvent.get();
    info.manualResetEvent = m_manualResetEvent.get();
    std::ranges::fill(info.functionTypes, kUnusedFunctionType);
    std::copy_n(m_functionTypes.begin(), std::min(m_functionTypes.size(), kMaxFunctionTypes), info.functionTypes);
    info.host = host.get();
    info.port = port.get();
    info.deviceId = deviceId.get();
    info.deviceConnection = ToVariantBool(m_deviceConnection);
    info.secure = ToVariantBool(m_secure);

    XVWinApi::ComPtr<ICommunicator> communicator;
    if (FAILED(GetCommunicator(L"InitializeSocketServer", communicator)))
        return false;
    const HRESULT hr = communicator ? communicator->InitializeSocketServer(info) : E_POINTER;
    if (FAILED(hr))
        XV_LOG_ERROR(L"IONetworkProxyCom - InitializeSocketServer exception, error = 0x%08X", hr);
    return SUCCEEDED(hr);
}

void CIONetworkProxyCom::ShutdownSocketServer()
{
    XV_LOG_FUNCTION();
    m_manualResetEvent.reset();
    m_autoResetEvent.reset();
    m_communicator.Revoke();
}

HRESULT CIONetworkProxyCom::Open(XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN(WithoutThrowing([&] { return OpenOrThrow(progress); }));
}

HRESULT CIONetworkProxyCom::OpenOrThrow(XVUtils::IProgress* progress)
{
    UniqueBstr serviceAddress;
    UniqueBstr host;
    UniqueBstr port;
    DWORD error = 0;
    CIOProgressWrapper wrapper(progress);
    XV_RETURN_IF_FAILED(Forward(L"Open", [&](ICommunicator& communicator) {
        return communicator.Open(GetOpenTimeout(), serviceAddress.put(), host.put(), port.put(), &error, &wrapper);
    }));

    const std::scoped_lock lock(m_openLock);
    m_serviceAddress = XVWinApi::FromBstr(serviceAddress.get());
    m_host = XVWinApi::FromBstr(host.get());
    m_port = XVWinApi::FromBstr(port.get());
    return S_OK;
}

HRESULT CIONetworkProxyCom::Close()
{
    XV_LOG_FUNCTION();
    DWORD error = 0;
    XV_RETURN_IF_FAILED(Forward(L"Close", [&](ICommunicator& communicator) { return communicator.Close(&error); }));
    return S_OK;
}

bool CIONetworkProxyCom::IsOpen()
{
    XV_LOG_FUNCTION();
    return Forward(L"IsOpen", [](ICommunicator& communicator) { return communicator.IsOpen(); }) == S_OK;
}

bool CIONetworkProxyCom::IsHTTPCapable()
{
    XV_LOG_FUNCTION();
    return Forward(L"IsHTTPCapable", [](ICommunicator& communicator) { return communicator.IsHTTPCapable(); }) == S_OK;
}

HRESULT CIONetworkProxyCom::Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN(WithoutThrowing([&] { return ReadOrThrow(buffer, bufferSize, bytesRead, progress); }));
}

HRESULT CIONetworkProxyCom::ReadOrThrow(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress)
{
    const std::scoped_lock lock(m_transferLock);
    XV_RETURN_IF(!buffer || bufferSize == 0 || !bytesRead, IOError_Fail);
    *bytesRead = 0;

    CTransferBlock block(bufferSize, bufferSize);
    IO_TRANSFER_INFO& transfer = block.Get();
    transfer.readTimeout = GetReadTimeout();
    transfer.readWaitInterval = GetReadWaitInterval();
    DWORD error = 0;
    CIOProgressWrapper wrapper(progress);
    XV_RETURN_IF_FAILED(
        Forward(L"Read", [&](ICommunicator& communicator) { return communicator.Read(&transfer, &error, &wrapper); }));

    const auto bytes = GetByteArray(transfer.data);
    XV_FAIL_IF(!bytes, IOError_Fail, L"IONetworkProxyCom - Read failed to copy data");
    *bytesRead = std::min({transfer.bytesRead, bufferSize, static_cast<DWORD>(bytes->size())});
    std::ranges::copy(bytes->first(*bytesRead), buffer);
    XV_LOG_TRAFFIC(m_readTrace, buffer, *bytesRead);
    return S_OK;
}

HRESULT CIONetworkProxyCom::Write(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten,
                                  XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN(WithoutThrowing([&] { return WriteOrThrow(buffer, bufferSize, bytesWritten, progress); }));
}

HRESULT CIONetworkProxyCom::WriteOrThrow(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten,
                                         XVUtils::IProgress* progress)
{
    const std::scoped_lock lock(m_transferLock);
    XV_RETURN_IF(!buffer || bufferSize == 0 || !bytesWritten, IOError_Fail);
    *bytesWritten = 0;

    CTransferBlock block(bufferSize, 0);
    IO_TRANSFER_INFO& transfer = block.Get();
    transfer.writeTimeout = GetWriteTimeout();
    transfer.writeWaitInterval = GetWriteWaitInterval();
    SetByteArray(transfer.data, {buffer, bufferSize});
    DWORD error = 0;
    CIOProgressWrapper wrapper(progress);
    XV_RETURN_IF_FAILED(Forward(
        L"Write", [&](ICommunicator& communicator) { return communicator.Write(&transfer, &error, &wrapper); }));

    *bytesWritten = std::min(transfer.bytesWritten, bufferSize);
    XV_LOG_TRAFFIC(m_writeTrace, buffer, *bytesWritten);
    return S_OK;
}

HRESULT CIONetworkProxyCom::Navigate(IHTTPNavigateParams* params, CHTTPClient* client, XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN(WithoutThrowing([&] { return NavigateOrThrow(params, client, progress); }));
}

HRESULT CIONetworkProxyCom::NavigateOrThrow(IHTTPNavigateParams* params, CHTTPClient* client,
                                            XVUtils::IProgress* progress)
{
    CNavigateRequestRecord request;
    CNavigateClientRecord clientInfo;
    if (params)
        request.Fill(*params, client != nullptr);
    if (client)
        clientInfo.Fill(*client);
    const XVWinApi::ScopeExit passOnRefusal([&] {
        if (client && request.WasContentRefused())
            client->SetContentRefused();
    });
    // The body is judged by the answer's status and header before the first of it is handed on: by those that the
    // communicator has put into the client's record by then, or else by those that the reports of its reads have
    // shown. A call that fails leaves the client without an answer, as it began.
    bool handedAhead = false;
    bool handedBack = false;
    if (client) {
        request.WatchForHeader(
            [&] { return handedAhead = clientInfo.HandHeaderAhead(*client) || request.HandHeaderSeen(*client); });
    }
    const XVWinApi::ScopeExit endWatch([&] {
        request.WatchForHeader(nullptr);
        if (handedAhead && !handedBack)
            client->SetHeaderAhead({}, 0);
    });

    CIOProgressWrapper wrapper(progress);
    const HRESULT hr = Forward(L"Navigate", [&](ICommunicator& communicator) {
        return communicator.Navigate(&request.Get(), &clientInfo.Get(), &wrapper);
    });
    XV_FAIL_IF(request.DidContentOverflow(), IOError_Fail,
               L"IONetworkProxyCom - Navigate: the device sends without end");
    XV_RETURN_IF(hr != S_OK, IOError_Fail);

    if (params)
        request.HandBack(*params);
    handedBack = true;
    if (client)
        XV_RETURN_IF_FAILED(clientInfo.HandBack(*client));
    XV_RETURN(request.Get().result);
}

const wchar_t* CIONetworkProxyCom::GetAddress()
{
    XV_LOG_FUNCTION();
    return LastingText(m_host);
}

const wchar_t* CIONetworkProxyCom::GetPort()
{
    XV_LOG_FUNCTION();
    return LastingText(m_port);
}

const wchar_t* CIONetworkProxyCom::GetServiceAddress()
{
    XV_LOG_FUNCTION();
    return LastingText(m_serviceAddress);
}

} // namespace XVIOStack

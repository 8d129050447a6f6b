#pragma once

#include "iostack/IHTTPNavigateParams.h"

#include <oleauto.h>

#include <cstddef>

// The contract with the network communicator, the outside COM server that carries all traffic of a network device.
// Bytes cross as a one-dimensional array of VT_I1 in a VARIANT. The BSTRs and VARIANTs of a record are freed by the
// caller; a communicator that replaces one frees the old value.
namespace NetworkCommunicatorComLib {

// The class that is created when the product configuration names none.
inline constexpr CLSID CLSID_NetworkCommunicator = {
    0x6F1B52C4, 0x93AD, 0x4E27, {0xB0, 0x5C, 0x2E, 0x81, 0xD7, 0x46, 0x3A, 0x90}};

inline constexpr size_t kMaxFunctionTypes = 15;
inline constexpr DWORD kUnusedFunctionType = 0xFFFFFFFF;

constexpr VARIANT_BOOL ToVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

struct SOCKET_SERVER_INFO {
    DWORD processId;
    DWORD reserved1;
    HANDLE autoResetEvent;
    HANDLE manualResetEvent;
    VARIANT_BOOL alwaysFalse;
    BYTE reserved2[6];
    DWORD functionTypes[kMaxFunctionTypes];
    // Host and port are empty for an installed device, which the communicator finds by its id.
    BSTR host;
    BSTR port;
    BYTE reserved3[12];
    BSTR deviceId;
    VARIANT_BOOL deviceConnection;
    VARIANT_BOOL secure;
};

struct IO_TRANSFER_INFO {
    // For a read, the record is followed by `byteCount` spare bytes, which count here.
    DWORD blockSize;
    BYTE reserved1[24];
    DWORD readTimeout;
    DWORD writeTimeout;
    DWORD readWaitInterval;
    DWORD writeWaitInterval;
    DWORD bytesRead;
    DWORD bytesWritten;
    DWORD reserved2;
    DWORD byteCount;
    DWORD reserved3;
    VARIANT data;
};

// Each of the three callbacks answers S_OK to go on and S_FALSE to stop.
struct IProgressWrapper : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Progress(double percent, DWORD message) = 0;
};

struct INavigateStatusCallback : IUnknown {
    // Each character of the text is one byte that was sent or read.
    virtual HRESULT STDMETHODCALLTYPE OnStatus(BSTR* text, DWORD count, ULONG_PTR param) = 0;
};

struct INavigateContentCallback : IUnknown {
    // On return the window is where the next bytes go.
    virtual HRESULT STDMETHODCALLTYPE OnContent(XVIOStack::HTTP_CONTENT_BUFFER* window, ULONG_PTR param) = 0;
};

struct NAVIGATE_REQUEST {
    BSTR uri;
    BSTR userName;
    BSTR password;
    DWORD method;
    BSTR extraHeaders;
    BSTR dataType;
    DWORD dataLength;
    VARIANT_BOOL suppressContentLength;
    VARIANT body;
    DWORD flags;
    XVIOStack::HTTP_CONTENT_BUFFER* contentBuffer;
    DWORD authScheme;
    VARIANT_BOOL triedAuthenticating;
    BSTR realm;
    BSTR opaque;
    BSTR nonce;
    BSTR clientNonce;
    DWORD nonceCount;
    BSTR nonceCountText;
    ULONG_PTR sendStatusParam;
    ULONG_PTR readStatusParam;
    ULONG_PTR readContentParam;
    INavigateStatusCallback* sendStatusCallback;
    INavigateStatusCallback* readStatusCallback;
    INavigateContentCallback* readContentCallback;
    // Set by the communicator: S_OK when a complete response came.
    HRESULT result;
    DWORD reserved;
};

struct NAVIGATE_CLIENT_INFO {
    BSTR root;
    BSTR requestText;
    BSTR userName;
    BSTR password;
    DWORD statusCode;
    BSTR statusText;
    // One character for each byte of the response header.
    BSTR headerText;
    DWORD reserved;
    VARIANT content;
    DWORD contentCapacity;
    DWORD contentLength;
};

struct INetworkCommunicator : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE InitializeSocketServer(SOCKET_SERVER_INFO info) = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(DWORD timeoutMs, BSTR* serviceAddress, BSTR* host, BSTR* port, DWORD* error,
                                           IProgressWrapper* progress) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close(DWORD* error) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Read(IO_TRANSFER_INFO* transfer, DWORD* error, IProgressWrapper* progress) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(IO_TRANSFER_INFO* transfer, DWORD* error, IProgressWrapper* progress) = 0;
    // Only S_OK means yes.
    virtual HRESULT STDMETHODCALLTYPE IsOpen() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsHTTPCapable() = 0;
    // The records are valid after S_OK only. The status and the header that the communicator has put into the client
    // record by a hand-over of content are taken, on that call's thread, for those of the answer whose body comes.
    virtual HRESULT STDMETHODCALLTYPE Navigate(NAVIGATE_REQUEST* request, NAVIGATE_CLIENT_INFO* client,
                                               IProgressWrapper* progress) = 0;
};

#ifndef _WIN64
static_assert(sizeof(SOCKET_SERVER_INFO) == 112 && offsetof(SOCKET_SERVER_INFO, autoResetEvent) == 8 &&
              offsetof(SOCKET_SERVER_INFO, functionTypes) == 24 && offsetof(SOCKET_SERVER_INFO, host) == 84 &&
              offsetof(SOCKET_SERVER_INFO, deviceId) == 104 && offsetof(SOCKET_SERVER_INFO, secure) == 110);
static_assert(sizeof(IO_TRANSFER_INFO) == 80 && offsetof(IO_TRANSFER_INFO, readTimeout) == 28 &&
              offsetof(IO_TRANSFER_INFO, bytesRead) == 44 && offsetof(IO_TRANSFER_INFO, byteCount) == 56 &&
              offsetof(IO_TRANSFER_INFO, data) == 64);
static_assert(sizeof(NAVIGATE_REQUEST) == 120 && offsetof(NAVIGATE_REQUEST, body) == 32 &&
              offsetof(NAVIGATE_REQUEST, contentBuffer) == 52 && offsetof(NAVIGATE_REQUEST, realm) == 64 &&
              offsetof(NAVIGATE_REQUEST, sendStatusParam) == 88 && offsetof(NAVIGATE_REQUEST, result) == 112);
static_assert(sizeof(NAVIGATE_CLIENT_INFO) == 56 && offsetof(NAVIGATE_CLIENT_INFO, headerText) == 24 &&
              offsetof(NAVIGATE_CLIENT_INFO, content) == 32 && offsetof(NAVIGATE_CLIENT_INFO, contentLength) == 52);
#endif

} // namespace NetworkCommunicatorComLib

// clang-format off
__CRT_UUID_DECL(NetworkCommunicatorComLib::INetworkCommunicator,
                0x6F1B52C5, 0x93AD, 0x4E27, 0xB0, 0x5C, 0x2E, 0x81, 0xD7, 0x46, 0x3A, 0x90)
__CRT_UUID_DECL(NetworkCommunicatorComLib::IProgressWrapper,
                0x6F1B52C6, 0x93AD, 0x4E27, 0xB0, 0x5C, 0x2E, 0x81, 0xD7, 0x46, 0x3A, 0x90)
__CRT_UUID_DECL(NetworkCommunicatorComLib::INavigateStatusCallback,
                0x6F1B52C7, 0x93AD, 0x4E27, 0xB0, 0x5C, 0x2E, 0x81, 0xD7, 0x46, 0x3A, 0x90)
__CRT_UUID_DECL(NetworkCommunicatorComLib::INavigateContentCallback,
                0x6F1B52C8, 0x93AD, 0x4E27, 0xB0, 0x5C, 0x2E, 0x81, 0xD7, 0x46, 0x3A, 0x90)
// clang-format on

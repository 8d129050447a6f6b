// The order of the transport's interfaces, which the device model and the driver call by slot across libraries built
// apart. Each slot is called by its number against an object that records which operation ran.

#include "iostack/IDeviceConnection.h"
#include "iostack/IHTTPNavigateParams.h"
#include "iostack/IStubOptions.h"
#include "tests/support/SlotCalls.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace TestSupport;
using namespace XVIOStack;

namespace {

// IDisposable is the first base of the connection, and its entries come first in the table.
constexpr std::size_t kDisposableEntries = 6;
// A virtual destructor takes two entries: the one that destroys and the one that also frees.
constexpr std::size_t kDestructorEntries = 2;

class CRecordedConnection final : public IDeviceConnection, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    IDeviceConnection* Clone() override
    {
        Ran("Clone");
        return {};
    }
    HRESULT Initialize(const wchar_t*, bool) override
    {
        Ran("Initialize by address, for the device or not");
        return {};
    }
    HRESULT Initialize(XVDeviceManager::IDevice*, const std::vector<XVDeviceManager::FunctionType>&) override
    {
        Ran("Initialize by device record");
        return {};
    }
    HRESULT Initialize(const wchar_t*) override
    {
        Ran("Initialize by address");
        return {};
    }
    bool IsHTTPCapable() override
    {
        Ran("IsHTTPCapable");
        return {};
    }
    HRESULT Navigate(IHTTPNavigateParams*, CHTTPClient*, XVUtils::IProgress*) override
    {
        Ran("Navigate");
        return {};
    }
    HRESULT Open(XVUtils::IProgress*) override
    {
        Ran("Open");
        return {};
    }
    bool IsOpen() override
    {
        Ran("IsOpen");
        return {};
    }
    HRESULT Close() override
    {
        Ran("Close");
        return {};
    }
    void LockRead() override { Ran("LockRead"); }
    void UnlockRead() override { Ran("UnlockRead"); }
    void LockWrite() override { Ran("LockWrite"); }
    void UnlockWrite() override { Ran("UnlockWrite"); }
    HRESULT Read(BYTE*, DWORD, DWORD*, XVUtils::IProgress*) override
    {
        Ran("Read");
        return {};
    }
    HRESULT Write(const BYTE*, DWORD, DWORD*, XVUtils::IProgress*) override
    {
        Ran("Write");
        return {};
    }
    bool IsLocalConnection() override
    {
        Ran("IsLocalConnection");
        return {};
    }
    const wchar_t* GetAddress() override
    {
        Ran("GetAddress");
        return {};
    }
    const wchar_t* GetPort() override
    {
        Ran("GetPort");
        return {};
    }
    const wchar_t* GetServiceAddress() override
    {
        Ran("GetServiceAddress");
        return {};
    }
    DWORD GetOpenTimeout() override
    {
        Ran("GetOpenTimeout");
        return {};
    }
    void SetOpenTimeout(DWORD) override { Ran("SetOpenTimeout"); }
    DWORD GetReadTimeout() override
    {
        Ran("GetReadTimeout");
        return {};
    }
    void SetReadTimeout(DWORD) override { Ran("SetReadTimeout"); }
    DWORD GetWriteTimeout() override
    {
        Ran("GetWriteTimeout");
        return {};
    }
    void SetWriteTimeout(DWORD) override { Ran("SetWriteTimeout"); }
    DWORD GetReadWaitInterval() override
    {
        Ran("GetReadWaitInterval");
        return {};
    }
    void SetReadWaitInterval(DWORD) override { Ran("SetReadWaitInterval"); }
    DWORD GetWriteWaitInterval() override
    {
        Ran("GetWriteWaitInterval");
        return {};
    }
    void SetWriteWaitInterval(DWORD) override { Ran("SetWriteWaitInterval"); }
    bool LockReadUnlessStalled() override
    {
        Ran("LockReadUnlessStalled");
        return {};
    }
    void SetReaderStalled(bool) override { Ran("SetReaderStalled"); }
    void MarkBroken() override { Ran("MarkBroken"); }

private:
    RequestHeaders m_headers;
};

class CRecordedNavigateParams final : public IHTTPNavigateParams, public COperationRecorder {
public:
    const wchar_t* GetURI() override
    {
        Ran("GetURI");
        return {};
    }
    void SetURI(const wchar_t*) override { Ran("SetURI"); }
    const wchar_t* GetUserName() override
    {
        Ran("GetUserName");
        return {};
    }
    void SetUserName(const wchar_t*) override { Ran("SetUserName"); }
    const wchar_t* GetPassword() override
    {
        Ran("GetPassword");
        return {};
    }
    void SetPassword(const wchar_t*) override { Ran("SetPassword"); }
    HTTPMethod GetHTTPRequestMethod() override
    {
        Ran("GetHTTPRequestMethod");
        return {};
    }
    void SetHTTPRequestMethod(HTTPMethod) override { Ran("SetHTTPRequestMethod"); }
    const wchar_t* GetExtraHeaders() override
    {
        Ran("GetExtraHeaders");
        return {};
    }
    void SetExtraHeaders(const RequestHeaders&) override { Ran("SetExtraHeaders, map"); }
    void SetExtraHeaders(const wchar_t*) override { Ran("SetExtraHeaders, text"); }
    const wchar_t* GetExtraHeader(const std::wstring&) override
    {
        Ran("GetExtraHeader");
        return {};
    }
    void AddExtraHeader(const std::wstring&, const std::wstring&) override { Ran("AddExtraHeader"); }
    const wchar_t* GetDataType() override
    {
        Ran("GetDataType");
        return {};
    }
    void SetDataType(const wchar_t*) override { Ran("SetDataType"); }
    DWORD GetDataLength(bool*) override
    {
        Ran("GetDataLength");
        return {};
    }
    void SetDataLength(DWORD, bool) override { Ran("SetDataLength"); }
    bool GetSuppressContentLength() override
    {
        Ran("GetSuppressContentLength");
        return {};
    }
    void SetSuppressContentLength(bool) override { Ran("SetSuppressContentLength"); }
    const BYTE* GetData() override
    {
        Ran("GetData");
        return {};
    }
    void SetData(const BYTE*) override { Ran("SetData"); }
    DWORD GetFlags() override
    {
        Ran("GetFlags");
        return {};
    }
    void SetFlags(DWORD) override { Ran("SetFlags"); }
    HTTP_CONTENT_BUFFER* GetContentBuffer() override
    {
        Ran("GetContentBuffer");
        return {};
    }
    void SetContentBuffer(HTTP_CONTENT_BUFFER*) override { Ran("SetContentBuffer"); }
    void* GetSendStatusParam() override
    {
        Ran("GetSendStatusParam");
        return {};
    }
    void SetSendStatusParam(void*) override { Ran("SetSendStatusParam"); }
    void* GetReadStatusParam() override
    {
        Ran("GetReadStatusParam");
        return {};
    }
    void SetReadStatusParam(void*) override { Ran("SetReadStatusParam"); }
    void* GetReadContentParam() override
    {
        Ran("GetReadContentParam");
        return {};
    }
    void SetReadContentParam(void*) override { Ran("SetReadContentParam"); }
    HTTPStatusCallback GetSendStatusCallback() override
    {
        Ran("GetSendStatusCallback");
        return {};
    }
    void SetSendStatusCallback(HTTPStatusCallback) override { Ran("SetSendStatusCallback"); }
    HTTPStatusCallback GetReadStatusCallback() override
    {
        Ran("GetReadStatusCallback");
        return {};
    }
    void SetReadStatusCallback(HTTPStatusCallback) override { Ran("SetReadStatusCallback"); }
    HTTPContentCallback GetReadContentCallback() override
    {
        Ran("GetReadContentCallback");
        return {};
    }
    void SetReadContentCallback(HTTPContentCallback) override { Ran("SetReadContentCallback"); }
    HTTPAuthScheme GetAuthScheme() override
    {
        Ran("GetAuthScheme");
        return {};
    }
    void SetAuthScheme(HTTPAuthScheme) override { Ran("SetAuthScheme"); }
    bool TriedAuthenticating() override
    {
        Ran("TriedAuthenticating");
        return {};
    }
    void SetTriedAuthenticating(bool) override { Ran("SetTriedAuthenticating"); }
    const wchar_t* GetRealm() override
    {
        Ran("GetRealm");
        return {};
    }
    void SetRealm(const wchar_t*) override { Ran("SetRealm"); }
    const wchar_t* GetOpaque() override
    {
        Ran("GetOpaque");
        return {};
    }
    void SetOpaque(const wchar_t*) override { Ran("SetOpaque"); }
    const wchar_t* GetNonce() override
    {
        Ran("GetNonce");
        return {};
    }
    void SetNonce(const wchar_t*) override { Ran("SetNonce"); }
    const wchar_t* GetCNonce() override
    {
        Ran("GetCNonce");
        return {};
    }
    void SetCNonce(const wchar_t*) override { Ran("SetCNonce"); }
    const wchar_t* IncrNonceCount() override
    {
        Ran("IncrNonceCount");
        return {};
    }
    void ResetNonceCount() override { Ran("ResetNonceCount"); }
    LONG GetNonceCount() override
    {
        Ran("GetNonceCount");
        return {};
    }
    void SetNonceCount(LONG) override { Ran("SetNonceCount"); }
    const wchar_t* GetNonceCountText() override
    {
        Ran("GetNonceCountText");
        return {};
    }
    void SetNonceCountText(const wchar_t*) override { Ran("SetNonceCountText"); }
    bool GetHTTPMethodText(std::wstring&) override
    {
        Ran("GetHTTPMethodText");
        return {};
    }
    const RequestHeaders& GetExtraHeaderMap() override
    {
        Ran("GetExtraHeaderMap");
        return m_headers;
    }

private:
    RequestHeaders m_headers;
};

class CRecordedStubOptions final : public XVTest::IStubOptions, public COperationRecorder {
public:
    XV_RECORD_DISPOSABLE
    XV_RECORD(XVTest::StubOptionRecord*, GetOptions)
    void SetAddress(const wchar_t*) override { Ran("SetAddress"); }
    void ForceOpenFail(bool) override { Ran("ForceOpenFail"); }
    void ForceCloseFail(bool) override { Ran("ForceCloseFail"); }
    void ForceReadFail(bool) override { Ran("ForceReadFail"); }
    void ForceWriteFail(bool) override { Ran("ForceWriteFail"); }
    void SetIsOpenResult(bool) override { Ran("SetIsOpenResult"); }
    void AddSegmentSize(DWORD) override { Ran("AddSegmentSize"); }
    void ForceRandomSegmentedResponse(bool) override { Ran("ForceRandomSegmentedResponse"); }
    void SetFileIncludesHeader(bool) override { Ran("SetFileIncludesHeader"); }
    void ResetTestVars() override { Ran("ResetTestVars"); }
    XV_RECORD(const char*, GetRequest)
    XV_RECORD(const char*, GetContent)
    XV_RECORD(const BYTE*, GetResponse)
    XV_RECORD(DWORD, GetResponseLen)
    XV_RECORD(DWORD, GetState)
    XV_RECORD(bool, SetResponseFilePath, const wchar_t*)
    XV_RECORD(const wchar_t*, GetResponseFilePath)
    void SetUriToFileMapEntry(DWORD, const wchar_t*, const wchar_t*) override { Ran("SetUriToFileMapEntry"); }
};

template <typename Interface, typename Method>
SlotOperation<Interface> Op(const char* name, Method method)
{
    return Operation<Interface>(name, method);
}

} // namespace

// Behind IDisposable's entries the destructor comes first.
TEST(SlotOrder, OfIDeviceConnection)
{
    using I = IDeviceConnection;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedConnection connection;
    ExpectSlotOrder<I>(
        connection, connection, kDisposableEntries + kDestructorEntries,
        {
            Op<I>("Clone", &I::Clone),
            Op<I>("Initialize by address, for the device or not",
                  static_cast<HRESULT (I::*)(const wchar_t*, bool)>(&I::Initialize)),
            Op<I>("Initialize by device record",
                  static_cast<HRESULT (I::*)(XVDeviceManager::IDevice*,
                                             const std::vector<XVDeviceManager::FunctionType>&)>(&I::Initialize)),
            Op<I>("Initialize by address", static_cast<HRESULT (I::*)(const wchar_t*)>(&I::Initialize)),
            Op<I>("IsHTTPCapable", &I::IsHTTPCapable),
            Op<I>("Navigate", &I::Navigate),
            Op<I>("Open", &I::Open),
            Op<I>("IsOpen", &I::IsOpen),
            Op<I>("Close", &I::Close),
            Op<I>("LockRead", &I::LockRead),
            Op<I>("UnlockRead", &I::UnlockRead),
            Op<I>("LockWrite", &I::LockWrite),
            Op<I>("UnlockWrite", &I::UnlockWrite),
            Op<I>("Read", &I::Read),
            Op<I>("Write", &I::Write),
            Op<I>("IsLocalConnection", &I::IsLocalConnection),
            Op<I>("GetAddress", &I::GetAddress),
            Op<I>("GetPort", &I::GetPort),
            Op<I>("GetServiceAddress", &I::GetServiceAddress),
            Op<I>("GetOpenTimeout", &I::GetOpenTimeout),
            Op<I>("SetOpenTimeout", &I::SetOpenTimeout),
            Op<I>("GetReadTimeout", &I::GetReadTimeout),
            Op<I>("SetReadTimeout", &I::SetReadTimeout),
            Op<I>("GetWriteTimeout", &I::GetWriteTimeout),
            Op<I>("SetWriteTimeout", &I::SetWriteTimeout),
            Op<I>("GetReadWaitInterval", &I::GetReadWaitInterval),
            Op<I>("SetReadWaitInterval", &I::SetReadWaitInterval),
            Op<I>("GetWriteWaitInterval", &I::GetWriteWaitInterval),
            Op<I>("SetWriteWaitInterval", &I::SetWriteWaitInterval),
            // Behind the slots that callers are built against.
            Op<I>("LockReadUnlessStalled", &I::LockReadUnlessStalled),
            Op<I>("SetReaderStalled", &I::SetReaderStalled),
            Op<I>("MarkBroken", &I::MarkBroken),
        },
        2);
}

// The parameters are never deleted through the interface, which has no virtual destructor.
TEST(SlotOrder, OfIHTTPNavigateParams)
{
    using I = IHTTPNavigateParams;
    static_assert(!std::has_virtual_destructor_v<I>);
    CRecordedNavigateParams params;
    ExpectSlotOrder<I>(
        params, params, 0,
        {
            Op<I>("GetURI", &I::GetURI),
            Op<I>("SetURI", &I::SetURI),
            Op<I>("GetUserName", &I::GetUserName),
            Op<I>("SetUserName", &I::SetUserName),
            Op<I>("GetPassword", &I::GetPassword),
            Op<I>("SetPassword", &I::SetPassword),
            Op<I>("GetHTTPRequestMethod", &I::GetHTTPRequestMethod),
            Op<I>("SetHTTPRequestMethod", &I::SetHTTPRequestMethod),
            Op<I>("GetExtraHeaders", &I::GetExtraHeaders),
            Op<I>("SetExtraHeaders, map", static_cast<void (I::*)(const RequestHeaders&)>(&I::SetExtraHeaders)),
            Op<I>("SetExtraHeaders, text", static_cast<void (I::*)(const wchar_t*)>(&I::SetExtraHeaders)),
            Op<I>("GetExtraHeader", &I::GetExtraHeader),
            Op<I>("AddExtraHeader", &I::AddExtraHeader),
            Op<I>("GetDataType", &I::GetDataType),
            Op<I>("SetDataType", &I::SetDataType),
            Op<I>("GetDataLength", &I::GetDataLength),
            Op<I>("SetDataLength", &I::SetDataLength),
            Op<I>("GetSuppressContentLength", &I::GetSuppressContentLength),
            Op<I>("SetSuppressContentLength", &I::SetSuppressContentLength),
            Op<I>("GetData", &I::GetData),
            Op<I>("SetData", &I::SetData),
            Op<I>("GetFlags", &I::GetFlags),
            Op<I>("SetFlags", &I::SetFlags),
            Op<I>("GetContentBuffer", &I::GetContentBuffer),
            Op<I>("SetContentBuffer", &I::SetContentBuffer),
            Op<I>("GetSendStatusParam", &I::GetSendStatusParam),
            Op<I>("SetSendStatusParam", &I::SetSendStatusParam),
            Op<I>("GetReadStatusParam", &I::GetReadStatusParam),
            Op<I>("SetReadStatusParam", &I::SetReadStatusParam),
            Op<I>("GetReadContentParam", &I::GetReadContentParam),
            Op<I>("SetReadContentParam", &I::SetReadContentParam),
            Op<I>("GetSendStatusCallback", &I::GetSendStatusCallback),
            Op<I>("SetSendStatusCallback", &I::SetSendStatusCallback),
            Op<I>("GetReadStatusCallback", &I::GetReadStatusCallback),
            Op<I>("SetReadStatusCallback", &I::SetReadStatusCallback),
            Op<I>("GetReadContentCallback", &I::GetReadContentCallback),
            Op<I>("SetReadContentCallback", &I::SetReadContentCallback),
            Op<I>("GetAuthScheme", &I::GetAuthScheme),
            Op<I>("SetAuthScheme", &I::SetAuthScheme),
            Op<I>("TriedAuthenticating", &I::TriedAuthenticating),
            Op<I>("SetTriedAuthenticating", &I::SetTriedAuthenticating),
            Op<I>("GetRealm", &I::GetRealm),
            Op<I>("SetRealm", &I::SetRealm),
            Op<I>("GetOpaque", &I::GetOpaque),
            Op<I>("SetOpaque", &I::SetOpaque),
            Op<I>("GetNonce", &I::GetNonce),
            Op<I>("SetNonce", &I::SetNonce),
            Op<I>("GetCNonce", &I::GetCNonce),
            Op<I>("SetCNonce", &I::SetCNonce),
            Op<I>("IncrNonceCount", &I::IncrNonceCount),
            Op<I>("ResetNonceCount", &I::ResetNonceCount),
            Op<I>("GetNonceCount", &I::GetNonceCount),
            Op<I>("SetNonceCount", &I::SetNonceCount),
            Op<I>("GetNonceCountText", &I::GetNonceCountText),
            Op<I>("SetNonceCountText", &I::SetNonceCountText),
            Op<I>("GetHTTPMethodText", &I::GetHTTPMethodText),
            // Behind the slots that callers are built against.
            Op<I>("GetExtraHeaderMap", &I::GetExtraHeaderMap),
        },
        1);
}

// The test switches of the stub connection, which the test tools reach across the library; behind IDisposable's
// entries the destructor comes first.
TEST(SlotOrder, OfIStubOptions)
{
    using I = XVTest::IStubOptions;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedStubOptions options;
    ExpectSlotOrder<I>(options, options, kDisposableEntries + kDestructorEntries,
                       {
                           Op<I>("GetOptions", &I::GetOptions),
                           Op<I>("SetAddress", &I::SetAddress),
                           Op<I>("ForceOpenFail", &I::ForceOpenFail),
                           Op<I>("ForceCloseFail", &I::ForceCloseFail),
                           Op<I>("ForceReadFail", &I::ForceReadFail),
                           Op<I>("ForceWriteFail", &I::ForceWriteFail),
                           Op<I>("SetIsOpenResult", &I::SetIsOpenResult),
                           Op<I>("AddSegmentSize", &I::AddSegmentSize),
                           Op<I>("ForceRandomSegmentedResponse", &I::ForceRandomSegmentedResponse),
                           Op<I>("SetFileIncludesHeader", &I::SetFileIncludesHeader),
                           Op<I>("ResetTestVars", &I::ResetTestVars),
                           Op<I>("GetRequest", &I::GetRequest),
                           Op<I>("GetContent", &I::GetContent),
                           Op<I>("GetResponse", &I::GetResponse),
                           Op<I>("GetResponseLen", &I::GetResponseLen),
                           Op<I>("GetState", &I::GetState),
                           Op<I>("SetResponseFilePath", &I::SetResponseFilePath),
                           Op<I>("GetResponseFilePath", &I::GetResponseFilePath),
                           Op<I>("SetUriToFileMapEntry", &I::SetUriToFileMapEntry),
                       },
                       2);
}

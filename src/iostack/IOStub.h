/*
 * Plays the device in tests: one option record holds the switches, and the members beside it hold
 * the request as it comes in, what was parsed from it and the response to it. Switches such as
 * ForceReadFail write to that record, and GetOptions hands out the same record for direct changes.
 * GetState tells how far the exchange has come, as a StubState. The pointers given out for the
 * request and its body lead into the stub's own string, so they hold only until that string
 * changes.
 */
#pragma once

#include "iostack/IOCommon.h"
#include "iostack/IStubOptions.h"

#include <list>
#include <string_view>

namespace XVTest {

// A connection without a device: it answers each HTTP request that is written to it with the content of a file, and
// fails or answers in pieces on demand. One caller at a time.
class CIOStub : public XVIOStack::CIOCommon, public IStubOptions {
public:
    CIOStub();

    // Gives this same stub.
    IDeviceConnection* Clone() override;
    HRESULT Initialize(const wchar_t* address, bool deviceConnection) override;
    HRESULT Initialize(XVDeviceManager::IDevice* device,
                       const std::vector<XVDeviceManager::FunctionType>& functionTypes) override;
    HRESULT Initialize(const wchar_t* address) override;
    bool IsHTTPCapable() override;
    HRESULT Navigate(XVIOStack::IHTTPNavigateParams* params, XVIOStack::CHTTPClient* client,
                     XVUtils::IProgress* progress) override;
    HRESULT Open(XVUtils::IProgress* progress) override;
    bool IsOpen() override;
    HRESULT Close() override;
    HRESULT Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress) override;
    HRESULT Write(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten, XVUtils::IProgress* progress) override;
    bool IsLocalConnection() override { return true; }
    const wchar_t* GetAddress() override { return NullIfEmpty(m_host); }
    const wchar_t* GetPort() override { return NullIfEmpty(m_port); }
    const wchar_t* GetServiceAddress() override { return NullIfEmpty(m_address); }
    void SetReadTimeout(DWORD milliseconds) override;

    StubOptionRecord* GetOptions() override { return &m_options; }
    void SetAddress(const wchar_t* address) override;
    void ForceOpenFail(bool fail) override { m_options.forceOpenFail = fail; }
    void ForceCloseFail(bool fail) override { m_options.forceCloseFail = fail; }
    void ForceReadFail(bool fail) override { m_options.forceReadFail = fail; }
    void ForceWriteFail(bool fail) override;
    void SetIsOpenResult(bool result) override;
    // Only queues the size. Whether responses are segmented at all is a separate switch, set by
    // ForceRandomSegmentedResponse.
    void AddSegmentSize(DWORD size) override { m_options.segmentSizes.push_back(size); }
    void ForceRandomSegmentedResponse(bool segmented) override { m_options.segmentedResponse = segmented; }
    void SetFileIncludesHeader(bool includesHeader) override { m_options.fileIncludesHeader = includesHeader; }
    void ResetTestVars() override;
    const char* GetRequest() override { return m_request.c_str(); }
    // While m_headerLength is zero the offset is the whole request size, which lands on the
    // terminating zero and gives an empty text. With a request of 120 bytes and a header of 100,
    // the result points at the last 20 bytes.
    const char* GetContent() override
    {
        return m_request.c_str() + (m_headerLength ? m_headerLength : m_request.size());
    }
    const BYTE* GetResponse() override;
    DWORD GetResponseLen() override { return m_ulResponseSize; }
    DWORD GetState() override { return m_state; }
    bool SetResponseFilePath(const wchar_t* folder) override;
    const wchar_t* GetResponseFilePath() override { return m_options.responseFilePath.c_str(); }
    void SetUriToFileMapEntry(DWORD method, const wchar_t* uri, const wchar_t* file) override;

    // The setters from here on are not part of IStubOptions, so a test needs the concrete type to
    // reach them.
    void ForceWriteError(HRESULT code);
    void ForceInitializeFail(bool fail) { m_options.forceInitializeFail = fail; }
    void QueueIsOpenResult(bool result) { m_options.queuedIsOpenResults.push_back(result); }
    void SetIsHTTPCapableResult(bool result);
    void QueueIsHTTPCapableResult(bool result) { m_options.queuedIsHTTPCapableResults.push_back(result); }
    void ForceNavigateFail(bool fail) { m_options.forceNavigateFail = fail; }
    // With a.xml and then b.xml queued for one URI, the first request gets a.xml, and the second
    // and later ones get b.xml.
    void QueueUriToFileMapEntry(DWORD method, const wchar_t* uri, const wchar_t* file);
    void ClearUriToFileMapEntries(DWORD method);
    // Refers to the live list, so ClearReadTimeoutHistory also empties what the caller is looking
    // at.
    const std::list<DWORD>& GetReadTimeoutHistory() const { return m_readTimeoutHistory; }
    void ClearReadTimeoutHistory() { m_readTimeoutHistory.clear(); }
    // Makes Navigate call each callback of its params once, with nothing in it.
    void SetInvokeNavigateCallbacks(bool invoke) { m_invokeNavigateCallbacks = invoke; }

private:
    bool StoreAddress(const wchar_t* address);

    DWORD AppendToRequest(std::string_view block);
    void ExamineRequest();

    bool ParseRequestLine();
    // Empty when the URI would lead out of the response folder.
    std::wstring ChooseResponseFile();
    bool LoadResponse();
    DWORD ChooseSegmentSize(DWORD bufferSize);

    StubOptionRecord m_options;
    // Lives outside StubOptionRecord, so assigning a fresh record through GetOptions leaves it as
    // it was.
    bool m_invokeNavigateCallbacks = false;
    std::list<DWORD> m_readTimeoutHistory;
    std::wstring m_host;
    std::wstring m_port;
    std::wstring m_address;

    // Needs its initialiser: a plain zero would mean state_ready, not closed.
    StubState m_state = state_closed;
    std::string m_request;
    // Zero also means that no complete header is known yet, which GetContent relies on.
    size_t m_headerLength = 0;
    long m_contentLength = 0;
    DWORD m_method = 0;
    std::wstring m_uri;

    std::string m_response;
    DWORD m_ulResponseSize = 0;
    DWORD m_ulResponseSent = 0;
};

} // namespace XVTest

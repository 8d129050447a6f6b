#pragma once

#include "utils/Disposable.h"

#include <windows.h>

#include <array>
#include <deque>
#include <map>
#include <string>

namespace XVTest {

enum StubState : DWORD {
    state_ready = 0,
    state_receiving_header = 1,
    state_receiving_content = 2,
    state_request_complete = 3,
    state_sending_response = 4,
    state_waiting_close = 5,
    state_closed = 6,
};

// For each URI, the files that answer successive requests. The last one answers all further requests.
using UriToFileMap = std::map<std::wstring, std::deque<std::wstring>>;

// GET, PUT, POST and DELETE, in the order of XVIOStack::HTTPMethod.
inline constexpr DWORD kStubMethodCount = 4;

struct StubOptionRecord {
    bool forceOpenFail = false;
    bool forceReadFail = false;
    bool forceWriteFail = false;
    bool forceCloseFail = false;
    bool isOpenResult = false;
    bool forceInitializeFail = false;
    bool isHTTPCapableResult = false;
    bool forceNavigateFail = false;
    HRESULT writeErrorCode = S_OK;
    // When false, a file that does not start with a status line is sent behind a generated "200 OK" header.
    bool fileIncludesHeader = true;
    bool segmentedResponse = false;
    std::deque<DWORD> segmentSizes;
    std::deque<bool> queuedIsOpenResults;
    std::deque<bool> queuedIsHTTPCapableResults;
    std::wstring responseFilePath;
    std::array<UriToFileMap, kStubMethodCount> uriToFileMaps;
};

// The switches of the connection that answers from files. One caller at a time.
class IStubOptions : public virtual IDisposable {
public:
    virtual ~IStubOptions() = default;

    // The record stays the stub's, and may be changed directly.
    virtual StubOptionRecord* GetOptions() = 0;
    virtual void SetAddress(const wchar_t* address) = 0;

    virtual void ForceOpenFail(bool fail) = 0;
    virtual void ForceCloseFail(bool fail) = 0;
    virtual void ForceReadFail(bool fail) = 0;
    virtual void ForceWriteFail(bool fail) = 0;
    virtual void SetIsOpenResult(bool result) = 0;

    // A segmented response comes in the sizes that were added, and then in random ones.
    virtual void AddSegmentSize(DWORD size) = 0;
    virtual void ForceRandomSegmentedResponse(bool segmented) = 0;
    virtual void SetFileIncludesHeader(bool includesHeader) = 0;
    virtual void ResetTestVars() = 0;

    // The current request and its body, each terminated by a zero byte.
    virtual const char* GetRequest() = 0;
    virtual const char* GetContent() = 0;
    virtual const BYTE* GetResponse() = 0;
    virtual DWORD GetResponseLen() = 0;
    // A StubState.
    virtual DWORD GetState() = 0;

    // The folder of the response files. A URI without an entry names a file below it.
    virtual bool SetResponseFilePath(const wchar_t* folder) = 0;
    virtual const wchar_t* GetResponseFilePath() = 0;
    virtual void SetUriToFileMapEntry(DWORD method, const wchar_t* uri, const wchar_t* file) = 0;
};

} // namespace XVTest

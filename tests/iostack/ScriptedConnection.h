#pragma once

#include "iostack/IOCommon.h"
#include "tests/iostack/Helpers.h"

#include <deque>

namespace TransportTests {

// A device in memory. Each request releases the next of its responses, and a read that finds nothing ends at once.
class CScriptedConnection : public CIOCommon {
public:
    explicit CScriptedConnection(std::deque<std::string> responses = {})
        : CIOCommon(0, 8000, 8000), responses(std::move(responses))
    {}

    HRESULT Open(XVUtils::IProgress*) override
    {
        ++openAttempts;
        const HRESULT result = openResults.front();
        if (openResults.size() > 1)
            openResults.pop_front();
        m_lSessionCount += result == S_OK;
        return result;
    }

    HRESULT Close() override
    {
        --m_lSessionCount;
        return closeResult;
    }

    HRESULT Read(BYTE* buffer, DWORD size, DWORD* count, XVUtils::IProgress*) override
    {
        *count = static_cast<DWORD>(channel.copy(reinterpret_cast<char*>(buffer), std::min(size, pieceSize)));
        channel.erase(0, *count);
        lastReadTimeout = GetReadTimeout();
        Note('r');
        return *count > 0 ? S_OK : whenEmpty;
    }

    HRESULT Write(const BYTE* buffer, DWORD size, DWORD* count, XVUtils::IProgress*) override
    {
        const HRESULT result = writes++ >= firstFailingWrite ? writeResult : S_OK;
        *count = SUCCEEDED(result) ? std::min(size, pieceSize) : 0;
        requests.back() += AsText(buffer, *count);
        Note('w');
        return result;
    }

    void LockWrite() override
    {
        requests.emplace_back();
        Note('[');
    }

    void UnlockWrite() override
    {
        if (!responses.empty()) {
            channel += responses.front();
            responses.pop_front();
        }
        Note(']');
    }

    void LockRead() override { Note('('); }
    void UnlockRead() override { Note(')'); }

    bool LockReadUnlessStalled() override
    {
        LockRead();
        return true;
    }

    void MarkBroken() override { broken = true; }

    bool IsLocalConnection() override { return local; }
    const wchar_t* GetAddress() override { return NullIfEmpty(host); }
    const wchar_t* GetPort() override { return NullIfEmpty(port); }
    const wchar_t* GetServiceAddress() override { return NullIfEmpty(serviceAddress); }
    LONG OpenCount() const { return m_lSessionCount; }

    IDeviceConnection* Clone() override { return nullptr; }
    HRESULT Initialize(const wchar_t*, bool) override { return S_OK; }
    HRESULT Initialize(XVDeviceManager::IDevice*, const std::vector<XVDeviceManager::FunctionType>&) override
    {
        return S_OK;
    }
    HRESULT Initialize(const wchar_t*) override { return S_OK; }
    bool IsHTTPCapable() override { return false; }
    HRESULT Navigate(IHTTPNavigateParams*, CHTTPClient*, XVUtils::IProgress*) override { return IOError_Fail; }
    bool IsOpen() override { return m_lSessionCount > 0; }

    std::deque<std::string> responses;
    // What the device has sent and nobody has read.
    std::string channel;
    DWORD pieceSize = ULONG_MAX;
    HRESULT whenEmpty = IOError_Timeout;
    // The last one stays.
    std::deque<HRESULT> openResults = {S_OK};
    HRESULT closeResult = S_OK;
    HRESULT writeResult = S_OK;
    // Of the writes in the connection's life, counted from 0, the first that gives writeResult.
    unsigned firstFailingWrite = 0;
    bool local = true;
    std::wstring host;
    std::wstring port;
    std::wstring serviceAddress;

    std::vector<std::string> requests;
    // "r" and "w" for runs of reads and writes, "( )" for the read lock and "[ ]" for the write lock.
    std::string events;
    unsigned openAttempts = 0;
    unsigned writes = 0;
    DWORD lastReadTimeout = 0;
    bool broken = false;

private:
    void Note(char event)
    {
        if (!events.ends_with(event) || !std::isalpha(event))
            events += event;
    }
};

// A client over such a device.
struct CScriptedClient {
    explicit CScriptedClient(std::deque<std::string> responses = {})
        : device(MakeDisposable<CScriptedConnection>(std::move(responses))),
          client(MakeDisposable<CHTTPClient>(device.get()))
    {}

    CHTTPClient* operator->() const { return client.get(); }
    HRESULT Get(XVUtils::IProgress* progress = nullptr) const
    {
        return client->Navigate(L"/a", HTTP_METHOD_GET, progress);
    }

    DisposablePtr<CScriptedConnection> device;
    DisposablePtr<CHTTPClient> client;
};

} // namespace TransportTests

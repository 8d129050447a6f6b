#include "devicemodel/common/HTTPExchange.h"

#include "winapi/CriticalSection.h"
#include "winapi/Text.h"

#include <map>
#include <memory>
#include <new>

namespace XVDeviceModel {

using XVIOStack::IHTTPClient;
using XVWinApi::CCriticalSection;

namespace {

constexpr size_t kMaxHeaderLineLength = 259;

// A client's lock exists only while some thread holds it or waits for it, so nothing has to know when a client ends.
class CClientLocks {
public:
    std::shared_ptr<CCriticalSection> LockOf(const IHTTPClient& client)
    {
        const std::scoped_lock guard(m_guard);
        std::erase_if(m_locks, [](const auto& entry) { return entry.second.expired(); });

        std::weak_ptr<CCriticalSection>& known = m_locks[&client];
        std::shared_ptr<CCriticalSection> lock = known.lock();
        if (!lock) {
            lock = std::make_shared<CCriticalSection>();
            known = lock;
        }
        return lock;
    }

private:
    CCriticalSection m_guard;
    std::map<const IHTTPClient*, std::weak_ptr<CCriticalSection>> m_locks;
};

CClientLocks g_clientLocks;

void CopyAnswer(IHTTPClient& client, HTTPAnswer& answer)
{
    answer.status = client.GetStatusCode();
    client.GetHeaders(answer.headers);
    answer.contentLength = client.GetContentLength();
    if (const BYTE* content = client.GetContent(); content && answer.contentLength > 0)
        answer.content.assign(reinterpret_cast<const char*>(content), static_cast<size_t>(answer.contentLength));
}

} // namespace

std::wstring HTTPAnswer::Header(const wchar_t* name) const
{
    const auto match = headers.find(name);
    return match != headers.end() ? match->second : std::wstring();
}

HRESULT ExchangeWithDevice(IHTTPClient& client, XVIOStack::IHTTPNavigateParams& params, XVUtils::IProgress* progress,
                           HTTPAnswer& answer)
{
    answer = {};
    try {
        const std::shared_ptr<CCriticalSection> clientLock = g_clientLocks.LockOf(client);
        const std::scoped_lock lock(*clientLock);

        const HRESULT hr = client.Navigate(&params, progress);
        if (hr == S_OK || hr == S_FALSE)
            CopyAnswer(client, answer);
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

void MakeConditional(XVIOStack::IHTTPNavigateParams& params, const std::wstring& etag)
{
    if (etag.empty())
        return;
    const std::wstring line = XVWinApi::Format(L"%s: %s\r\n", L"If-None-Match", etag);
    if (line.size() <= kMaxHeaderLineLength)
        params.SetExtraHeaders(line.c_str());
}

} // namespace XVDeviceModel

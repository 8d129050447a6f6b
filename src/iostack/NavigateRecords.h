#pragma once

#include "iostack/CommunicatorCallbacks.h"
#include "iostack/HTTPClient.h"

// The owners of the two records that carry one exchange to the network communicator and back. Each starts zeroed.
namespace XVIOStack {

class CNavigateRequestRecord {
public:
    CNavigateRequestRecord() = default;
    CNavigateRequestRecord(const CNavigateRequestRecord&) = delete;
    CNavigateRequestRecord& operator=(const CNavigateRequestRecord&) = delete;
    ~CNavigateRequestRecord();

    // With `watchReads`, a body that streams has the reports of its reads watched for the answer's header.
    void Fill(IHTTPNavigateParams& params, bool watchReads);
    // All but the body, which stays the caller's.
    void HandBack(IHTTPNavigateParams& params) const;

    NetworkCommunicatorComLib::NAVIGATE_REQUEST& Get() { return m_record; }
    bool WasContentRefused() const { return m_readContent && m_readContent->HasRefused(); }
    bool DidContentOverflow() const { return m_readContent && m_readContent->HasOverflowed(); }
    // Asked before the content's hand-overs, until it answers true. Null ends the watch.
    void WatchForHeader(std::function<bool()> watch);
    // Gives the client the status and the header that the reports of the reads have shown while the body still comes.
    // False while they have shown none.
    bool HandHeaderSeen(CHTTPClient& client) const;

private:
    void FillCallbacks(IHTTPNavigateParams& params, bool watchReads);

    NetworkCommunicatorComLib::NAVIGATE_REQUEST m_record{};
    HTTP_CONTENT_BUFFER m_window{};
    XVWinApi::ComPtr<CNavigateStatusCallbackClient> m_sendStatus;
    XVWinApi::ComPtr<CNavigateStatusCallbackClient> m_readStatus;
    // The same object as m_readStatus, where the reads are watched.
    XVWinApi::ComPtr<CReadStatusWatch> m_readWatch;
    XVWinApi::ComPtr<CNavigateContentCallbackClient> m_readContent;
};

class CNavigateClientRecord {
public:
    CNavigateClientRecord() = default;
    CNavigateClientRecord(const CNavigateClientRecord&) = delete;
    CNavigateClientRecord& operator=(const CNavigateClientRecord&) = delete;
    ~CNavigateClientRecord();

    void Fill(const CHTTPClient& client);
    // Fails when the content is not what the record says it is, or the client cannot take it.
    HRESULT HandBack(CHTTPClient& client) const;
    // Gives the client the status and the header that the communicator has put into the record while the body still
    // comes. False while it has put no status there.
    bool HandHeaderAhead(CHTTPClient& client) const;

    NetworkCommunicatorComLib::NAVIGATE_CLIENT_INFO& Get() { return m_record; }

private:
    NetworkCommunicatorComLib::NAVIGATE_CLIENT_INFO m_record{};
};

} // namespace XVIOStack

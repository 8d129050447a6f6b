#pragma once

#include "iostack/HTTPContent.h"
#include "iostack/HTTPResponseHeader.h"
#include "iostack/IHTTPClient.h"
#include "winapi/CriticalSection.h"

#include <vector>

namespace XVIOStack {

// Hands an exchange to a connection that speaks HTTP itself, and runs it byte by byte over any other. Only then does it
// answer a challenge, once for each params object, and follow a redirection.
class CHTTPClient : public XVUtils::TDisposable<IHTTPClient> {
public:
    // The connection may be null.
    explicit CHTTPClient(IDeviceConnection* connection);
    ~CHTTPClient() override;

    HRESULT Initialize(IDeviceConnection* connection) override;
    void SetRoot(const wchar_t* root) override;
    const wchar_t* GetRoot() override;
    HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) override;
    HRESULT CloseSession() override;
    HRESULT Navigate(IHTTPNavigateParams* params, XVUtils::IProgress* progress) override;
    HRESULT Navigate(const wchar_t* uri, HTTPMethod method, XVUtils::IProgress* progress) override;
    void SetUserName(const wchar_t* name) override;
    void SetPassword(const wchar_t* password) override;
    const wchar_t* GetRequest() override;
    IDeviceConnection* GetDeviceConnection() override;
    int GetStatusCode() override;
    const char* GetHeader() override;
    DWORD GetHeaderLength() override;
    const BYTE* GetContent() override;
    long GetContentLength() override;
    const wchar_t* GetContentType() override;
    const wchar_t* GetHeaderEntry(const wchar_t* name) override;
    void GetHeaders(ResponseHeaders& headers) override;

    // How an HTTP-capable connection hands a response back.
    void SetStatusCode(int status);
    HRESULT SetContent(const BYTE* data, DWORD size);
    void SetHeaders(const char* headerText);
    // What the connection knows of the answer's status and header while its body still comes. It answers no challenge:
    // the whole answer is handed back through the three above.
    void SetHeaderAhead(std::string headerText, int status);
    // Tells the client that its caller's content callback has asked the connection to stop.
    void SetContentRefused() { m_content.SetRefused(); }

    // The header of the last answer, or of the one that comes, as far as it is known. For the thread that navigates.
    const HTTPResponseHeader& GetResponseHeader() const { return m_header; }

    // Every Location that the client has followed in its life; false when there is none.
    bool GetRedirectLocations(std::vector<std::wstring>& locations) const;
    void ResetRequest();

private:
    // Carries the client's state to the network communicator and back.
    friend class CNavigateClientRecord;

    class CExchangeSession;

    void RememberZoneSuffix();

    HRESULT NavigateOrThrow(IHTTPNavigateParams* params, XVUtils::IProgress* progress);
    HRESULT Exchange(CExchangeSession& session, XVUtils::CProgressAggregator& steps);
    HRESULT DelegateExchange(XVUtils::IProgress& progress);
    HRESULT RunExchange(CExchangeSession& session, XVUtils::CProgressAggregator& steps);
    HRESULT DrainAndConverse(XVUtils::CProgressAggregator& steps);
    HRESULT Converse(XVUtils::CProgressAggregator& steps);
    HRESULT EmptyDeviceRespone();
    void SetupAuthentication();

    HRESULT HandleRedirection(CExchangeSession& session, XVUtils::IProgress& progress);
    std::wstring WithZoneSuffix(const std::wstring& hostAndPort) const;
    static HRESULT CreateRedirectedNetworkConnection(bool secure, const std::wstring& address,
                                                     XVUtils::DisposablePtr<IDeviceConnection>& connection);

    // Held for a whole exchange, and entered again by its retry and its redirections.
    XVWinApi::CCriticalSection m_lock;
    XVUtils::DisposablePtr<IDeviceConnection> m_pIDeviceConnection;
    std::wstring m_root;
    std::wstring m_userName;
    std::wstring m_password;
    // The "%" and zone id of the connection's IPv6 address, which a Location cannot know.
    std::wstring m_zoneSuffix;
    std::vector<std::wstring> m_redirectLocations;
    unsigned m_redirectDepth = 0;
    // While a request is answered again for a nonce that the server found stale.
    bool m_answeringStaleNonce = false;

    // Null between exchanges.
    IHTTPNavigateParams* m_params = nullptr;
    std::wstring m_request;
    HTTPResponseHeader m_header;
    CHTTPContent m_content;
};

} // namespace XVIOStack

/*
 * Stands in for the HTTP client so that tests can choose the responses and look at the requests.
 * The main Navigate copies the request into a record, passes it to respond and stores the answer,
 * and the getters for status, headers and content then read that one stored answer. Header and
 * content pointers that they hand out last only until the next such Navigate.
 */
#pragma once

#include "iostack/IHTTPClient.h"
#include "iostack/IOStub.h"

#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// The strings are copies, so a record outlives the parameters it came from. An absent
// If-None-Match header or body is recorded as an empty string.
struct ScriptedRequest {
    XVIOStack::HTTPMethod method;
    std::wstring uri;
    std::wstring ifNoneMatch;
    DWORD flags;
    std::wstring dataType;
    std::string body;
};

struct ScriptedAnswer {
    int status = 200;
    std::string content = {};
    XVIOStack::ResponseHeaders headers = {};
    HRESULT result = S_OK; // of Navigate
};

// An HTTP client whose answers the test writes. Like the real one, it remembers only the last.
class CScriptedClient final : public XVUtils::TDisposable<XVIOStack::IHTTPClient> {
public:
    // These answers in turn, and the last one from then on.
    void Script(std::vector<ScriptedAnswer> answers)
    {
        // Past the end the index stays on the last entry: two answers are used as 0, 1, 1 and so
        // on. The list therefore needs at least one entry, and a new call to Script starts again
        // from 0.
        respond = [answers = std::move(answers), next = size_t{0}](const ScriptedRequest&) mutable {
            return answers[std::min(next++, answers.size() - 1)];
        };
    }

    HRESULT Navigate(XVIOStack::IHTTPNavigateParams* params, XVUtils::IProgress*) override
    {
        const wchar_t* etag = params->GetExtraHeader(L"If-None-Match");
        const auto* data = reinterpret_cast<const char*>(params->GetData());
        requests.push_back({params->GetHTTPRequestMethod(), params->GetURI(), etag ? etag : L"", params->GetFlags(),
                            params->GetDataType(), data ? std::string(data, params->GetDataLength(nullptr)) : ""});
        m_last = respond(requests.back());
        return m_last.result;
    }

    HRESULT OpenSession(XVUtils::IProgress*, DWORD) override
    {
        // Only a successful open counts, so openSessions is back at 0 once each of them has been
        // closed.
        openSessions += SUCCEEDED(openResult);
        return openResult;
    }

    HRESULT CloseSession() override
    {
        --openSessions;
        return S_OK;
    }

    const BYTE* GetContent() override
    {
        // Runs before the stored answer is read, so a test can step in between the request and its
        // content.
        beforeContent();
        return m_last.content.empty() ? nullptr : reinterpret_cast<const BYTE*>(m_last.content.data());
    }

    const wchar_t* GetHeaderEntry(const wchar_t* name) override
    {
        const auto match = m_last.headers.find(name);
        return match != m_last.headers.end() ? match->second.c_str() : nullptr;
    }

    XVIOStack::IDeviceConnection* GetDeviceConnection() override { return connection.get(); }
    int GetStatusCode() override { return m_last.status; }
    long GetContentLength() override { return static_cast<long>(m_last.content.size()); }
    void GetHeaders(XVIOStack::ResponseHeaders& headers) override { headers = m_last.headers; }

    // The device model has no use for the rest.
    HRESULT Initialize(XVIOStack::IDeviceConnection*) override { return E_NOTIMPL; }
    // Such a call fails and leaves no entry in requests.
    HRESULT Navigate(const wchar_t*, XVIOStack::HTTPMethod, XVUtils::IProgress*) override { return E_NOTIMPL; }
    void SetRoot(const wchar_t*) override {}
    const wchar_t* GetRoot() override { return L""; }
    void SetUserName(const wchar_t*) override {}
    void SetPassword(const wchar_t*) override {}
    const wchar_t* GetRequest() override { return L""; }
    const char* GetHeader() override { return ""; }
    DWORD GetHeaderLength() override { return 0; }
    const wchar_t* GetContentType() override { return nullptr; }

    // Until a test sets something else, every request gets a 404.
    std::function<ScriptedAnswer(const ScriptedRequest&)> respond = [](const auto&) { return ScriptedAnswer{404}; };
    std::function<void()> beforeContent = [] {};
    std::vector<ScriptedRequest> requests;
    HRESULT openResult = S_OK;
    int openSessions = 0;
    XVUtils::DisposablePtr<XVTest::CIOStub> connection = XVUtils::MakeDisposable<XVTest::CIOStub>();

private:
    ScriptedAnswer m_last;
};

} // namespace TestSupport

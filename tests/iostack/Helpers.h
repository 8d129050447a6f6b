/*
 * Builds requests and canned answers for the transport tests and collects what comes back as plain
 * strings. Bodies arrive in one of three ways: from the client's stored content, through a
 * callback with a small window, or by repeated reads of a buffered transaction. Most helpers
 * return the result code together with the bytes, and some also check rules that hold for every
 * caller, such as a finished page staying finished.
 */
#pragma once

#include "iostack/BufferedHTTPTransaction.h"
#include "iostack/HTTPClient.h"
#include "iostack/HTTPNavigateParams.h"
#include "iostack/HTTPText.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace TransportTests {

using namespace XVIOStack;
using XVUtils::DisposablePtr;
using XVUtils::MakeDisposable;

// Asks to stop once `stop` says so.
struct CStoppingProgress : XVUtils::CProgress {
    explicit CStoppingProgress(std::function<bool()> stop) : stop(std::move(stop)) {}

    bool OnProgress(double, const wchar_t* format, va_list) override
    {
        EXPECT_EQ(format, nullptr);
        // A return of true lets the operation go on, hence the negation.
        return !stop();
    }

    std::function<bool()> stop;
};

inline CHTTPNavigateParams Request(const wchar_t* uri, HTTPMethod method = HTTP_METHOD_GET)
{
    CHTTPNavigateParams params;
    params.SetURI(uri);
    params.SetHTTPRequestMethod(method);
    return params;
}

inline void SetBody(IHTTPNavigateParams& params, std::string_view body)
{
    params.SetData(AsBytes(body.data()));
    params.SetDataLength(static_cast<DWORD>(body.size()), false);
    params.SetDataType(L"text/xml");
}

// The content, read the way that the client's callers read it.
inline std::string BodyOf(IHTTPClient& client)
{
    // No content gives an empty string; otherwise the length decides, so zero bytes inside the
    // content are kept.
    return client.GetContent() ? std::string(AsText(client.GetContent(), client.GetContentLength())) : "";
}

inline std::string Ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Takes a body through a small window, which it empties at each call.
struct CBodyCollector {
    // Registers its own address and a window that points into its storage. It must therefore
    // outlive the exchange, stay where it is and never resize the storage.
    CBodyCollector(IHTTPNavigateParams& params, DWORD windowSize) : storage(windowSize)
    {
        window = {storage.data(), windowSize, 0};
        params.SetContentBuffer(&window);
        params.SetReadContentParam(this);
        // The lambda captures nothing so that it converts to a plain callback; the object comes
        // back through the registered parameter.
        params.SetReadContentCallback([](HTTP_CONTENT_BUFFER* filled, void* param) {
            auto& self = *static_cast<CBodyCollector*>(param);
            self.body += AsText(filled->pBuffer, filled->ulUsed);
            self.pieces.push_back(filled->ulUsed);
            // Resetting the count tells the sender that the whole window is free again.
            if (self.makesRoom)
                filled->ulUsed = 0;
            return self.goesOn;
        });
    }

    std::vector<BYTE> storage;
    HTTP_CONTENT_BUFFER window{};
    std::string body;
    std::vector<DWORD> pieces;
    bool makesRoom = true;
    bool goesOn = true;
};

struct Outcome {
    HRESULT result = S_OK;
    std::string bytes;
};

// Reads until the transaction reports its end or a failure.
inline Outcome ReadToEnd(CBufferedHTTPTransaction& transaction)
{
    Outcome outcome;
    // S_FALSE marks the end and may come with the last bytes, so the count is appended whatever
    // the result. A page of 25 bytes can end that way with its last 5.
    for (std::array<BYTE, 5000> block{}; outcome.result == S_OK;) {
        DWORD count = 0;
        outcome.result = transaction.ReadData(block.data(), block.size(), &count);
        outcome.bytes += AsText(block.data(), count);
    }
    return outcome;
}

inline Outcome StreamPage(IDeviceConnection& connection, const wchar_t* uri, DWORD bufferSize)
{
    // Declared before the transaction and so destroyed after it, because the transaction's worker
    // uses the params while it runs.
    CHTTPNavigateParams params = Request(uri);
    CBufferedHTTPTransaction transaction;
    EXPECT_EQ(transaction.Initialize(&connection, bufferSize, 3), S_OK);
    EXPECT_EQ(transaction.StartTransaction(&params), S_OK);
    const Outcome outcome = ReadToEnd(transaction);

    // Once the end or a failure was reported, reading again must repeat that result and bring no
    // bytes.
    const Outcome again = ReadToEnd(transaction);
    EXPECT_EQ(again.result, outcome.result) << "a later read tells another story";
    EXPECT_EQ(again.bytes, "");
    return outcome;
}

inline Outcome Read(IDeviceConnection& connection, DWORD size, XVUtils::IProgress* progress = nullptr)
{
    std::vector<BYTE> buffer(size);
    DWORD count = 0;
    const HRESULT result = connection.Read(buffer.data(), size, &count, progress);
    return {result, std::string(AsText(buffer.data(), count))};
}

inline HRESULT Write(IDeviceConnection& connection, std::string_view bytes, XVUtils::IProgress* progress = nullptr)
{
    DWORD count = 0;
    const HRESULT result = connection.Write(AsBytes(bytes.data()), static_cast<DWORD>(bytes.size()), &count, progress);
    // A write that reports success must have taken all the bytes; a short count is accepted only
    // with a failure.
    EXPECT_TRUE(FAILED(result) || count == bytes.size()) << count;
    return result;
}

} // namespace TransportTests

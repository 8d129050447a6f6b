#include "rig/scanner/Http.h"

#include "rig/scanner/Refusal.h"

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <cctype>

namespace Rig {

namespace {

namespace http = boost::beast::http;

constexpr unsigned kHttp11 = 11;

ScannerRequest Convert(const http::request<http::string_body>& message)
{
    if (message.version() != kHttp11)
        throw CRefusal("not HTTP/1.1");
    ScannerRequest request{message.method_string(), message.target(), {}, message.body()};
    for (const auto& field : message) {
        std::string name = field.name_string();
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!request.headers.emplace(name, field.value()).second)
            throw CRefusal("a second header " + name);
    }
    return request;
}

} // namespace

ScannerRequest ReadRequest(std::string& input, const std::function<std::string_view()>& read)
{
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    bool needsMore = input.empty();
    while (!parser.is_done()) {
        if (needsMore)
            input += read();
        boost::beast::error_code error;
        input.erase(0, parser.put(boost::asio::const_buffer(input.data(), input.size()), error));
        if (error && error != http::error::need_more)
            throw CRefusal("a malformed request: " + error.message());
        needsMore = error || input.empty();
    }
    return Convert(parser.get());
}

std::string FormatHead(const ScannerResponse& response, std::optional<std::size_t> contentLength)
{
    const std::string reason = http::obsolete_reason(http::int_to_status(response.status));
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + ' ' + reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        head.append(name).append(": ").append(value).append("\r\n");
    if (!contentLength)
        head += "Transfer-Encoding: chunked\r\n";
    else if (response.status != Status::kNoContent && response.status != Status::kNotModified)
        head += "Content-Length: " + std::to_string(*contentLength) + "\r\n";
    return head + "\r\n";
}

} // namespace Rig

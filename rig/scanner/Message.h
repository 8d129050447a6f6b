#pragma once

#include <map>
#include <string>

namespace Rig {

struct ScannerRequest {
    std::string method;
    std::string target;                         // with its query
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

struct ScannerResponse {
    unsigned status = 200;
    std::map<std::string, std::string> headers; // without those that frame the body
    std::string body;                           // a document; the image of a page does not pass through here
};

// A line of the scanner's request log.
struct ScannerExchange {
    ScannerRequest request;
    unsigned status = 0; // 0 while unanswered
};

} // namespace Rig

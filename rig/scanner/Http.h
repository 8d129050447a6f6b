#pragma once

#include "rig/scanner/Message.h"

#include <functional>
#include <optional>
#include <string_view>

namespace Rig {

// Takes one request from the front of `input`, which `read` fills up as needed. Throws CRefusal if it is malformed.
ScannerRequest ReadRequest(std::string& input, const std::function<std::string_view()>& read);

// The status line and the header. Without a length, a chunked body is announced.
std::string FormatHead(const ScannerResponse& response, std::optional<std::size_t> contentLength);

} // namespace Rig

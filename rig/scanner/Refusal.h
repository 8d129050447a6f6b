#pragma once

#include <stdexcept>
#include <string>

namespace Rig {

namespace Status {
constexpr unsigned kOk = 200;
constexpr unsigned kCreated = 201;
constexpr unsigned kNoContent = 204;
constexpr unsigned kNotModified = 304;
constexpr unsigned kBadRequest = 400;
constexpr unsigned kNotFound = 404;
constexpr unsigned kConflict = 409;
constexpr unsigned kServerError = 500;
constexpr unsigned kServiceUnavailable = 503;
} // namespace Status

// Thrown inside the device at a request that a sound client would not have sent.
class CRefusal : public std::runtime_error {
public:
    explicit CRefusal(const std::string& reason, unsigned status = Status::kBadRequest)
        : std::runtime_error(reason), m_status(status)
    {}

    unsigned HttpStatus() const { return m_status; }

private:
    unsigned m_status;
};

} // namespace Rig

#pragma once

#include <string>

namespace Rig {

struct Credentials {
    std::string userName;
    std::string password;
};

// The Authorization value that answers a Basic or Digest challenge; empty for any other.
std::string AnswerChallenge(const std::string& challenge, const Credentials& credentials, const std::string& method,
                            const std::string& target);

} // namespace Rig

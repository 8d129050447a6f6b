/*
 * Runs randomized test rounds that can be repeated, and supplies the damaged input for them.
 * FuzzRounds seeds a new generator for every round from a counter and hands it to the round, which
 * can pass it on to Damage. As all randomness comes from that generator, the seed alone brings a
 * failure back.
 */
#include "tests/support/Fuzz.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>

namespace TestSupport {

namespace {

unsigned Setting(const char* name, unsigned otherwise)
{
    const char* text = std::getenv(name);
    return text ? std::strtoul(text, nullptr, 10) : otherwise;
}

// The bytes must not be empty, since positions are taken modulo their size. Damage checks that
// before each call, as an erasure or a cut at 0 may leave nothing.
void DamageOnce(std::string& bytes, std::mt19937& random)
{
    constexpr std::array kTroublemakers{"\r\n", "-1", "0", "4294967296", "7FFFFFFF", "<", ">", "&", "\"", ":", "../"};
    constexpr size_t kLongestRun = 32;

    const size_t at = random() % bytes.size();
    const size_t run = 1 + random() % kLongestRun;
    switch (random() % 6) {
    case 0:
        bytes[at] = static_cast<char>(random());
        break;
    case 1:
        bytes[at] ^= static_cast<char>(1 << random() % 8);
        break;
    case 2:
        bytes.erase(at, run);
        break;
    case 3:
        bytes.insert(at, bytes.substr(random() % bytes.size(), run));
        break;
    case 4:
        bytes.insert(at, kTroublemakers[random() % kTroublemakers.size()]);
        break;
    default:
        bytes.resize(at);
    }
}

} // namespace

void FuzzRounds(unsigned rounds, const std::function<void(std::mt19937&)>& round)
{
    const unsigned first = Setting("XV_FUZZ_SEED", 1);
    const unsigned seconds = Setting("XV_FUZZ_SECONDS", 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // A time limit other than 0 replaces the number of rounds altogether.
    const auto goesOn = [&](unsigned done) { return seconds ? std::chrono::steady_clock::now() < end : done < rounds; };

    for (unsigned done = 0; goesOn(done) && !testing::Test::HasFailure(); ++done) {
        // With a first seed of 5 the third round reports 7, and starting at 7 makes it the first
        // round.
        SCOPED_TRACE("XV_FUZZ_SEED=" + std::to_string(first + done));
        std::mt19937 random(first + done);
        round(random);
    }
}

std::string Damage(std::string bytes, std::mt19937& random)
{
    for (unsigned left = 1 + random() % 3; left > 0 && !bytes.empty(); --left)
        DamageOnce(bytes, random);
    return bytes;
}

} // namespace TestSupport

#pragma once

#include <functional>
#include <random>
#include <string>

namespace TestSupport {

// Calls round with a freshly seeded generator, `rounds` times or until the test has failed; a failure names its seed.
// The seeds start at 1, so that a plain run is always the same. `./dev fuzz` sets XV_FUZZ_SEED to start elsewhere and
// XV_FUZZ_SECONDS to go on for that long instead; it runs the tests whose names contain "RandomDamage".
void FuzzRounds(unsigned rounds, const std::function<void(std::mt19937&)>& round);

// The bytes with a few of them changed, dropped, doubled, put in or cut off.
std::string Damage(std::string bytes, std::mt19937& random);

} // namespace TestSupport

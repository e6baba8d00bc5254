// A small four-channel tracker module for the tests of song kinds.
#pragma once

#include <cstdint>
#include <vector>

namespace soundtest {
// One looped square note on the first channel, which such modules pan
// hard left.
std::vector<uint8_t> leftOnlyMod();
}  // namespace soundtest

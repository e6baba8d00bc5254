// Controls of the headless sound output for tests: nothing reaches a
// device; the mixed stream is pulled by the test, and opening the device
// can be made to fail.
#pragma once

#include <cstdint>

namespace plat::sound::headless {

// The next count device opens fail.
void failOpens(int count);
// Device opens asked for (failed ones included) and device closes, since
// the last resetCounters.
int openAttempts();
int deviceCloses();
void resetCounters();
bool deviceOpen();
// Mixes frames stereo frames (interleaved left, right) into out.
void pull(int16_t* out, int frames);

}  // namespace plat::sound::headless

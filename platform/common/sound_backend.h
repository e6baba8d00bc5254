// What each backend supplies to the shared mixer: a device that pulls
// interleaved stereo 16-bit frames through detail::render on a thread of
// its own (or, headless, whenever a test asks).
#pragma once

#include <cstdint>

namespace plat::sound::backend {
// bufferFrames: the wanted device buffer in frames at rate.
bool openDevice(int rate, int bufferFrames);
// Returns once the device thread no longer runs render.
void closeDevice();
}  // namespace plat::sound::backend

namespace plat::sound::detail {
// Mixes frames stereo frames into out. Never allocates and takes only the
// mixer's own lock, so it is safe on the device thread.
void render(int16_t* out, int frames);
}  // namespace plat::sound::detail

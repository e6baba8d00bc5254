// Headless sound output: the device is a flag, and tests pull the mix.
#include "platform/common/sound_backend.h"
#include "platform/headless_sound.h"

namespace plat::sound {

namespace {
int failuresLeft = 0;
int attempts = 0;
int closes = 0;
bool opened = false;
}  // namespace

namespace backend {

bool openDevice(int, int) {
    ++attempts;
    if (failuresLeft > 0) {
        --failuresLeft;
        return false;
    }
    opened = true;
    return true;
}

void closeDevice() {
    ++closes;
    opened = false;
}

}  // namespace backend

namespace headless {
void failOpens(int count) { failuresLeft = count; }
int openAttempts() { return attempts; }
int deviceCloses() { return closes; }
void resetCounters() {
    attempts = 0;
    closes = 0;
}
bool deviceOpen() { return opened; }
void pull(int16_t* out, int frames) { detail::render(out, frames); }
}  // namespace headless

}  // namespace plat::sound

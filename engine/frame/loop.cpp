#include "engine/frame/loop.h"

#include "engine/frame/globals.h"
#include "engine/frame/present_frame.h"
#include "engine/frame/screen.h"
#include "platform/os.h"

namespace {

constexpr uint32_t CATCH_UP_LIMIT_MS = 500;

// a lies before b. Taken on the signed difference, so deadlines keep
// working when the tick count wraps past 0xFFFFFFFF.
bool before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

}  // namespace

void runFixedStepLoop() {
    Screen* s = currentScreen;
    if (!s) return;
    uint32_t now = plat::tickCount();
    int count = 0;

    if (s->nextUpdate == 0 || before(s->nextUpdate, now - CATCH_UP_LIMIT_MS))
        s->nextUpdate = now - static_cast<uint32_t>(s->updatePeriod);
    if (s->nextUpdate != 0) {
        while (before(s->nextUpdate, now)) {
            s->nextUpdate += static_cast<uint32_t>(s->updatePeriod);
            s->update();
            if (currentScreen && currentScreen->currentSubState) currentScreen->currentSubState->update();
            ++count;
            // A switch inside update takes effect at once; the new screen's
            // deadline lies a period ahead.
            s = currentScreen;
            if (!s) return;
            if (s->nextUpdate == 0) break;
        }
    }

    s = currentScreen;
    if (s->nextRender == 0 || before(s->nextRender, now - CATCH_UP_LIMIT_MS))
        s->nextRender = now - static_cast<uint32_t>(s->renderPeriod);
    while (before(s->nextRender, now)) {
        s->nextRender += static_cast<uint32_t>(s->renderPeriod);
        s->renderTick();
        if (currentScreen && currentScreen->currentSubState) currentScreen->currentSubState->renderTick();
        ++count;
        s = currentScreen;
        if (!s) return;
    }

    if (count > 0) presentFrame();
}

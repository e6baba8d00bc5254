/*
 * Keeps the program's screens and moves control between them. The current one is recorded twice:
 * in the manager and in the global currentScreen, which the loop and the window procedure read.
 * switchTo and endAll change both together.
 */
#include "engine/frame/screen_manager.h"

#include "engine/frame/globals.h"
#include "engine/frame/screen.h"
#include "engine/frame/window_proc.h"
#include "platform/os.h"

namespace {

bool equalNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        // x equals y at this point, so a zero means that both strings end here.
        if (!x) return true;
    }
}

}  // namespace

ScreenManager::ScreenManager() : screens(4, 1, deleteAs<Screen>) {}

ScreenManager::~ScreenManager() {
    // Cleared before the screens are deleted, so the global does not point at freed memory;
    // another manager's screen stays current.
    if (currentScreen && currentScreen->owner == this) currentScreen = nullptr;
    screens.clear();
}

int32_t ScreenManager::addScreen(Screen* screen) {
    screens.push(screen);
    screen->owner = this;
    return 1;
}

Screen* ScreenManager::findScreen(const char* name) const {
    if (!name) return nullptr;
    for (void* p : screens) {
        auto* s = static_cast<Screen*>(p);
        if (s->name && equalNoCase(s->name, name)) return s;
    }
    return nullptr;
}

int32_t ScreenManager::switchTo(const char* name, int32_t argument) {
    Screen* s = findScreen(name);
    if (!s) return 0;
    if (current) current->leave();
    current = s;
    currentScreen = s;
    s->enter(argument);
    // The tick count is read after enter, so slow loading leaves no overdue updates: enter ending
    // at tick 5000 with period 100 gives 5100.
    s->nextUpdate = plat::tickCount() + static_cast<uint32_t>(s->updatePeriod);
    s->nextRender = plat::tickCount() + static_cast<uint32_t>(s->renderPeriod);
    return 1;
}

void ScreenManager::quit() { postCloseMessage(); }

void ScreenManager::endAll() {
    if (current) current->leave();
    current = nullptr;
    currentScreen = nullptr;
    screens.clear();
}

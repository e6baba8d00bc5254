/*
 * Runs the program from start to finish: it takes the instance lock, checks free memory, creates
 * the main window and pumps messages under the exception guard.
 */
#include "engine/frame/app.h"

#include "engine/frame/exception_guard.h"
#include "engine/frame/globals.h"
#include "engine/frame/window_proc.h"
#include "platform/os.h"
#include "platform/window.h"

#include <cstdlib>

namespace {

void messageLoop() {
    plat::Message msg;
    // A false result from getMessage ends the loop, and with it the program.
    while (plat::getMessage(&msg)) {
        plat::translateMessage(&msg);
        plat::dispatchMessage(&msg);
    }
}

}  // namespace

int WinMain(void* instance) {
    currentScreen = nullptr;

    // Comes before the memory check, so a second start just brings the running game forward.
    if (!plat::acquireInstanceLock(APP_INSTANCE_LOCK)) {
        plat::activateOtherInstance(APP_WINDOW_CLASS, APP_WINDOW_TITLE);
        return 0;
    }

    if (plat::availablePhysicalMemory() < MINIMUM_FREE_MEMORY) {
        plat::messageBox(nullptr,
                         u"You need at least 6 MB of free RAM to run this game. Please free up some memory or "
                         u"adjust memory settings and try again.",
                         u"Not enough memory", plat::MB_ICON_EXCLAMATION);
        std::exit(0);
    }

    // Stored before the window exists, so it is already set for any message handled during
    // creation.
    programInstance = instance;
    plat::registerWindowClass(APP_WINDOW_CLASS, mainWindowProc);
    plat::createWindow(APP_WINDOW_CLASS, APP_WINDOW_TITLE, plat::WINDOW_POPUP | plat::WINDOW_VISIBLE, 0, 0, 10, 10);

    runGuarded(messageLoop);
    return 0;
}

// OS services on a desktop machine through SDL2.
#include "platform/common/os_detail.h"
#include "platform/os.h"
#include "platform/sdl/sdl_window_internal.h"

#include <SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace plat {

uint32_t tickCount() {
    // Offset so that early subtractions of a few seconds never wrap.
    return SDL_GetTicks() + 1000000u;
}

void sleepMs(uint32_t ms) { SDL_Delay(ms); }

void debugOutput(const char16_t* text) {
    std::fputs(wideToUtf8(text).c_str(), stderr);
}

uint32_t availablePhysicalMemory() { return detail::machineAvailableMemory(); }

const std::string& programFolder() {
    static const std::string exe = detail::executableFolder();
    return exe;
}

const char16_t* oemInfo() { return u"Quillon Desktop"; }

int messageBox(Window* owner, const char16_t* text, const char16_t* caption, uint32_t style) {
    Uint32 flags = (style & 0xF0) == MB_ICON_EXCLAMATION ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    std::string t = wideToUtf8(text), c = wideToUtf8(caption);
    if (SDL_ShowSimpleMessageBox(flags, c.c_str(), t.c_str(), sdl::sdlWindowOf(owner)) != 0)
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    return 1;
}

namespace {
int lockSocket = -1;
}

bool acquireInstanceLock(const char* name) {
    // An abstract unix socket per user: it vanishes with the process, so a
    // crash never leaves a stale lock behind.
    if (lockSocket >= 0) return true;
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return true;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string id = std::string(name) + "-" + std::to_string(::getuid());
    std::memcpy(addr.sun_path + 1, id.data(), std::min(id.size(), sizeof(addr.sun_path) - 2));
    socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + id.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        ::close(fd);
        return false;
    }
    ::listen(fd, 1);
    lockSocket = fd;
    return true;
}


}  // namespace plat

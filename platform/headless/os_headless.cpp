// Headless OS services: a virtual clock and recorded side effects, so that
// tests run minutes of game time in milliseconds and in parallel.
#include "platform/common/os_detail.h"
#include "platform/headless.h"
#include "platform/os.h"

#include <cstdio>
#include <string>
#include <vector>

namespace plat {

namespace {
uint32_t virtualNow = 1000000;
std::string folderOverride;
std::u16string oem = u"Quillon Headless";
// Zero means no override, so a test cannot simulate a machine with no memory left.
uint32_t memoryOverride = 0;
std::vector<headless::MessageBoxRecord> boxes;
std::vector<std::u16string> debugLog;
bool otherRunning = false;
bool otherHasWindow = false;
int otherActivations = 0;
void (*sleepWatcher)(uint32_t) = nullptr;
}  // namespace

uint32_t tickCount() { return virtualNow; }
// The watcher runs before the clock moves, so it sees the tick at which the pause begins.
void sleepMs(uint32_t ms) {
    if (sleepWatcher) sleepWatcher(ms);
    virtualNow += ms;
}

// A null text is recorded as an empty line, so the log still has one entry per call.
void debugOutput(const char16_t* text) { debugLog.emplace_back(text ? text : u""); }

uint32_t availablePhysicalMemory() {
    return memoryOverride ? memoryOverride : detail::machineAvailableMemory();
}

// The executable's folder is looked up once, on the first call; an empty override falls back to
// it.
const std::string& programFolder() {
    static const std::string exe = detail::executableFolder();
    return folderOverride.empty() ? exe : folderOverride;
}

const char16_t* oemInfo() { return oem.c_str(); }

int messageBox(Window*, const char16_t* text, const char16_t* caption, uint32_t style) {
    boxes.push_back({text ? text : u"", caption ? caption : u"", style});
    // Also on stderr, so that a test of a path that ends the program can
    // still see which box it showed.
    std::fprintf(stderr, "[message box] %s: %s\n", wideToUtf8(caption).c_str(), wideToUtf8(text).c_str());
    // Answers 1 at once whatever the style asks, so the program never blocks on a box.
    return 1;
}

// Nothing is really locked: the answer depends only on setOtherInstance, so test processes running
// in parallel do not disturb each other.
bool acquireInstanceLock(const char*) { return !otherRunning; }
bool activateOtherInstance(const char*, const char*) {
    if (!otherRunning || !otherHasWindow) return false;
    ++otherActivations;
    return true;
}

namespace headless {
void setTick(uint32_t now) { virtualNow = now; }
// Moves the clock without calling the sleep watcher, unlike sleepMs.
void advance(uint32_t ms) { virtualNow += ms; }
void setSleepWatcher(void (*watcher)(uint32_t)) { sleepWatcher = watcher; }
void setProgramFolder(const std::string& folder) {
    folderOverride = folder;
    // Ends the folder with a slash, so "data" is stored as "data/"; an empty folder stays empty
    // and so lifts the override.
    if (!folderOverride.empty() && folderOverride.back() != '/') folderOverride += '/';
}
void setOemInfo(const char16_t* text) { oem = text ? text : u""; }
void setAvailableMemory(uint32_t bytes) { memoryOverride = bytes; }
void failFileWritesAfter(int64_t bytes) { detail::setWriteAllowance(bytes); }
const std::vector<MessageBoxRecord>& messageBoxes() { return boxes; }
void clearMessageBoxes() { boxes.clear(); }
const std::vector<std::u16string>& debugLines() { return debugLog; }
void clearDebugLines() { debugLog.clear(); }
void setOtherInstance(bool running, bool hasWindow) {
    otherRunning = running;
    otherHasWindow = hasWindow;
    // Each new setup starts counting activations from zero.
    otherActivations = 0;
}
int otherInstanceActivations() { return otherActivations; }
}  // namespace headless

}  // namespace plat

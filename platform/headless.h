// Controls of the headless backend for tests: the virtual clock, the
// program folder, the OEM string, recorded message boxes, scripted input,
// what the program asked of its window and the display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::headless {

// The virtual clock moves only when the program sleeps or waits for its
// next timer.
void setTick(uint32_t now);
void advance(uint32_t ms);
// Called at the start of every sleep with its length, so a test can look
// at what a blocking sequence shows while it pauses; null stops it.
void setSleepWatcher(void (*watcher)(uint32_t ms));

void setProgramFolder(const std::string& folder);
void setOemInfo(const char16_t* text);
void setAvailableMemory(uint32_t bytes);

struct MessageBoxRecord {
    std::u16string text;
    std::u16string caption;
    uint32_t style;
};
const std::vector<MessageBoxRecord>& messageBoxes();
void clearMessageBoxes();

// Display. The frame buffer starts black and keeps what the program wrote;
// reading it returns the buffer the program wrote last (the ordinary one
// handed out by beginDraw, or the fixed one on the device that has it).
struct DisplayCalls {
    int openDisplay = 0;
    int closeDisplay = 0;
    int beginDraw = 0;
    int endDraw = 0;
};
const DisplayCalls& displayCalls();
// Pitches of the ordinary frame buffer in bytes (default 2, 480); lays the
// buffer out anew, black. False (and nothing changed) for a pair that would
// put two pixels in one place.
bool setFramePitch(int32_t x, int32_t y);
// Default pitches, both buffers black, counts zero.
void resetDisplay();
void fillFrameBuffer(uint16_t colour);
// Pixel (x, y) of the 240 x 320 portrait panel.
uint16_t framePixel(int32_t x, int32_t y);
// The whole panel, rows of 240 pixels top to bottom.
std::vector<uint16_t> frameSnapshot();

// Makes plat::replaceFile fail as on a full disk once it has written the
// given number of bytes of a file; -1 lets every write through again.
void failFileWritesAfter(int64_t bytes);

// Lines written with plat::debugOutput.
const std::vector<std::u16string>& debugLines();
void clearDebugLines();

// Pretends another instance holds the single-instance lock (and, with
// hasWindow, that its window can be found and activated).
void setOtherInstance(bool running, bool hasWindow);
// How often another instance's window was brought to the front.
int otherInstanceActivations();

// Scripted input, delivered to the newest window once the virtual clock
// reaches the given tick. Events of one tick arrive in the order scripted.
// Waiting for a timer never jumps past a scripted event.
enum class Pen { Down, Move, Up };
void scriptKey(uint32_t at, uint32_t virtualKey, bool down, bool autoRepeat = false);
void scriptPen(uint32_t at, Pen kind, uint32_t x, uint32_t y);
void scriptFocus(uint32_t at, bool gained);
void scriptClose(uint32_t at);
// Called each time the message loop has nothing left to handle and waits,
// with the virtual time, before the clock moves on: a test playing the
// game answers what the program shows there, scripting its next input (at
// that time or later). Null stops it.
void setIdleWatcher(void (*watcher)(uint32_t now));
// Drops the script, every window, timer and queued message and the
// records below.
void resetWindows();

// What the program asked of its windows.
struct WindowRecord {
    int created = 0;
    int destroyed = 0;
    int placements = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;  // the last placement
    int fullScreenCalls = 0;
    uint32_t fullScreenFlags = 0;
    int foregroundCalls = 0;
    bool inputOpen = false;
    bool penCaptured = false;
    // Set when the message loop waited with nothing that could ever come.
    bool ranDry = false;
};
const WindowRecord& windowRecord();

}  // namespace plat::headless

// OS services the engine needs from the machine it runs on: time, sleep,
// debug output, memory status, the program folder, message boxes, the
// single-instance lock, files and folders, and the C run-time pieces whose
// behaviour must match the handheld (random numbers, 16-bit text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

struct Window;  // opaque; see window.h

// Milliseconds, wrapping modulo 2^32. Starts far from 0 so that
// "now - 500" does not wrap right after start.
uint32_t tickCount();
void sleepMs(uint32_t ms);

// One line of debug output (16-bit text, no newline added).
void debugOutput(const char16_t* text);

// Available physical memory in bytes, capped to what fits in 32 bits.
uint32_t availablePhysicalMemory();

// The executable's folder, with a trailing '/'.
const std::string& programFolder();

// The OEM information string of the device.
const char16_t* oemInfo();

// Message box styles used by the game.
constexpr uint32_t MB_OK_STYLE = 0x00;
constexpr uint32_t MB_ICON_EXCLAMATION = 0x30;
int messageBox(Window* owner, const char16_t* text, const char16_t* caption, uint32_t style);

// Single-instance lock. Returns true when this process is the first holder
// of the named lock; the lock lives until the process ends.
bool acquireInstanceLock(const char* name);
// Finds the first instance's window by class and title and brings it to
// the front; false when there is none.
bool activateOtherInstance(const char* className, const char* title);

bool createDirectory(const std::string& hostPath);
// Replaces the file whole: the bytes go to a temporary file beside it
// (the name with ".new" added), which is renamed over the old file only
// once it is completely written, flushed and closed. On any failure the
// temporary file is removed, the old file stays as it was and the result
// is false.
bool replaceFile(const std::string& hostPath, const void* data, size_t size);
bool deleteFile(const std::string& hostPath);

// The handheld C library's generator: same sequence, range 0..32767.
constexpr int HANDHELD_RAND_MAX = 32767;
void seedRandom(uint32_t seed);
int random();

// 16-bit text helpers.
size_t wideLength(const char16_t* s);
int wideCompare(const char16_t* a, const char16_t* b);
char16_t* wideCopy(char16_t* dst, const char16_t* src);
// 16-bit text to UTF-8 (for host file names and messages).
std::string wideToUtf8(const char16_t* s);
std::u16string utf8ToWide(const char* s);

// Turns a program-relative 16-bit file name ('\' or '/' between folders)
// into a host path under the program folder. Each existing folder or file
// along the way is matched without regard to ASCII letter case, as the
// handheld's file system did; parts that do not exist keep their spelling.
// Names that would leave the program folder ("..", absolute) give "".
std::string hostPath(const char16_t* relative);
std::string hostPath(const char* relative);

}  // namespace plat

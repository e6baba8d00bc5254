// Controls of the headless backend for tests: the virtual clock, the
// program folder, the OEM string and recorded message boxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::headless {

// The virtual clock moves only when the program sleeps or waits for its
// next timer.
void setTick(uint32_t now);
void advance(uint32_t ms);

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

// Lines written with plat::debugOutput.
const std::vector<std::u16string>& debugLines();
void clearDebugLines();

}  // namespace plat::headless

/*
 * Builds a tiny four-channel module in memory, byte by byte, in which only the first channel plays
 * a note, so that a test can measure how much of it reaches the other side.
 */
#include "tests/sound/tracker_module.h"

#include <string>

namespace soundtest {

std::vector<uint8_t> leftOnlyMod() {
    std::vector<uint8_t> b(20, 0);  // title
    auto be16 = [&](int v) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    };
    const int words = 32;
    for (int i = 0; i < 31; ++i) {
        b.insert(b.end(), 22, 0);
        be16(i == 0 ? words : 0);
        b.push_back(0);                   // finetune
        b.push_back(i == 0 ? 64 : 0);     // volume
        be16(0);                          // loop start
        be16(i == 0 ? words : 1);         // loop length
    }
    b.push_back(1);    // orders
    b.push_back(127);
    b.insert(b.end(), 128, 0);
    for (char c : std::string("M.K.")) b.push_back(static_cast<uint8_t>(c));
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    // 428 is 0x1AC, so the first byte holds 1 and the second 0xAC.
    const int period = 428;
    pattern[0] = static_cast<uint8_t>(period >> 8);  // sample 1: high nibble 0
    pattern[1] = static_cast<uint8_t>(period);
    pattern[2] = 0x10;                               // low nibble of sample 1
    b.insert(b.end(), pattern.begin(), pattern.end());
    // Four 16-byte square waves fill the 64 bytes, so the loop repeats on a whole cycle.
    for (int i = 0; i < words * 2; ++i) b.push_back(static_cast<uint8_t>(i % 16 < 8 ? 100 : -100));
    return b;
}

}  // namespace soundtest

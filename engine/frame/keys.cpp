/*
 * Translates device key codes into engine keys and engine keys into mask bits, leaving codes it
 * does not know unchanged.
 */
#include "engine/frame/keys.h"

#include "engine/frame/display.h"

const KeyPair keyTable[] = {
    {0x25, KEY_LEFT},  {0x27, KEY_RIGHT}, {0x26, KEY_UP},   {0x28, KEY_DOWN}, {0x20, KEY_SPACE},
    {0x1B, KEY_ESCAPE}, {0x0D, KEY_ACTION}, {0x52, KEY_R},   {0xC1, KEY_APP1}, {0x31, KEY_APP1},
    {0xC2, KEY_APP2},  {0x32, KEY_APP2},  {0xC3, KEY_APP3}, {0x33, KEY_APP3}, {0xC4, KEY_APP4},
    {0x34, KEY_APP4},  {0x44, KEY_D},     {0x45, KEY_E},    {0x4D, KEY_M},    {0x42, KEY_B},
    {-1, -1},
};

int32_t mapKey(int32_t virtualKey) {
    for (const KeyPair* p = keyTable; p->virtualKey != -1; ++p)
        if (p->virtualKey == virtualKey) return p->engineKey;
    return virtualKey;
}

int32_t rotateArrowKey(int32_t virtualKey) {
    if (virtualKey < VK_LEFT || virtualKey > VK_DOWN) return virtualKey;
    // Turning the device a quarter turn moves every arrow one step along
    // left, up, right, down.
    int32_t steps;
    switch (displayOrientation) {
        case 2: steps = 1; break;
        case 3: steps = 2; break;
        case 4: steps = 3; break;
        default: return virtualKey;
    }
    // The arrows are the consecutive codes 0x25..0x28, so the offset wraps modulo 4: in
    // orientation 3, VK_DOWN gives (3 + 2) % 4 = 1, VK_UP.
    return VK_LEFT + (virtualKey - VK_LEFT + steps) % 4;
}

// mapKey passes unknown codes through, and shifting by 32 or more is undefined, hence the range
// test.
uint32_t bitFromIndex(int32_t i) { return i >= 0 && i <= 15 ? 1u << i : 0u; }

// The handheld's buttons as engine keys, and the input kinds that keys and
// pen share.
#pragma once

#include <cstdint>

// Engine key codes: what Screen::onKey receives and the bits of
// Screen::heldKeys.
constexpr int32_t KEY_LEFT = 0;
constexpr int32_t KEY_RIGHT = 1;
constexpr int32_t KEY_UP = 2;
constexpr int32_t KEY_DOWN = 3;
constexpr int32_t KEY_SPACE = 4;
constexpr int32_t KEY_ESCAPE = 5;
constexpr int32_t KEY_ACTION = 6;
constexpr int32_t KEY_R = 7;
constexpr int32_t KEY_APP1 = 8;
constexpr int32_t KEY_APP2 = 9;
constexpr int32_t KEY_APP3 = 10;
constexpr int32_t KEY_APP4 = 11;
constexpr int32_t KEY_D = 12;
constexpr int32_t KEY_E = 13;
constexpr int32_t KEY_M = 14;
constexpr int32_t KEY_B = 15;

// One numbering for key and pen events.
constexpr int32_t INPUT_KEY_DOWN = 1;
constexpr int32_t INPUT_KEY_UP = 2;
constexpr int32_t INPUT_POINTER_MOVE = 3;
constexpr int32_t INPUT_POINTER_DOWN = 4;
constexpr int32_t INPUT_POINTER_UP = 5;

// Virtual keys the frame treats specially.
constexpr int32_t VK_LEFT = 0x25;
constexpr int32_t VK_UP = 0x26;
constexpr int32_t VK_RIGHT = 0x27;
constexpr int32_t VK_DOWN = 0x28;
// Keys the device sends for its own use; the game never sees them.
constexpr int32_t VK_DROPPED_A = 0x84;
constexpr int32_t VK_DROPPED_B = 0x5B;

struct KeyPair {
    int32_t virtualKey;
    int32_t engineKey;
};
// Ended by {-1, -1}.
extern const KeyPair keyTable[];

// The engine key of the first pair holding the virtual key; a virtual key
// without a pair comes back unchanged.
int32_t mapKey(int32_t virtualKey);
// Turns the arrow keys with the display orientation (2, 3 and 4 turn them;
// every other orientation leaves them).
int32_t rotateArrowKey(int32_t virtualKey);
// 1 << i for i in 0..15, else 0.
uint32_t bitFromIndex(int32_t i);

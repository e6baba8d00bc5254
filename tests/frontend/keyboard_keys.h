// Where the pilot page's on-screen keyboard shows its keys, for tests that
// type on it with the pen.
#pragma once

#include <cstdint>

#include "game/frontend/menu_screen.h"

namespace fetest {

// The centre of key i of a keyboard whose top edge stands at `top`: rows of
// 10, 9 and 10 keys 24 pixels apart, the middle row set in by half a key.
inline void keyCentre(int32_t top, int32_t i, int32_t* x, int32_t* y) {
    if (i < 10) *x = 24 * i + 12, *y = top + 12;
    else if (i < 19) *x = 12 + 24 * (i - 10) + 12, *y = top + 36;
    else *x = 24 * (i - 19) + 12, *y = top + 60;
}

// The key that types c, -1 for none.
inline int32_t keyOf(char c) {
    for (int32_t i = 0; i < KEYBOARD_KEY_COUNT; ++i)
        if (keyboardKeys[i] == c) return i;
    return -1;
}

}  // namespace fetest

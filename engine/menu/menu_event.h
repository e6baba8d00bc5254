// What a menu page and its items say to each other: the events a page sends
// to an item and the results an item answers with.
#pragma once

#include <cstdint>

// Events. The argument of a key event is an engine key code; a pen event
// carries x OR (y << 16) in view coordinates; MENU_VARIABLE_CHANGED carries
// the address of the changed variable's value.
constexpr int32_t MENU_KEY = 1;
constexpr int32_t MENU_QUERY_SELECTABLE = 2;  // an item that can take the focus answers MENU_HANDLED
constexpr int32_t MENU_FOCUS_LOST = 3;
constexpr int32_t MENU_PEN_DOWN = 4;
constexpr int32_t MENU_PEN_MOVE = 5;
constexpr int32_t MENU_CLEAR_FOCUS = 6;
constexpr int32_t MENU_VARIABLE_CHANGED = 256;

// Results.
constexpr int32_t MENU_NOT_HANDLED = 1;
constexpr int32_t MENU_COMMAND = 3;     // out: a page name, or a command beginning with '*'
constexpr int32_t MENU_HANDLED = 4;
constexpr int32_t MENU_VALUE_TEXT = 5;  // out: a picture name for the item after the focused one
constexpr int32_t MENU_FOCUS_CHANGED = 6;

// The pen argument of a point and back. The halves are read as signed
// 16-bit numbers, so a point left of or above the view stays negative.
inline intptr_t menuPenArg(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint32_t>(y) << 16));
}
inline int32_t menuPenX(intptr_t arg) { return static_cast<int16_t>(static_cast<uint32_t>(arg) & 0xFFFFu); }
inline int32_t menuPenY(intptr_t arg) { return static_cast<int16_t>((static_cast<uint32_t>(arg) >> 16) & 0xFFFFu); }

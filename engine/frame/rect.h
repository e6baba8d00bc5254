// The engine's rectangle: right and bottom are exclusive.
#pragma once

#include <cstdint>

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

inline bool rectIsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

inline bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Overlap of two rectangles; rectangles that do not overlap give the empty
// rectangle (0, 0, 0, 0), so callers can test the result with rectIsEmpty.
inline Rect intersectRect(const Rect& a, const Rect& b) {
    Rect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (rectIsEmpty(r)) return Rect{0, 0, 0, 0};
    return r;
}

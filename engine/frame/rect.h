// The engine's rectangle: right and bottom are exclusive.
#pragma once

#include <cstdint>

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A rectangle from 64-bit edges, each held to the 32-bit range: sprite and
// item placements come from data files, and their sums may leave it.
inline Rect clampedRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    auto clamp = [](int64_t v) {
        return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    return Rect{clamp(left), clamp(top), clamp(right), clamp(bottom)};
}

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

// A growable list of rectangles on the engine heap, made and freed around
// each dirty-rectangle pass.
#pragma once

#include <cstdint>

#include "engine/frame/rect.h"

class RectList {
public:
    RectList() = default;
    ~RectList();
    RectList(const RectList&) = delete;
    RectList& operator=(const RectList&) = delete;

    // Appends a rectangle and returns its index; grows by a quarter plus 8.
    int32_t push(const Rect& r);
    void clear() { length = 0; }

    const Rect& operator[](int32_t i) const { return items[i]; }
    const Rect* begin() const { return items; }
    const Rect* end() const { return items + length; }

    Rect* items = nullptr;
    int32_t length = 0;
    int32_t capacity = 0;
};

// Everything shown on a screen is a display object on a layer: the object
// draws itself clipped to the dirty rectangles the layer hands it.
#pragma once

#include <cstdint>

#include "engine/frame/rect.h"

class Layer;
struct Surface;

// A changed offset redraws the object.
constexpr uint32_t DO_OFFSET_REDRAW = 0x08;
// The object takes the layer's size.
constexpr uint32_t DO_FOLLOW_SIZE = 0x20;
// The object takes the layer's offset.
constexpr uint32_t DO_FOLLOW_OFFSET = 0x40;
// While visible, the object paints every pixel of its rectangle whenever
// it is drawn (a 3D view that clears its own area): the layer does not
// draw the objects below it there.
constexpr uint32_t DO_OPAQUE = 0x100;

class DisplayObject {
public:
    DisplayObject() = default;
    virtual ~DisplayObject() = default;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Position and size changes mark the old and the new rectangle dirty.
    virtual void setPosition(int32_t x, int32_t y);
    virtual void setSize(int32_t width, int32_t height);
    // Stores a changed offset; with DO_OFFSET_REDRAW the object is redrawn.
    virtual void setOffset(int32_t x, int32_t y);
    // Draws into the surface, whose pixels stand at the layer's top-left
    // pixel and whose clip (layer coordinates) bounds what may change.
    virtual void draw(Surface& surface) = 0;
    // Called on every visible object before the layer collects its dirty
    // rectangles, so an object may mark more areas.
    virtual void prepareDraw() {}

    // Marks the object's rectangle dirty in its layer (and the screen).
    void invalidate();
    Rect bounds() const { return Rect{x, y, x + width, y + height}; }

    uint32_t flags = 0;
    Layer* layer = nullptr;
    int32_t visible = 0;  // bit 0: prepared and drawn
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

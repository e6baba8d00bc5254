// A layer of a screen: display objects sorted by z and a grid of the
// layer-relative areas to draw again. Every change of an object marks its
// rectangle here and, moved by the layer's position, in the screen's grid.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"
#include "engine/frame/dirty_grid.h"
#include "engine/frame/rect.h"

class DisplayObject;
class Screen;
struct Surface;

class Layer {
public:
    Layer();
    // Deletes every object.
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Both reset the grid over (x, y, x + width, y + height); a new size is
    // passed on to the objects that follow it.
    virtual void setPosition(int32_t x, int32_t y);
    virtual void setSize(int32_t width, int32_t height);
    // Passed on to the objects that follow the layer's offset.
    virtual void setOffset(int32_t x, int32_t y);

    // The layer becomes the object's owner; objects of equal z keep their
    // insertion order, so a later one draws on top.
    void addObject(DisplayObject* object, uint32_t z);
    // Deletes the object and redraws the layer; 0 (and nothing deleted)
    // when the layer does not hold it.
    int32_t removeObject(DisplayObject* object);

    // Marks a layer-relative rectangle dirty.
    void invalidate(const Rect& r);
    void invalidateAll();
    // Redraws the dirty rectangles into the surface, whose pixels stand at
    // the back buffer's top-left pixel; an object is not drawn where a
    // visible DO_OPAQUE object above it lies.
    void render(Surface& surface);
    // Clears the grid after a frame.
    void resetDirty();

    int32_t objectCount() const { return objects.length; }
    DisplayObject* objectAt(int32_t i) const { return objects.at<DisplayObject>(i); }
    uint32_t zAt(int32_t i) const { return objects.keyAt(i); }

    KeyedPtrVector objects;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    DirtyGrid grid{};
    Screen* screen = nullptr;  // set by the screen that adds the layer
};

/*
 * Moves and resizes invalidate before and after the fields change, because bounds() reads the
 * current fields: the first call covers the old rectangle, the second the new one.
 */
#include "engine/frame/display_object.h"

#include "engine/frame/layer.h"

void DisplayObject::invalidate() {
    if (layer) layer->invalidate(bounds());
}

void DisplayObject::setPosition(int32_t nx, int32_t ny) {
    invalidate();
    x = nx;
    y = ny;
    invalidate();
}

void DisplayObject::setSize(int32_t w, int32_t h) {
    invalidate();
    width = w;
    height = h;
    invalidate();
}

void DisplayObject::setOffset(int32_t ox, int32_t oy) {
    if (ox == offsetX && oy == offsetY) return;
    offsetX = ox;
    offsetY = oy;
    if (flags & DO_OFFSET_REDRAW) invalidate();
}

#include "engine/frame/layer.h"

#include "engine/frame/display_object.h"
#include "engine/frame/rect_list.h"
#include "engine/frame/surface.h"
#include "engine/frame/screen.h"

Layer::Layer() : objects(8, 1, &deleteAs<DisplayObject>) {}

Layer::~Layer() { objects.clear(); }

void Layer::setPosition(int32_t nx, int32_t ny) {
    x = nx;
    y = ny;
    resetDirty();
}

void Layer::setSize(int32_t w, int32_t h) {
    width = w;
    height = h;
    resetDirty();
    for (int32_t i = 0; i < objects.length; ++i) {
        DisplayObject* o = objectAt(i);
        if (o->flags & DO_FOLLOW_SIZE) o->setSize(w, h);
    }
}

void Layer::setOffset(int32_t ox, int32_t oy) {
    offsetX = ox;
    offsetY = oy;
    for (int32_t i = 0; i < objects.length; ++i) {
        DisplayObject* o = objectAt(i);
        if (o->flags & DO_FOLLOW_OFFSET) o->setOffset(ox, oy);
    }
}

void Layer::addObject(DisplayObject* object, uint32_t z) {
    object->layer = this;
    objects.insertSorted(object, z);
    object->setPosition(0, 0);
    if (object->flags & DO_FOLLOW_SIZE) object->setSize(width, height);
    if (object->flags & DO_FOLLOW_OFFSET) object->setOffset(offsetX, offsetY);
}

int32_t Layer::removeObject(DisplayObject* object) {
    if (!objects.remove(object)) return 0;
    delete object;
    invalidateAll();
    return 1;
}

void Layer::invalidate(const Rect& r) {
    grid.mark(r);
    if (screen) screen->grid.mark(Rect{r.left + x, r.top + y, r.right + x, r.bottom + y});
}

void Layer::invalidateAll() { invalidate(Rect{0, 0, width, height}); }

void Layer::resetDirty() { grid.reset(Rect{x, y, x + width, y + height}); }

void Layer::render(Surface& surface) {
    for (int32_t i = 0; i < objects.length; ++i) {
        DisplayObject* o = objectAt(i);
        if (o->visible & 1) o->prepareDraw();
    }
    RectList dirty;
    grid.toRects(dirty, Rect{0, 0, width, height});
    // Every layer starts from the back buffer's top-left pixel, so what an
    // earlier layer did to the surface leaves no trace here.
    Surface s = surface;
    s.pixels = surface.pixels + static_cast<intptr_t>(y) * surface.yPitch + static_cast<intptr_t>(x) * surface.xPitch;
    for (int32_t i = 0; i < objects.length; ++i) {
        DisplayObject* o = objectAt(i);
        if (!(o->visible & 1)) continue;
        Rect b = o->bounds();
        for (const Rect& r : dirty) {
            // Touching counts: edges are included.
            if (r.right >= b.left && r.bottom >= b.top && b.right >= r.left && b.bottom >= r.top) {
                s.clip = intersectRect(b, r);
                o->draw(s);
            }
        }
    }
}

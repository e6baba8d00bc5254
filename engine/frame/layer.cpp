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

namespace {

// The visible opaque objects of a frame, by index, lowest first. A layer
// holds a handful at most; any past the list are drawn over like others.
struct Covers {
    static constexpr int32_t MOST = 8;
    int32_t index[MOST];
    int32_t count = 0;
};

// Draws the object clipped to the parts of clip that no cover from number
// `from` on lies over.
void drawUncovered(DisplayObject* object, Surface& surface, const Rect& clip, const Layer& layer, const Covers& covers,
                   int32_t from) {
    for (int32_t k = from; k < covers.count; ++k) {
        const Rect c = intersectRect(layer.objectAt(covers.index[k])->bounds(), clip);
        if (rectIsEmpty(c)) continue;
        // Above, below, left and right of the covered part.
        const Rect parts[4] = {Rect{clip.left, clip.top, clip.right, c.top},
                               Rect{clip.left, c.bottom, clip.right, clip.bottom},
                               Rect{clip.left, c.top, c.left, c.bottom}, Rect{c.right, c.top, clip.right, c.bottom}};
        for (const Rect& part : parts)
            if (!rectIsEmpty(part)) drawUncovered(object, surface, part, layer, covers, k + 1);
        return;
    }
    surface.clip = clip;
    object->draw(surface);
}

}  // namespace

void Layer::render(Surface& surface) {
    Covers covers;
    for (int32_t i = 0; i < objects.length; ++i) {
        DisplayObject* o = objectAt(i);
        if (!(o->visible & 1)) continue;
        o->prepareDraw();
        if ((o->flags & DO_OPAQUE) && covers.count < Covers::MOST) covers.index[covers.count++] = i;
    }
    RectList dirty;
    grid.toRects(dirty, Rect{0, 0, width, height});
    // Every layer starts from the back buffer's top-left pixel, so what an
    // earlier layer did to the surface leaves no trace here.
    Surface s = surface;
    s.pixels = surface.pixels + static_cast<intptr_t>(y) * surface.yPitch + static_cast<intptr_t>(x) * surface.xPitch;
    int32_t firstCover = 0;
    for (int32_t i = 0; i < objects.length; ++i) {
        DisplayObject* o = objectAt(i);
        while (firstCover < covers.count && covers.index[firstCover] <= i) ++firstCover;
        if (!(o->visible & 1)) continue;
        Rect b = o->bounds();
        for (const Rect& r : dirty) {
            // Touching counts: edges are included.
            if (!(r.right >= b.left && r.bottom >= b.top && b.right >= r.left && b.bottom >= r.top)) continue;
            if (firstCover == covers.count) {
                s.clip = intersectRect(b, r);
                o->draw(s);
            } else {
                drawUncovered(o, s, intersectRect(b, r), *this, covers, firstCover);
            }
        }
    }
}

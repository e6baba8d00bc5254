/*
 * Tests how a Layer orders, places, invalidates, draws and deletes its objects. Probe objects
 * write each call into a Log and paint their clip in one colour, so a test can check both the
 * calls and the pixels on a Canvas. The usual path is to add probes, clear the dirty grid, make
 * one change, and then read the grid through dirtyRects() or render into the canvas. The layer
 * owns the objects added to it, so the tests delete only the layer. The expected rectangles follow
 * from grid cells 8 pixels wide and 10 high.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/display_object.h"
#include "engine/frame/layer.h"
#include "engine/frame/rect_list.h"
#include "engine/frame/surface.h"

namespace {

// Shared by the probes of one test. It has to outlive them, because even their destructor writes
// to it; the tests therefore declare it before the layer.
struct Log {
    std::string draws;  // object ids in draw order
    std::vector<Rect> clips;
    std::string prepared;
    int deleted = 0;
    int offsets = 0;
};

// Fills its clip with its own colour and records what it was asked.
class Probe : public DisplayObject {
public:
    // Sets visible itself, so a probe takes part in rendering unless the test hides it.
    Probe(Log& log, char id, uint16_t colour, uint32_t f = 0) : log_(log), id_(id), colour_(colour) {
        flags = f;
        visible = 1;
    }
    ~Probe() override { ++log_.deleted; }
    // Counts the call and still passes it on, so offsetX and offsetY change as they would in an
    // ordinary object.
    void setOffset(int32_t ox, int32_t oy) override {
        ++log_.offsets;
        DisplayObject::setOffset(ox, oy);
    }
    void prepareDraw() override { log_.prepared += id_; }
    // Appends one id and one clip per call, which keeps draws[i] and clips[i] about the same call.
    // Painting the full clip, without looking at the probe's own rectangle, makes a clip that is
    // too large visible in the pixels.
    void draw(Surface& s) override {
        log_.draws += id_;
        log_.clips.push_back(s.clip);
        for (int32_t y = s.clip.top; y < s.clip.bottom; ++y)
            for (int32_t x = s.clip.left; x < s.clip.right; ++x) *s.pixelAt(x, y) = colour_;
    }

private:
    Log& log_;
    char id_;
    uint16_t colour_;
};

struct Canvas {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(240 * 320, 0);
    // 480 is the row length in bytes, 240 pixels of 2 bytes. The surface points into the vector,
    // so the canvas must stay alive while it is used.
    Surface surface() { return Surface{16, 2, 480, reinterpret_cast<uint8_t*>(pixels.data()), Rect{0, 0, 240, 320}}; }
    uint16_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * 240 + x)]; }
};

// The caller deletes the layer, and with it the objects it then holds.
Layer* fullLayer() {
    auto* layer = new Layer();
    layer->setSize(240, 320);
    layer->setPosition(0, 0);
    layer->setOffset(0, 0);
    return layer;
}

// Passing the layer's bounds cuts off the part of an edge cell that lies outside the layer, so a
// fully marked layer reads as 0,0..240,320.
std::vector<Rect> dirtyRects(const Layer& l) {
    RectList list;
    l.grid.toRects(list, Rect{0, 0, l.width, l.height});
    return std::vector<Rect>(list.begin(), list.end());
}

TEST(Layer, EqualZKeepsInsertionOrderAndLowerZDrawsFirst) {
    Log log;
    Layer* layer = fullLayer();
    auto* a = new Probe(log, 'a', 1, DO_FOLLOW_SIZE);
    auto* b = new Probe(log, 'b', 2, DO_FOLLOW_SIZE);
    auto* c = new Probe(log, 'c', 3, DO_FOLLOW_SIZE);
    auto* d = new Probe(log, 'd', 4, DO_FOLLOW_SIZE);
    layer->addObject(a, 10);
    layer->addObject(b, 10);
    layer->addObject(c, 5);
    // The largest unsigned z must sort last. Taken as a signed number it would be -1 and come
    // before the object with z 5.
    layer->addObject(d, 0xFFFFFFFFu);
    ASSERT_EQ(layer->objectCount(), 4);
    EXPECT_EQ(layer->objectAt(0), c);
    EXPECT_EQ(layer->objectAt(1), a);
    EXPECT_EQ(layer->objectAt(2), b);
    EXPECT_EQ(layer->objectAt(3), d);
    // A hidden object keeps its place in the list but gets neither prepareDraw nor draw, which is
    // why 'd' is missing from both strings below.
    d->visible = 0;

    Canvas canvas;
    Surface s = canvas.surface();
    layer->grid.markAll();
    layer->render(s);
    EXPECT_EQ(log.prepared, "cab");
    EXPECT_EQ(log.draws, "cab");
    EXPECT_EQ(canvas.at(0, 0), 2);  // the later of the two z 10 objects lies on top
    EXPECT_EQ(canvas.at(239, 319), 2);
    delete layer;
    EXPECT_EQ(log.deleted, 4);
}

TEST(Layer, AddObjectPlacesAndSizesByFlags) {
    Log log;
    Layer* layer = fullLayer();
    layer->setOffset(5, 7);
    auto* follows = new Probe(log, 'f', 1, DO_FOLLOW_SIZE | DO_FOLLOW_OFFSET);
    auto* plain = new Probe(log, 'p', 1, 0);
    // These positions are lost: addObject moves both objects to 0,0. The size of the plain one
    // survives, while the following one takes the layer's size. Tests that need a position
    // therefore set it after adding.
    follows->setPosition(30, 40);
    plain->setPosition(30, 40);
    plain->setSize(16, 16);
    layer->addObject(follows, 1);
    layer->addObject(plain, 1);
    EXPECT_EQ(follows->layer, layer);
    EXPECT_EQ((Rect{follows->x, follows->y, follows->width, follows->height}), (Rect{0, 0, 240, 320}));
    EXPECT_EQ(follows->offsetX, 5);
    EXPECT_EQ(follows->offsetY, 7);
    EXPECT_EQ((Rect{plain->x, plain->y, plain->width, plain->height}), (Rect{0, 0, 16, 16}));
    EXPECT_EQ(plain->offsetX, 0);

    // A later resize of the layer reaches the objects that follow its size and leaves the plain
    // one at 16.
    layer->setSize(100, 50);
    EXPECT_EQ(follows->width, 100);
    EXPECT_EQ(follows->height, 50);
    EXPECT_EQ(plain->width, 16);
    delete layer;
}

TEST(Layer, SetOffsetReachesEachFollowingObjectOnce) {
    Log log;
    Layer* layer = fullLayer();
    auto* a = new Probe(log, 'a', 1, DO_FOLLOW_OFFSET);
    auto* b = new Probe(log, 'b', 1, DO_FOLLOW_OFFSET | DO_OFFSET_REDRAW);
    auto* c = new Probe(log, 'c', 1, 0);
    layer->addObject(a, 1);
    layer->addObject(b, 2);
    layer->addObject(c, 3);
    // Sized after adding, one grid cell each. Any marks this makes are dropped by resetDirty()
    // below.
    for (Probe* p : {a, b, c}) p->setSize(8, 10);
    b->setPosition(100, 100);
    // Adding an object may already pass on an offset, so counting starts afresh here.
    log.offsets = 0;
    layer->resetDirty();
    layer->setOffset(3, 4);
    EXPECT_EQ(log.offsets, 2);
    EXPECT_EQ(a->offsetX, 3);
    EXPECT_EQ(b->offsetY, 4);
    EXPECT_EQ(c->offsetX, 0);
    // Only the object that redraws on an offset change marks itself.
    std::vector<Rect> want = {{96, 100, 112, 120}};
    // The object spans 100..108 by 100..110. Column 100 / 8 = 12 starts at 96 and column 108 / 8 =
    // 13 ends at 112; row 110 / 10 = 11 ends at 120.
    EXPECT_EQ(dirtyRects(*layer), want);
    // The same offset again changes nothing.
    layer->resetDirty();
    layer->setOffset(3, 4);
    EXPECT_EQ(layer->grid.dirtyArea(), 0);
    delete layer;
}

TEST(Layer, MovingAnObjectMarksOldAndNewRectangles) {
    Log log;
    Layer* layer = fullLayer();
    auto* o = new Probe(log, 'o', 1);
    layer->addObject(o, 1);
    o->setSize(16, 20);
    layer->resetDirty();
    o->setPosition(80, 100);  // old 0,0..16,20 and new 80,100..96,120
    // The cell holding the right or bottom edge coordinate is marked too. For the old place, 16 /
    // 8 = 2 is the third column, ending at 24, and 20 / 10 = 2 is the third row, ending at 30.
    std::vector<Rect> want = {{0, 0, 24, 30}, {80, 100, 104, 130}};
    EXPECT_EQ(dirtyRects(*layer), want);
    delete layer;
}

TEST(Layer, RemoveObjectDeletesOnlyWhatTheLayerHolds) {
    Log log;
    Layer* layer = fullLayer();
    auto* held = new Probe(log, 'h', 1);
    // Lives on the stack and was never added, so the layer must refuse it and must not delete it.
    Probe stranger(log, 's', 1);
    layer->addObject(held, 1);
    layer->resetDirty();
    EXPECT_EQ(layer->removeObject(&stranger), 0);
    EXPECT_EQ(log.deleted, 0);
    EXPECT_EQ(layer->objectCount(), 1);
    EXPECT_EQ(layer->grid.dirtyArea(), 0);

    // Removal deletes the object, so held must not be used after this line. The whole layer is
    // marked, not just the object's rectangle.
    EXPECT_EQ(layer->removeObject(held), 1);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(layer->objectCount(), 0);
    std::vector<Rect> all = {{0, 0, 240, 320}};
    EXPECT_EQ(dirtyRects(*layer), all);
    delete layer;
}

TEST(Layer, RenderDrawsOnlyTouchedObjectsClippedToDirtyRectangles) {
    Log log;
    Layer* layer = fullLayer();
    auto* near = new Probe(log, 'n', 7);
    auto* far = new Probe(log, 'f', 9);
    layer->addObject(near, 1);
    layer->addObject(far, 2);
    near->setSize(40, 40);
    far->setPosition(200, 300);
    far->setSize(20, 20);
    layer->resetDirty();
    layer->invalidate(Rect{10, 10, 20, 15});  // cells x 8..24, y 10..20

    Canvas canvas;
    Surface s = canvas.surface();
    layer->render(s);
    EXPECT_EQ(log.draws, "n");
    ASSERT_EQ(log.clips.size(), 1u);
    // The clip is the full block of dirty cells rather than the smaller rectangle that was
    // invalidated. Its right and bottom edges are exclusive, so column 24 stays unpainted.
    EXPECT_EQ(log.clips[0], (Rect{8, 10, 24, 20}));
    EXPECT_EQ(canvas.at(8, 10), 7);
    EXPECT_EQ(canvas.at(7, 10), 0);
    EXPECT_EQ(canvas.at(24, 19), 0);
    delete layer;
}

TEST(Layer, RenderStartsFromTheLayersTopLeftPixel) {
    Log log;
    auto* layer = new Layer();
    layer->setSize(100, 60);
    layer->setPosition(50, 70);
    layer->addObject(new Probe(log, 'o', 5, DO_FOLLOW_SIZE), 1);
    layer->invalidateAll();

    Canvas canvas;
    Surface s = canvas.surface();
    layer->render(s);
    layer->render(s);  // the surface handed in is left as it was
    EXPECT_EQ(s.pixels, reinterpret_cast<uint8_t*>(canvas.pixels.data()));
    // Objects draw in layer coordinates: their 0,0 lands on canvas pixel 50,70 and their 99,59 on
    // 149,129. The zeros checked next lie just outside those corners.
    EXPECT_EQ(canvas.at(50, 70), 5);
    EXPECT_EQ(canvas.at(149, 129), 5);
    EXPECT_EQ(canvas.at(49, 70), 0);
    EXPECT_EQ(canvas.at(150, 129), 0);
    EXPECT_EQ(canvas.at(50, 130), 0);
    delete layer;
}

TEST(Layer, ObjectsBelowAVisibleOpaqueObjectAreNotDrawnUnderIt) {
    // The whole layer is redrawn; a cover inside it, one over its top-left
    // corner and one wholly outside the ground's rows, each visible and
    // hidden. The cover paints nothing itself, so whatever the ground
    // painted under it shows.
    const Rect covers[] = {{0, 40, 240, 96}, {0, 0, 64, 48}, {0, 300, 240, 320}};
    for (const Rect& cover : covers)
        for (const int32_t shown : {1, 0}) {
            Log log;
            Layer* layer = fullLayer();
            auto* ground = new Probe(log, 'g', 3);
            ground->setSize(240, 200);
            auto* opaque = new Probe(log, 'o', 0, DO_OPAQUE);
            opaque->setPosition(cover.left, cover.top);
            opaque->setSize(cover.right - cover.left, cover.bottom - cover.top);
            opaque->visible = shown;
            auto* above = new Probe(log, 'a', 5);
            above->setPosition(16, 64);
            above->setSize(8, 8);
            layer->addObject(ground, 1);
            layer->addObject(opaque, 2);
            layer->addObject(above, 3);
            ground->setSize(240, 200);
            // The positions are set again because addObject has put the objects at 0,0.
            opaque->setPosition(cover.left, cover.top);
            above->setPosition(16, 64);
            layer->invalidateAll();

            Canvas canvas;
            Surface s = canvas.surface();
            layer->render(s);
            for (int32_t y = 0; y < 320; ++y)
                for (int32_t x = 0; x < 240; ++x) {
                    const bool covered = shown && x >= cover.left && x < cover.right && y >= cover.top && y < cover.bottom;
                    const bool onTop = x >= 16 && x < 24 && y >= 64 && y < 72;
                    // The topmost object wins, then the ground where no cover is shown, else the
                    // empty canvas. With the first cover, pixel 100,50 is 0 while it is shown and
                    // 3 while hidden; pixel 20,70 is 5 in both cases.
                    const uint16_t want = onTop ? 5 : y < 200 && !covered ? 3 : 0;
                    ASSERT_EQ(canvas.at(x, y), want) << x << "," << y << " cover " << cover.left << "," << cover.top
                                                     << " shown " << shown;
                }
            // The ground is never handed an empty part of its area.
            for (size_t i = 0; i < log.draws.size(); ++i) {
                // The ground may be drawn in several pieces around the cover, so each of its calls
                // is checked.
                if (log.draws[i] == 'g') {
                    EXPECT_FALSE(rectIsEmpty(log.clips[i]));
                }
            }
            delete layer;
        }
}

}  // namespace

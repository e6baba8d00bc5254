/*
 * Tests presentFrame() from the objects on the layers to the pixels of the headless frame buffer.
 * The fixture opens a display, builds a screen with one full-size layer and makes it the global
 * currentScreen, which presentFrame() works on without taking an argument. Tests then add objects,
 * present, and read the buffer back. To see which pixels a frame copies, they first fill the
 * buffer with SENTINEL and afterwards count what changed. The global frameCounter also matters,
 * because each hundredth frame redraws everything.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/background_object.h"
#include "engine/frame/display.h"
#include "engine/frame/fade_object.h"
#include "engine/frame/globals.h"
#include "engine/frame/layer.h"
#include "engine/frame/present_frame.h"
#include "engine/frame/rect_list.h"
#include "engine/frame/screen.h"
#include "engine/frame/surface.h"
#include "engine/gfx2d/image.h"
#include "platform/headless.h"
#include "tests/support/frame_capture.h"

namespace {

// Must differ from each colour drawn in a test that counts with pixelsReached(), or copied pixels
// would look untouched.
constexpr uint16_t SENTINEL = 0x0841;

// Counts its draws and fills its clip.
class Counter : public DisplayObject {
public:
    // Follows the layer's size by default. A test that wants a small box has to clear flags before
    // adding it.
    explicit Counter(uint16_t c) : colour(c) {
        flags = DO_FOLLOW_SIZE;
        visible = 1;
    }
    void draw(Surface& s) override {
        ++draws;
        for (int32_t y = s.clip.top; y < s.clip.bottom; ++y)
            for (int32_t x = s.clip.left; x < s.clip.right; ++x) *s.pixelAt(x, y) = colour;
    }
    uint16_t colour;
    int draws = 0;
};

// Counts prepareFrame and afterPresent around each frame.
class CountingScreen : public Screen {
public:
    using Screen::Screen;
    // These overrides replace the Screen versions without calling them, so the tests see only the
    // counts.
    void prepareFrame() override { ++prepared; }
    void afterPresent() override { ++presented; }
    int prepared = 0;
    int presented = 0;
};

class PresentFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // The headless display is reached through free functions and not held by the fixture, so
        // it is reset before each test.
        plat::headless::resetDisplay();
        plat::headless::setOemInfo(u"Quillon Headless");
        display.open(1, 240, 320);
        screen = new CountingScreen(&display, "Test");
        // Set only after the screen exists and cleared again before TearDown() deletes it, so the
        // global does not point to a dead screen.
        currentScreen = screen;
        layer = screen->addLayer(0, 0, 240, 320, 0);
    }
    void TearDown() override {
        currentScreen = nullptr;
        // The screen was built with a pointer to the display, so it goes first. Its layers are not
        // deleted separately by the tests.
        delete screen;
        display.close();
    }

    int32_t pixelsReached() {
        int32_t n = 0;
        for (uint16_t p : plat::headless::frameSnapshot()) n += p != SENTINEL;
        return n;
    }

    Display display;
    CountingScreen* screen = nullptr;
    Layer* layer = nullptr;
};

TEST_F(PresentFrame, ShowsTheLayersThroughTheDisplay) {
    auto* bg = new BackgroundObject();
    bg->setColour(0xFFFF);
    layer->addObject(bg, 0);
    auto* fade = new FadeObject();
    layer->addObject(fade, 1);
    fade->setLevel(16);
    // The counter runs on from earlier tests, so only its increase is checked.
    uint32_t before = frameCounter;
    presentFrame();
    EXPECT_EQ(frameCounter, before + 1);
    EXPECT_EQ(screen->prepared, 1);
    EXPECT_EQ(screen->presented, 1);
    // White under a black fade at level 16 gives 15, 31 and 15 in the three channels, which is
    // 0x7BEF.
    for (uint16_t p : plat::headless::frameSnapshot()) ASSERT_EQ(p, 0x7BEF);
    // Grids are clear after the frame.
    EXPECT_EQ(screen->grid.dirtyArea(), 0);
    EXPECT_EQ(layer->grid.dirtyArea(), 0);
}

TEST_F(PresentFrame, OnlyChangedAreasReachTheFrameBuffer) {
    auto* bg = new BackgroundObject();
    bg->setColour(0x1111);
    layer->addObject(bg, 0);
    auto* box = new Counter(0xF800);
    // Cleared before addObject(), which would otherwise stretch the box over the whole layer and
    // leave nothing unchanged to test.
    box->flags = 0;
    layer->addObject(box, 1);
    box->setSize(16, 20);
    // Keeps the three frames of this test away from a multiple of 100, where a full redraw would
    // spoil the pixel counts.
    frameCounter = 1;
    // Shows the first, complete frame, so that the sentinel frame that follows contains only the
    // effect of the move.
    presentFrame();
    plat::headless::fillFrameBuffer(SENTINEL);

    // Moving the box marks its old and new place, in the layer and, moved
    // by the layer position, in the screen grid.
    box->setPosition(40, 60);
    RectList rects;
    screen->grid.toRects(rects, Rect{0, 0, 240, 320});
    std::vector<Rect> got(rects.begin(), rects.end());
    // The new place 40..56 by 60..80 grows to the cells holding its edge coordinates: 56 / 8 = 7
    // ends at 64 and 80 / 10 = 8 ends at 90.
    std::vector<Rect> want = {{0, 0, 24, 30}, {40, 60, 64, 90}};
    EXPECT_EQ(got, want);
    presentFrame();
    EXPECT_EQ(pixelsReached(), 24 * 30 + 24 * 30);
    EXPECT_EQ(plat::headless::framePixel(40, 60), 0xF800);
    EXPECT_EQ(plat::headless::framePixel(0, 0), 0x1111);
    // The first column to the right of the old place's cells, which must not be copied.
    EXPECT_EQ(plat::headless::framePixel(24, 0), SENTINEL);

    // A frame without changes copies nothing.
    plat::headless::fillFrameBuffer(SENTINEL);
    presentFrame();
    EXPECT_EQ(pixelsReached(), 0);
}

TEST_F(PresentFrame, EveryHundredthFrameRedrawsEverything) {
    auto* c = new Counter(0x2222);
    layer->addObject(c, 0);
    frameCounter = 1;
    presentFrame();  // the new screen starts fully marked
    for (uint32_t start : {97u, 197u}) {
        // The counter goes up by one per call, so from 97 the third presentFrame() is the
        // hundredth frame. The second start value shows that the redraw comes back and is not tied
        // to 100 alone.
        frameCounter = start;
        c->draws = 0;
        plat::headless::fillFrameBuffer(SENTINEL);
        presentFrame();  // 98
        presentFrame();  // 99
        EXPECT_EQ(c->draws, 0);
        EXPECT_EQ(pixelsReached(), 0);
        presentFrame();  // 100, 200
        EXPECT_EQ(c->draws, 1);
        EXPECT_EQ(pixelsReached(), 240 * 320);
        for (uint16_t p : plat::headless::frameSnapshot()) ASSERT_EQ(p, 0x2222);
        presentFrame();  // 101, 201
        EXPECT_EQ(c->draws, 1);
    }
}

TEST_F(PresentFrame, LaterLayersDrawOverEarlierOnes) {
    // Covers columns 60 to 159 and rows 80 to 129. The checks below look at its corner pixels and
    // their neighbours outside.
    Layer* top = screen->addLayer(60, 80, 100, 50, 5);
    auto* under = new BackgroundObject();
    under->setColour(0x001F);
    layer->addObject(under, 0);
    auto* over = new BackgroundObject();
    over->setColour(0xFFE0);
    top->addObject(over, 0);
    top->invalidateAll();
    presentFrame();
    EXPECT_EQ(plat::headless::framePixel(59, 80), 0x001F);
    EXPECT_EQ(plat::headless::framePixel(60, 80), 0xFFE0);
    EXPECT_EQ(plat::headless::framePixel(159, 129), 0xFFE0);
    EXPECT_EQ(plat::headless::framePixel(160, 129), 0x001F);
    EXPECT_EQ(plat::headless::framePixel(159, 130), 0x001F);
}

// A picture background, a colour band on a narrower layer and a half fade
// over part of the screen, as the headless display shows it.
TEST_F(PresentFrame, ComposedFrameMatchesTheStoredOne) {
    Image picture;
    ASSERT_TRUE(picture.allocate(240, 320, false));
    for (int32_t y = 0; y < 320; ++y)
        for (int32_t x = 0; x < 240; ++x) {
            // Red rises from 0 to 31 across the width and green from 0 to 63 down the height,
            // while blue switches between 8 and 31 in 20-pixel squares. Pixel 20,0 has red 620 /
            // 239 = 2, green 0 and blue 31, giving 0x101F.
            uint32_t r = static_cast<uint32_t>(x * 31 / 239), g = static_cast<uint32_t>(y * 63 / 319);
            uint32_t b = ((x / 20 + y / 20) & 1) ? 31u : 8u;
            picture.pixels[y * 240 + x] = static_cast<uint16_t>((r << 11) | (g << 5) | b);
        }
    auto* bg = new BackgroundObject();
    bg->image = &picture;
    layer->addObject(bg, 0);

    Layer* band = screen->addLayer(20, 140, 200, 40, 1);
    auto* bandFill = new BackgroundObject();
    bandFill->setColour(0xFD20);
    band->addObject(bandFill, 0);
    band->invalidateAll();

    // Starts at row 200, below the band that ends at row 180, so the fade darkens only the
    // picture.
    Layer* shade = screen->addLayer(0, 200, 240, 120, 2);
    auto* fade = new FadeObject();
    shade->addObject(fade, 0);
    fade->setLevel(16);

    presentFrame();
    // An EXPECT, so the line after it still runs when the comparison fails.
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "display_composed_frame"));

    // The picture is a local and is gone before TearDown() deletes the screen, so the background
    // must let go of it here.
    bg->image = nullptr;  // the picture belongs to this test, not the cache
}

}  // namespace

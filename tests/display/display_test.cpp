#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/heap.h"
#include "engine/frame/dirty_grid.h"
#include "engine/frame/display.h"
#include "engine/frame/surface.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/os.h"

namespace {

constexpr uint16_t SENTINEL = 0x1234;

// A picture where every pixel differs from its neighbours and, being odd,
// from the sentinel.
uint16_t pattern(int32_t x, int32_t y) { return static_cast<uint16_t>(((x * 7 + y * 1031) << 1) | 1); }

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::resetDisplay();
        plat::headless::setOemInfo(u"Quillon Headless");
    }
    void TearDown() override { display.close(); }

    void openWithPattern(int32_t orientation) {
        display.open(orientation, 240, 320);
        for (int32_t y = 0; y < display.height; ++y)
            for (int32_t x = 0; x < display.width; ++x) display.backBuffer[y * display.width + x] = pattern(x, y);
        grid.reset(Rect{0, 0, display.width, display.height});
        plat::headless::fillFrameBuffer(SENTINEL);
    }

    // The back-buffer pixel that should show at portrait (px, py).
    uint16_t expected(int32_t px, int32_t py) const {
        if (displayOrientation == 1) return pattern(px, py);
        return pattern(display.width - 1 - py, px);
    }

    // Pixels that reached the frame buffer; every one must be right.
    int32_t countArrived() {
        int32_t n = 0;
        for (int32_t y = 0; y < 320; ++y)
            for (int32_t x = 0; x < 240; ++x) {
                uint16_t v = plat::headless::framePixel(x, y);
                if (v == SENTINEL) continue;
                ++n;
                EXPECT_EQ(v, expected(x, y)) << "at " << x << "," << y;
                if (v != expected(x, y)) return -1;
            }
        return n;
    }

    Display display;
    DirtyGrid grid{};
};

TEST_F(DisplayTest, OpenSetsPortraitOrLandscapeLayout) {
    display.open(1, 240, 320);
    EXPECT_EQ(displayOrientation, 1);
    EXPECT_EQ(display.width, 240);
    EXPECT_EQ(display.height, 320);
    EXPECT_EQ(display.yPitch, 480);
    EXPECT_EQ(display.xPitch, 2);
    EXPECT_EQ(display.bitsPerPixel, 16);
    EXPECT_EQ(fixedFrameBuffer, 0);
    EXPECT_EQ(frameXPitch, 2);
    EXPECT_EQ(frameYPitch, 480);
    EXPECT_EQ(plat::headless::displayCalls().openDisplay, 1);

    Display wide;
    wide.open(2, 240, 320);
    EXPECT_EQ(displayOrientation, 2);
    EXPECT_EQ(wide.width, 320);
    EXPECT_EQ(wide.height, 240);
    EXPECT_EQ(wide.yPitch, 640);
    wide.close();
}

TEST_F(DisplayTest, BackBufferStartsBlack) {
    // Leave a dirty block of the same size behind for the allocator to reuse.
    void* junk = heapAlloc(240 * 320 * 2);
    std::memset(junk, 0xAB, 240 * 320 * 2);
    heapFree(junk);
    display.open(1, 240, 320);
    for (int32_t i = 0; i < 240 * 320; ++i) ASSERT_EQ(display.backBuffer[i], 0) << "pixel " << i;
}

TEST_F(DisplayTest, PresentCopiesOnlyDirtyCellsAndClearsTheGrid) {
    openWithPattern(1);
    grid.mark(Rect{10, 10, 20, 20});  // columns 1-2, rows 1-2: x 8..24, y 10..30
    display.present(grid);
    EXPECT_EQ(countArrived(), 16 * 20);
    EXPECT_EQ(plat::headless::framePixel(8, 10), pattern(8, 10));
    EXPECT_EQ(plat::headless::framePixel(24, 10), SENTINEL);
    EXPECT_EQ(grid.dirtyArea(), 0);
    EXPECT_EQ(plat::headless::displayCalls().beginDraw, 1);
    EXPECT_EQ(plat::headless::displayCalls().endDraw, 1);

    // Nothing dirty: nothing copied, the draw calls still pair up.
    plat::headless::fillFrameBuffer(SENTINEL);
    display.present(grid);
    EXPECT_EQ(countArrived(), 0);
    EXPECT_EQ(plat::headless::displayCalls().endDraw, 2);
}

TEST_F(DisplayTest, MoreThanAThirdDirtyCopiesTheWholeScreen) {
    openWithPattern(1);
    // 10 columns over all 32 rows: 320 cells of 80 pixels, exactly a third.
    grid.mark(Rect{0, 0, 79, 320});
    EXPECT_EQ(grid.dirtyArea(), 25600);
    display.present(grid);
    EXPECT_EQ(countArrived(), 25600);

    plat::headless::fillFrameBuffer(SENTINEL);
    grid.mark(Rect{0, 0, 79, 320});
    grid.mark(Rect{200, 0, 201, 1});  // one cell more
    display.present(grid);
    EXPECT_EQ(countArrived(), 240 * 320);
}

TEST_F(DisplayTest, ABandOfWholeRowsArrivesAsItIs) {
    openWithPattern(1);
    // Rows 45 to 124 of the whole width: cells of 10 rows take rows 40 to
    // 129, less than a third of the screen.
    grid.mark(Rect{0, 45, 239, 124});
    display.present(grid);
    EXPECT_EQ(countArrived(), 240 * 90);
    for (const int32_t y : {40, 45, 124, 129})
        for (const int32_t x : {0, 239})
            EXPECT_EQ(plat::headless::framePixel(x, y), pattern(x, y)) << x << "," << y;
    EXPECT_EQ(plat::headless::framePixel(0, 39), SENTINEL);
    EXPECT_EQ(plat::headless::framePixel(239, 130), SENTINEL);
}

TEST_F(DisplayTest, LandscapeIsTurnedIntoPortrait) {
    openWithPattern(2);
    grid.mark(Rect{10, 20, 30, 40});  // 10 x 8 cells: x 10..40, y 16..48
    display.present(grid);
    // Landscape (lx, ly) shows at portrait (ly, 319 - lx).
    EXPECT_EQ(countArrived(), 30 * 32);
    EXPECT_EQ(plat::headless::framePixel(16, 319 - 10), pattern(10, 16));
    EXPECT_EQ(plat::headless::framePixel(47, 319 - 39), pattern(39, 47));

    // No one-third rule in landscape, and the whole picture lands as the
    // whole portrait screen.
    plat::headless::fillFrameBuffer(SENTINEL);
    grid.mark(Rect{0, 0, 320, 240});
    display.present(grid);
    EXPECT_EQ(countArrived(), 240 * 320);
}

// Frame buffers laid out by every pitch pair of portrait and turned panels
// receive the same picture as a plain pixel-by-pixel copy would give.
TEST_F(DisplayTest, EveryPitchPairMatchesAPlainCopy) {
    const plat::FramePitch pitches[] = {
        {2, 480}, {-2, 480},  {2, -480}, {-2, -480}, {2, 640},  {-2, -640},
        {640, -2}, {-640, 2}, {640, 2},  {-640, -2}, {2, 482}, {-962, 2},
    };
    const Rect partial[] = {{0, 0, 5, 5}, {37, 101, 200, 290}, {230, 0, 240, 320}};
    for (int32_t orientation : {1, 2}) {
        for (plat::FramePitch p : pitches) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << " pitch " << p.x << "," << p.y);
            ASSERT_TRUE(plat::headless::setFramePitch(p.x, p.y));
            openWithPattern(orientation);
            EXPECT_EQ(frameXPitch, p.x);
            EXPECT_EQ(frameYPitch, p.y);
            for (const Rect& r : partial) grid.mark(r);
            display.present(grid);
            EXPECT_GT(countArrived(), 0);
            grid.markAll();
            display.present(grid);
            EXPECT_EQ(countArrived(), 240 * 320);
            display.close();
        }
    }
}

TEST_F(DisplayTest, FixedFrameBufferDeviceWritesWithoutDrawCalls) {
    plat::headless::setOemInfo(FIXED_FRAME_BUFFER_DEVICE);
    openWithPattern(1);
    EXPECT_EQ(fixedFrameBuffer, 1);
    EXPECT_EQ(frameXPitch, -640);
    EXPECT_EQ(frameYPitch, 2);
    grid.mark(Rect{0, 0, 240, 320});
    display.present(grid);
    EXPECT_EQ(countArrived(), 240 * 320);
    EXPECT_EQ(plat::headless::displayCalls().beginDraw, 0);
    EXPECT_EQ(plat::headless::displayCalls().endDraw, 0);
}

TEST_F(DisplayTest, OnlyTheExactOemStringMeansTheFixedBuffer) {
    for (const char16_t* oem : {u"Compaq iPAQ H3800 ", u"compaq ipaq h3800", u"Compaq iPAQ H380", u""}) {
        plat::headless::setOemInfo(oem);
        display.open(1, 240, 320);
        EXPECT_EQ(fixedFrameBuffer, 0) << plat::wideToUtf8(oem);
        EXPECT_EQ(frameXPitch, 2);
    }
}

// copySurfaceRect between two memory surfaces: every rule (row copy, whole
// block, full-screen turn, the fixed-pitch loops and the general one) gives
// a plain copy.
TEST(CopySurfaceRect, EveryRuleGivesAPlainCopy) {
    struct Layout {
        int32_t xp, yp;
    };
    const Layout sources[] = {{2, 480}, {2, 640}, {640, -2}, {-4, 1280}};
    const Layout dests[] = {{2, 480}, {640, -2}, {-640, 2}, {2, -480}, {-2, -640}, {962, -2}};
    const Rect rects[] = {{0, 0, 240, 320}, {0, 0, 240, 100}, {3, 5, 7, 9}, {1, 90, 239, 300}, {0, 0, 0, 0}};
    auto span = [](Layout l) {
        int32_t ax = l.xp < 0 ? -l.xp : l.xp, ay = l.yp < 0 ? -l.yp : l.yp;
        return std::pair<size_t, intptr_t>(static_cast<size_t>(ax * 239 + ay * 319 + 2),
                                           (l.xp < 0 ? ax * 239 : 0) + (l.yp < 0 ? ay * 319 : 0));
    };
    for (Layout sl : sources)
        for (Layout dl : dests)
            for (const Rect& r : rects) {
                SCOPED_TRACE(testing::Message() << "src " << sl.xp << "," << sl.yp << " dst " << dl.xp << ","
                                                << dl.yp << " rect " << r.left << "," << r.top << "," << r.right
                                                << "," << r.bottom);
                auto [sn, so] = span(sl);
                auto [dn, dOff] = span(dl);
                std::vector<uint8_t> sbuf(sn), dbuf(dn, 0xEE);
                Surface s{16, sl.xp, sl.yp, sbuf.data() + so, {}};
                Surface d{16, dl.xp, dl.yp, dbuf.data() + dOff, {}};
                for (int32_t y = 0; y < 320; ++y)
                    for (int32_t x = 0; x < 240; ++x) *s.pixelAt(x, y) = pattern(x, y);
                copySurfaceRect(s, d, r);
                int32_t wrong = 0;
                for (int32_t y = 0; y < 320; ++y)
                    for (int32_t x = 0; x < 240; ++x) {
                        bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                        uint16_t want = inside ? pattern(x, y) : 0xEEEE;
                        wrong += *d.pixelAt(x, y) != want;
                    }
                EXPECT_EQ(wrong, 0);
            }
}

TEST(CopySurfaceRect, FullScreenTurnMatchesTheTurnedLayout) {
    std::vector<uint16_t> src(240 * 320), dst(240 * 320, 0);
    for (int32_t y = 0; y < 320; ++y)
        for (int32_t x = 0; x < 240; ++x) src[static_cast<size_t>(y * 240 + x)] = pattern(x, y);
    // Turned: 240 rows of 320 pixels; pixel (x, y) at row x, column 319 - y.
    uint8_t* origin = reinterpret_cast<uint8_t*>(dst.data()) + 2 * 319;
    blitRotatedFullScreen(reinterpret_cast<const uint8_t*>(src.data()), origin);
    for (int32_t y = 0; y < 320; ++y)
        for (int32_t x = 0; x < 240; ++x)
            ASSERT_EQ(dst[static_cast<size_t>(x * 320 + 319 - y)], pattern(x, y)) << x << "," << y;
}

}  // namespace

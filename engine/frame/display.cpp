#include "engine/frame/display.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/foundation/block_ops.h"
#include "engine/foundation/heap.h"
#include "engine/frame/dirty_grid.h"
#include "engine/frame/globals.h"
#include "engine/frame/rect_list.h"
#include "engine/frame/surface.h"
#include "platform/display.h"
#include "platform/os.h"
#include "platform/window.h"

int32_t displayOrientation = 0;
int32_t fixedFrameBuffer = 0;
int32_t frameXPitch = 0;
int32_t frameYPitch = 0;

const char16_t FIXED_FRAME_BUFFER_DEVICE[] = u"Compaq iPAQ H3800";

namespace {

constexpr int32_t PORTRAIT_W = 240;
constexpr int32_t PORTRAIT_H = 320;
constexpr int32_t OEM_CHARS = 100;
constexpr int32_t TILE = 96;


bool oemIsFixedFrameBufferDevice() {
    // Only the first characters of the OEM string are read, as the device
    // query returns at most that many.
    const char16_t* oem = plat::oemInfo();
    char16_t buf[OEM_CHARS];
    int32_t n = 0;
    while (oem && oem[n] && n < OEM_CHARS - 1) {
        buf[n] = oem[n];
        ++n;
    }
    buf[n] = 0;
    return plat::wideCompare(buf, FIXED_FRAME_BUFFER_DEVICE) == 0;
}

template <int32_t N>
using Pitch = std::integral_constant<int32_t, N>;

// Column by column inside 96 x 96 tiles, so that both sides' accesses stay
// within a small block however the pitches run. The pitch arguments are
// either run-time values or compile-time constants.
template <class SX, class SY, class DX, class DY>
inline void tiledCopy(const uint8_t* src, uint8_t* dst, const Rect& r, SX sx, SY sy, DX dx, DY dy) {
    for (int32_t tx = r.left; tx < r.right; tx += TILE) {
        int32_t txEnd = tx + TILE < r.right ? tx + TILE : r.right;
        for (int32_t ty = r.top; ty < r.bottom; ty += TILE) {
            int32_t tyEnd = ty + TILE < r.bottom ? ty + TILE : r.bottom;
            for (int32_t x = tx; x < txEnd; ++x) {
                const uint8_t* s = src + static_cast<intptr_t>(x) * sx + static_cast<intptr_t>(ty) * sy;
                uint8_t* d = dst + static_cast<intptr_t>(x) * dx + static_cast<intptr_t>(ty) * dy;
                for (int32_t y = ty; y < tyEnd; ++y) {
                    std::memcpy(d, s, 2);
                    s += static_cast<intptr_t>(sy);
                    d += static_cast<intptr_t>(dy);
                }
            }
        }
    }
}

// The y pitches of portrait and turned frame buffers, either sign: each
// pair gets a loop with both y pitches fixed at compile time.
constexpr int32_t COMMON_Y_PITCHES[] = {2, -2, 480, -480, 640, -640};
constexpr int32_t COMMON_COUNT = 6;

using CopyLoop = void (*)(const Surface&, const Surface&, const Rect&);

template <int32_t SY, int32_t DY>
void copyWithYPitches(const Surface& s, const Surface& d, const Rect& r) {
    tiledCopy(s.pixels, d.pixels, r, s.xPitch, Pitch<SY>{}, d.xPitch, Pitch<DY>{});
}

template <size_t... I>
constexpr auto makeLoopTable(std::index_sequence<I...>) {
    return std::array<CopyLoop, sizeof...(I)>{
        &copyWithYPitches<COMMON_Y_PITCHES[I / COMMON_COUNT], COMMON_Y_PITCHES[I % COMMON_COUNT]>...};
}

constexpr auto LOOPS = makeLoopTable(std::make_index_sequence<COMMON_COUNT * COMMON_COUNT>{});

int32_t commonIndex(int32_t pitch) {
    for (int32_t i = 0; i < COMMON_COUNT; ++i)
        if (COMMON_Y_PITCHES[i] == pitch) return i;
    return -1;
}

}  // namespace

void blitRotatedFullScreen(const uint8_t* source, uint8_t* destination) {
    // Two vertically adjacent source pixels land side by side in the turned
    // buffer: (x, r + 1) at the lower address, (x, r) above it.
    for (int32_t r = 0; r < PORTRAIT_H; r += 2) {
        const uint8_t* row0 = source + r * 480;
        const uint8_t* row1 = row0 + 480;
        uint8_t* d = destination - 2 * (r + 1);
        for (int32_t x = 0; x < PORTRAIT_W; x += 3) {
            for (int32_t k = 0; k < 3; ++k) {
                uint16_t a, b;
                std::memcpy(&a, row0 + 2 * (x + k), 2);
                std::memcpy(&b, row1 + 2 * (x + k), 2);
                uint32_t pair = static_cast<uint32_t>(b) | (static_cast<uint32_t>(a) << 16);
                std::memcpy(d + 640 * (x + k), &pair, 4);
            }
        }
    }
}

void copySurfaceRect(const Surface& s, const Surface& d, const Rect& r) {
    if (rectIsEmpty(r)) return;
    if (s.xPitch == 2 && d.xPitch == 2 && s.yPitch > 0) {
        // Whole rows follow each other without a gap: one block.
        if (r.left == 0 && r.right == s.yPitch / 2 && s.yPitch == d.yPitch) {
            copyBlock(d.pixelAt(0, r.top), s.pixelAt(0, r.top), static_cast<size_t>(r.right) * (r.bottom - r.top) * 2);
            return;
        }
        size_t bytes = static_cast<size_t>(r.right - r.left) * 2;
        for (int32_t y = r.top; y < r.bottom; ++y) std::memcpy(d.pixelAt(r.left, y), s.pixelAt(r.left, y), bytes);
        return;
    }
    if (s.xPitch == 2 && s.yPitch == 480 && d.xPitch == 640 && d.yPitch == -2) {
        if (r.left == 0 && r.top == 0 && r.right == PORTRAIT_W && r.bottom == PORTRAIT_H) {
            blitRotatedFullScreen(s.pixels, d.pixels);
            return;
        }
        tiledCopy(s.pixels, d.pixels, r, Pitch<2>{}, Pitch<480>{}, Pitch<640>{}, Pitch<-2>{});
        return;
    }
    int32_t si = commonIndex(s.yPitch), di = commonIndex(d.yPitch);
    if (si >= 0 && di >= 0) {
        LOOPS[static_cast<size_t>(si * COMMON_COUNT + di)](s, d, r);
        return;
    }
    tiledCopy(s.pixels, d.pixels, r, s.xPitch, s.yPitch, d.xPitch, d.yPitch);
}

Display::~Display() { heapFree(backBuffer); }

void Display::open(int32_t orientation, int32_t w, int32_t h) {
    displayOrientation = orientation;
    if (oemIsFixedFrameBufferDevice()) {
        fixedFrameBuffer = 1;
        frameXPitch = plat::FIXED_FRAME_PITCH.x;
        frameYPitch = plat::FIXED_FRAME_PITCH.y;
    } else {
        fixedFrameBuffer = 0;
        plat::FramePitch p = plat::framePitch();
        frameXPitch = p.x;
        frameYPitch = p.y;
    }
    plat::openDisplay(mainWindow);
    xPitch = 2;
    bitsPerPixel = 16;
    if (orientation == 1) {
        width = PORTRAIT_W;
        height = PORTRAIT_H;
        yPitch = 480;
    } else {
        width = PORTRAIT_H;
        height = PORTRAIT_W;
        yPitch = 640;
    }
    // The buffer is sized from the arguments but never smaller than the
    // picture that present reads from it; it starts black.
    int32_t pixels = w * h > width * height ? w * h : width * height;
    heapFree(backBuffer);
    backBuffer = static_cast<uint16_t*>(heapAlloc(pixels * 2));
    std::memset(backBuffer, 0, static_cast<size_t>(pixels) * 2);
    // The window covers the physical portrait panel in both orientations.
    plat::placeWindow(mainWindow, 0, 0, PORTRAIT_W, PORTRAIT_H);
}

void Display::present(DirtyGrid& grid) {
    Rect bounds{0, 0, width, height};
    uint8_t* frame = fixedFrameBuffer == 1 ? plat::fixedFrameBufferAddress() : plat::beginDraw();
    Surface dst{16, frameXPitch, frameYPitch, frame, Rect{0, 0, PORTRAIT_W, PORTRAIT_H}};
    uint8_t* back = reinterpret_cast<uint8_t*>(backBuffer);
    bool portrait = displayOrientation == 1;
    // In landscape the back buffer is read turned into portrait, starting
    // from the last pixel of its first row.
    Surface src = portrait ? Surface{16, 2, 480, back, bounds}
                           : Surface{16, yPitch, -xPitch, back + 2 * (width - 1), bounds};
    // Past a third of the screen one copy of it all is cheaper than walking
    // many rectangles.
    if (portrait && grid.dirtyArea() > width * height / 3) grid.markAll();
    RectList list;
    grid.toRects(list, bounds);
    for (const Rect& r : list) {
        Rect c = portrait ? r : Rect{r.top, width - r.right, r.bottom, width - r.left};
        copySurfaceRect(src, dst, c);
    }
    grid.reset(bounds);
    if (fixedFrameBuffer == 0) plat::endDraw();
}

void Display::close() { plat::closeDisplay(); }

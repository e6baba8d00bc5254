/*
 * Paints the part of a layer that a dirty clip covers, either from a picture or in one colour. The
 * draw method trims the clip first, then picks the cheapest route the surface's pitches allow: one
 * block for gapless full rows, row copies for adjacent pixels, single pixels otherwise. A picture
 * takes precedence over the colour.
 */
#include "engine/frame/background_object.h"

#include <cstring>

#include "engine/foundation/block_ops.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/frame/surface.h"
#include "engine/gfx2d/image.h"

BackgroundObject::BackgroundObject() {
    // 0x78 includes DO_OFFSET_REDRAW, DO_FOLLOW_SIZE and DO_FOLLOW_OFFSET but not DO_OPAQUE, so
    // the layer still draws what lies below, which a picture smaller than the clip leaves showing.
    flags = 0x78;
    visible = 1;
}

BackgroundObject::~BackgroundObject() {
    if (image && imageCache) imageCache->release(image);
}

namespace {

constexpr int32_t ROW_BUFFER = 480;

void putRow(const Surface& s, int32_t x, int32_t y, const uint16_t* src, int32_t n) {
    if (s.xPitch == 2) {
        std::memcpy(s.pixelAt(x, y), src, static_cast<size_t>(n) * 2);
        return;
    }
    for (int32_t i = 0; i < n; ++i) *s.pixelAt(x + i, y) = src[i];
}

}  // namespace

void BackgroundObject::draw(Surface& s) {
    Rect c = s.clip;
    // A negative edge would index before the picture's first pixel.
    if (c.left < 0) c.left = 0;
    if (c.top < 0) c.top = 0;
    if (image) {
        const int32_t iw = image->width, ih = image->height;
        if (c.right > iw) c.right = iw;
        if (c.bottom > ih) c.bottom = ih;
        if (rectIsEmpty(c)) return;
        // One block copy only when the surface rows follow each other
        // without a gap; a picture narrower than the surface goes row by
        // row, or its rows would run on into the next surface row.
        if (c.left == 0 && c.top == 0 && c.right == iw && c.bottom == ih && iw == width && s.xPitch == 2 &&
            s.yPitch == iw * 2) {
            copyBlock(s.pixels, image->pixels, static_cast<size_t>(iw) * ih * 2);
            return;
        }
        for (int32_t y = c.top; y < c.bottom; ++y)
            putRow(s, c.left, y, image->pixels + static_cast<intptr_t>(y) * iw + c.left, c.right - c.left);
        return;
    }
    if (rectIsEmpty(c)) return;
    const int32_t n = c.right - c.left;
    if (colour == 0) {
        if (c.left == 0 && s.xPitch == 2 && s.yPitch > 0 && c.right == s.yPitch / 2) {
            fillCells(s.pixelAt(0, c.top), static_cast<size_t>(c.bottom - c.top) * s.yPitch / 2, 0);
            return;
        }
        for (int32_t y = c.top; y < c.bottom; ++y) {
            if (s.xPitch == 2) {
                fillCells(s.pixelAt(c.left, y), static_cast<size_t>(n), 0);
                continue;
            }
            for (int32_t x = c.left; x < c.right; ++x) *s.pixelAt(x, y) = 0;
        }
        return;
    }
    uint16_t row[ROW_BUFFER];
    // Wider clips reuse this row in pieces: with n = 600, fill is 480 and each line is put as 480
    // and then 120 pixels.
    const int32_t fill = n < ROW_BUFFER ? n : ROW_BUFFER;
    for (int32_t i = 0; i < fill; ++i) row[i] = colour;
    for (int32_t y = c.top; y < c.bottom; ++y)
        for (int32_t x = c.left; x < c.right; x += ROW_BUFFER)
            putRow(s, x, y, row, c.right - x < ROW_BUFFER ? c.right - x : ROW_BUFFER);
}

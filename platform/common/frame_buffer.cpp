/*
 * Keeps the panel's 16-bit pixels at byte offsets built from one signed pitch per axis, so rows,
 * columns and mirrored orders all fit. A layout call must come first: it sizes the storage and
 * fixes where pixel (0, 0) lies, and the pixel accessors count from there. A pitch pair read from
 * text must pass the validity test.
 */
#include "platform/common/frame_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat::detail {

bool validFramePitch(FramePitch p) {
    // Both pitches even (16-bit pixels) and one of them spanning a whole
    // line of the other, so that no two pixels share a place.
    int32_t ax = std::abs(p.x), ay = std::abs(p.y);
    if (ax == 0 || ay == 0 || (ax & 1) || (ay & 1)) return false;
    return (ax == 2 && ay >= 2 * PANEL_WIDTH) || (ay == 2 && ax >= 2 * PANEL_HEIGHT);
}

bool parseFramePitch(const char* text, FramePitch* out) {
    if (!text) return false;
    int x = 0, y = 0;
    char tail = 0;
    // The %c catches trailing text: "640,-2x" converts three fields and is refused.
    if (std::sscanf(text, "%d,%d%c", &x, &y, &tail) != 2) return false;
    FramePitch p{x, y};
    if (!validFramePitch(p)) return false;
    *out = p;
    return true;
}

void FrameBuffer::layout(FramePitch pitch) {
    pitch_ = pitch;
    intptr_t spanX = static_cast<intptr_t>(std::abs(pitch.x)) * (PANEL_WIDTH - 1);
    intptr_t spanY = static_cast<intptr_t>(std::abs(pitch.y)) * (PANEL_HEIGHT - 1);
    // For 640,-2 spanY is 638, so pixel (0, 0) lies at byte 638 and rising y walks down to byte 0.
    originOffset_ = (pitch.x < 0 ? spanX : 0) + (pitch.y < 0 ? spanY : 0);
    storage_.assign(static_cast<size_t>(spanX + spanY + 2), 0);
}

uint16_t FrameBuffer::pixel(int32_t x, int32_t y) const {
    uint16_t v;
    std::memcpy(&v, storage_.data() + offsetOf(x, y), 2);
    return v;
}

void FrameBuffer::setPixel(int32_t x, int32_t y, uint16_t v) {
    std::memcpy(storage_.data() + offsetOf(x, y), &v, 2);
}

void FrameBuffer::toPortrait(uint16_t* out) const {
    if (pitch_.x == 2 && pitch_.y == 2 * PANEL_WIDTH) {
        std::memcpy(out, storage_.data(), PANEL_WIDTH * PANEL_HEIGHT * 2);
        return;
    }
    for (int32_t y = 0; y < PANEL_HEIGHT; ++y)
        for (int32_t x = 0; x < PANEL_WIDTH; ++x) out[y * PANEL_WIDTH + x] = pixel(x, y);
}

}  // namespace plat::detail

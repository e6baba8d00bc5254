// The unscaled blitter's first step, inline for the sprite view's loop:
// most sprites a view holds miss most of the rectangles it is drawn for,
// and this test is all they cost.
#pragma once

#include <cstdint>

#include "engine/gfx2d/blit.h"
#include "engine/gfx2d/blit_pixel.h"
#include "engine/gfx2d/sprite.h"

// Draws the frame placed at (left, top), which meets the clip.
void blitPlacedSprite(Surface& surface, Sprite& sprite, const BlitClip& clip, int64_t left, int64_t top);

// blitSprite: the part of a frame the picture holds is never larger than
// the frame, so a frame that misses the clip draws nothing and its pixels
// need not be found. The rows come first: the rectangles are bands of
// rows, which most of the sprites they miss lie above or below. In 64
// bits: placements far outside the screen must clip away, not wrap.
inline void blitSpriteInline(Surface& surface, Sprite& sprite, const BlitClip& clip) {
    const int64_t top =
        static_cast<int64_t>(sprite.y) - clip.originY + blit::anchorShiftY(sprite.flags, sprite.frameHeight);
    if (clip.top >= top + sprite.frameHeight || clip.bottom <= top) return;
    const int64_t left =
        static_cast<int64_t>(sprite.x) - clip.originX + blit::anchorShiftX(sprite.flags, sprite.frameWidth);
    if (clip.left >= left + sprite.frameWidth || clip.right <= left) return;
    blitPlacedSprite(surface, sprite, clip, left, top);
}

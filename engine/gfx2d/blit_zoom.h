// Scaled and rotated sprite blitters and the sine of tenths of degrees they
// turn by. Zoom is a fixed-point factor, 1024 = 1.0; angles are 16.16
// degrees. A zoom of 0 or less draws nothing.
#pragma once

#include <cstdint>

#include "engine/gfx2d/blit.h"

// sin(i / 10 degrees) x 16384, truncated toward zero, for i = 0 to 3599.
// Built from integer arithmetic alone, so it is the same on every machine.
extern const int16_t (&degreeSineTable)[3600];

// Sine of a 16.16 angle in degrees as 16.16, from the table; odd in the
// angle, resolution one tenth of a degree.
int32_t sinDegrees(int32_t angle);

// Nearest-neighbour scaling, anchored by the GRAB bits like blitSprite, in
// the modes without colour key plus the keyed copy and the keyed layer,
// lighten and darken blends.
void blitSpriteZoomed(Surface& surface, Sprite& sprite, const BlitClip& clip);

// Scaling with a four-sample average for smoother edges; colour-keyed
// modes only (with or without layer and pixel alpha).
void blitSpriteHqZoomed(Surface& surface, Sprite& sprite, const BlitClip& clip);

// Rotation and scaling about the sprite's position (whatever its GRAB
// bits) by inverse mapping; keyed copy and lighten only. The frame's first
// column and row (and for odd sizes its last ones) never show.
void blitSpriteRotoZoomed(Surface& surface, Sprite& sprite, const BlitClip& clip);

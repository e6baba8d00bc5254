// The sprite blitters' shared placement record and the unscaled blitter.
// Every blitter draws one frame of a sprite into a 16-bit surface, writing
// only inside the clip rectangle. The drawing mode is the sprite's flags
// masked with BLIT_MODE_MASK; a mode a blitter has no rule for draws
// nothing. All blending is per RGB565 channel with weights 0 to 32.
#pragma once

#include <cstdint>

class DisplayObject;
class Sprite;
struct Surface;

struct BlitClip {
    int32_t originX;  // subtracted from the sprite's x to get surface columns
    int32_t originY;  // subtracted from the sprite's y to get surface rows
    int32_t top;      // clip rectangle in surface coordinates,
    int32_t left;     // right and bottom exclusive
    int32_t right;
    int32_t bottom;
};

// Flags that choose how pixels are combined: the scaling bits, ALPHA_AUTO,
// the anchor and INVISIBLE are not part of it. The flip and rotate bits
// are, so a sprite with any of them matches no mode and draws nothing.
constexpr uint32_t BLIT_MODE_MASK = 0xFFF0F7;

// The fifty-per-cent blend: colour key, ALPHA_SEMI and the bit that .spr
// files write as FLIPVERT.
constexpr uint32_t BLIT_MODE_HALF = 0x34;

// Draws the sprite's current frame unscaled at its anchor point. A sprite
// with ALPHA_PIXEL over a picture without alpha plane loses that flag.
void blitSprite(Surface& surface, Sprite& sprite, const BlitClip& clip);

// Draws a sprite outside any view. Without a clip record the clip is made
// from the display object (its position, offset and rectangle) and the
// surface's clip, as a sprite view makes its own. Unscaled, zoomed and
// rotated sprites go to their blitters; other scaling bits draw nothing.
// Neither INVISIBLE nor the layer alpha is tested here.
void drawSprite(DisplayObject* object, Surface& surface, Sprite& sprite, const BlitClip* clip);

// The clip record a display object gives its sprites on a surface.
BlitClip makeBlitClip(const DisplayObject& object, const Surface& surface);

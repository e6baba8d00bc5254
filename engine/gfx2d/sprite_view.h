// The display object that owns a layer's sprites, sorted by z, and turns
// their changes into dirty rectangles of its layer. So far it holds the
// sprite list and the marking half; drawing the sprites arrives with the
// sprite blitters, which is why draw is still left to a subclass.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"
#include "engine/frame/display_object.h"

class Sprite;

class SpriteView : public DisplayObject {
public:
    SpriteView();
    // Deletes every sprite without invalidating.
    ~SpriteView() override;

    // Marks the sprite's rectangle in the layer, when the view is in one.
    void invalidateSprite(Sprite* sprite);
    // The view takes over the sprite at (x, y, z); frame 0 keeps the
    // current frame; flags become (flags | setBits) & ~clearBits.
    void addSprite(Sprite* sprite, int32_t x, int32_t y, uint32_t z, int32_t frame, uint32_t setBits,
                   uint32_t clearBits);
    // Hands the sprite back to the caller after marking its rectangle.
    void detachSprite(Sprite* sprite);
    // Marks the new rectangle of every sprite changed since the last draw.
    void prepareDraw() override;

    SortedPairList sprites;
};

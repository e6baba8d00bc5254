// The display object that owns a layer's sprites, sorted by z, draws them
// with the blitter their scaling bits select and turns their changes into
// dirty rectangles of its layer, so that a still sprite costs nothing.
//
// Sprite coordinates are view coordinates: a sprite at (sx, sy) is drawn at
// layer position (x + sx - offsetX, y + sy - offsetY).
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

    // Invalidates every sprite's rectangle, then deletes all sprites.
    void clear();
    // Marks the sprite's rectangle in the layer, when the view is in one.
    void invalidateSprite(Sprite* sprite);
    // Selects another frame of the sprite and marks it.
    void setSpriteFrame(Sprite* sprite, int32_t frame);
    // The view takes over the sprite at (x, y, z); frame 0 keeps the
    // current frame; flags become (flags | setBits) & ~clearBits.
    void addSprite(Sprite* sprite, int32_t x, int32_t y, uint32_t z, int32_t frame, uint32_t setBits,
                   uint32_t clearBits);
    // A new sprite of the named definition, added as by addSprite.
    Sprite* createSprite(const char16_t* definitionName, int32_t x, int32_t y, uint32_t z, int32_t frame,
                         uint32_t setBits, uint32_t clearBits);
    // Marks the sprite's rectangle, takes it from the view and deletes it.
    // A sprite the view does not hold is left alone (0 returned), so a
    // sprite of another view or of its own user is never deleted here.
    int32_t removeSprite(Sprite* sprite);
    // Hands the sprite back to the caller after marking its rectangle.
    void detachSprite(Sprite* sprite);

    // Marks the new rectangle of every sprite changed since the last draw.
    void prepareDraw() override;
    // Draws every visible sprite, lowest z first, clipped to the surface's
    // clip and the view's rectangle.
    void draw(Surface& surface) override;

    int32_t spriteCount() const { return sprites.length; }
    Sprite* spriteAt(int32_t i) const { return sprites.at<Sprite>(i); }

    SortedPairList sprites;

private:
    void forgetSprites();
};

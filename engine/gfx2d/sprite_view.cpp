/*
 * Keeps sprites in a list sorted by z, reports their rectangles to the layer when something
 * changes and paints them on request. A sprite points back to its view from addSprite until it
 * leaves, and that link is cut before the sprite is deleted. Changes made through the view mark
 * the layer at once, while a sprite with dirty set waits for prepareDraw, which must run before
 * draw for its new rectangle to be repainted. Painting picks a blitter from the sprite's scaling
 * bits.
 */
#include "engine/gfx2d/sprite_view.h"

#include "engine/frame/layer.h"
#include "engine/frame/surface.h"
#include "engine/gfx2d/blit.h"
#include "engine/gfx2d/blit_sprite.h"
#include "engine/gfx2d/blit_zoom.h"
#include "engine/gfx2d/sprite.h"

SpriteView::SpriteView() : sprites(8, 1, deleteAs<Sprite>) {
    flags = DO_OFFSET_REDRAW | DO_FOLLOW_SIZE | DO_FOLLOW_OFFSET;
    visible = 1;
}

// The sprites die with the view; they must not try to leave it on the way.
void SpriteView::forgetSprites() {
    for (int32_t i = 0; i < sprites.length; ++i) spriteAt(i)->view = nullptr;
}

SpriteView::~SpriteView() { forgetSprites(); }

void SpriteView::clear() {
    for (int32_t i = 0; i < sprites.length; ++i) invalidateSprite(spriteAt(i));
    // The links are cut before the list deletes the sprites, and the rectangles are marked while
    // the sprites still exist.
    forgetSprites();
    sprites.clear();
}

void SpriteView::invalidateSprite(Sprite* sprite) {
    // The origin passed is the view's scroll less its place in the layer: with x 10 and offsetX 30
    // it is 20, so a sprite at 50 lands at layer position 30.
    if (layer) layer->invalidate(sprite->bounds(offsetX - x, offsetY - y));
}

void SpriteView::setSpriteFrame(Sprite* sprite, int32_t frame) {
    if (frame == sprite->frame) return;
    sprite->setFrame(frame);
    invalidateSprite(sprite);
}

void SpriteView::addSprite(Sprite* sprite, int32_t sx, int32_t sy, uint32_t sz, int32_t frame, uint32_t setBits,
                           uint32_t clearBits) {
    sprite->x = sx;
    sprite->y = sy;
    sprite->z = sz;
    if (frame != 0) sprite->setFrame(frame);
    sprite->view = this;
    // Clearing comes last, so a bit in both masks ends up off.
    sprite->flags = (sprite->flags | setBits) & ~clearBits;
    sprites.insertSorted(sprite, sz);
    invalidateSprite(sprite);
}

Sprite* SpriteView::createSprite(const char16_t* definitionName, int32_t sx, int32_t sy, uint32_t sz, int32_t frame,
                                 uint32_t setBits, uint32_t clearBits) {
    Sprite* sprite = new Sprite;
    sprite->setDefinition(definitionName);
    addSprite(sprite, sx, sy, sz, frame, setBits, clearBits);
    return sprite;
}

int32_t SpriteView::removeSprite(Sprite* sprite) {
    if (!sprite || sprites.indexOf(sprite) < 0) return 0;
    invalidateSprite(sprite);
    // Removing takes the sprite off the list without freeing it, which detachSprite relies on too.
    sprites.remove(sprite);
    sprite->view = nullptr;
    delete sprite;
    return 1;
}

void SpriteView::detachSprite(Sprite* sprite) {
    invalidateSprite(sprite);
    sprites.remove(sprite);
    sprite->view = nullptr;
}

void SpriteView::prepareDraw() {
    for (int32_t i = 0; i < sprites.length; ++i) {
        Sprite* sprite = spriteAt(i);
        if (sprite->dirty == 1) {
            if (layer) layer->invalidate(sprite->bounds(offsetX - x, offsetY - y));
            sprite->dirty = 0;
        }
    }
}

void SpriteView::draw(Surface& surface) {
    const BlitClip clip = makeBlitClip(*this, surface);
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;
    for (int32_t i = 0; i < sprites.length; ++i) {
        Sprite& sprite = *spriteAt(i);
        if (sprite.flags & INVISIBLE) continue;
        if ((sprite.flags & ALPHA_LAYER) && sprite.alpha == 0) continue;
        const uint32_t scaling = sprite.flags & RZ_MASK;
        if (scaling == 0) {
            blitSpriteInline(surface, sprite, clip);
            continue;
        }
        // At zoom 1.0 (and no turn) a centred sprite looks the same unscaled,
        // and the unscaled blitter is the fastest.
        const bool centred = ((sprite.flags >> 24) & 0xF) == 0xC;
        // GRAB_CENTER shifted down by 24 is 0xC, so the anchor counts as centred when both centre
        // bits are set and the bottom and right bits are not.
        const bool plain = sprite.zoom == 1024 && centred;
        switch (scaling) {
            case RZ_ZOOMED:
                if (plain) blitSprite(surface, sprite, clip);
                else blitSpriteZoomed(surface, sprite, clip);
                break;
            case RZ_HQZOOMED:
                if (plain) blitSprite(surface, sprite, clip);
                else blitSpriteHqZoomed(surface, sprite, clip);
                break;
            case RZ_ROTOZOOMED:
                if (plain && sprite.angle == 0) blitSprite(surface, sprite, clip);
                else blitSpriteRotoZoomed(surface, sprite, clip);
                break;
            // Combined scaling bits, such as 0x300, match no case, and the sprite is not drawn.
            default: break;
        }
    }
}

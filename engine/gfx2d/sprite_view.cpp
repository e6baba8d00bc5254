#include "engine/gfx2d/sprite_view.h"

#include "engine/frame/layer.h"
#include "engine/gfx2d/sprite.h"

SpriteView::SpriteView() : sprites(8, 1, deleteAs<Sprite>) {
    flags = DO_OFFSET_REDRAW | DO_FOLLOW_SIZE | DO_FOLLOW_OFFSET;
}

SpriteView::~SpriteView() = default;

void SpriteView::invalidateSprite(Sprite* sprite) {
    if (layer) layer->invalidate(sprite->bounds(offsetX - x, offsetY - y));
}

void SpriteView::addSprite(Sprite* sprite, int32_t sx, int32_t sy, uint32_t sz, int32_t frame, uint32_t setBits,
                           uint32_t clearBits) {
    sprite->x = sx;
    sprite->y = sy;
    sprite->z = sz;
    if (frame != 0) sprite->setFrame(frame);
    sprite->view = this;
    sprite->flags = (sprite->flags | setBits) & ~clearBits;
    sprites.insertSorted(sprite, sz);
    invalidateSprite(sprite);
}

void SpriteView::detachSprite(Sprite* sprite) {
    invalidateSprite(sprite);
    sprites.remove(sprite);
    sprite->view = nullptr;
}

void SpriteView::prepareDraw() {
    for (int32_t i = 0; i < sprites.length; ++i) {
        Sprite* sprite = sprites.at<Sprite>(i);
        if (sprite->dirty == 1) {
            if (layer) layer->invalidate(sprite->bounds(offsetX - x, offsetY - y));
            sprite->dirty = 0;
        }
    }
}

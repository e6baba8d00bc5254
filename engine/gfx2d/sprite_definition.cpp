/*
 * Holds what sprites of one kind share: a picture reference and a growing list of named
 * animations. addAnimation takes over the strings it is given, and clear frees them along with the
 * list and gives the picture back. Sprites ask for frame counts and animation indices here, and an
 * index is valid only for the definition that returned it.
 */
#include "engine/gfx2d/sprite_definition.h"

#include <cstring>

#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"

namespace {

// Letters beyond what the 8-bit letter counter reaches are dropped.
void cutLetters(char* s) {
    if (s && std::strlen(s) > static_cast<size_t>(MAX_ANIMATION_LETTERS)) s[MAX_ANIMATION_LETTERS] = 0;
}

bool equalNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

}  // namespace


SpriteDefinition::SpriteDefinition() {
    animationCapacity = 1;
    animations = static_cast<SpriteAnimation*>(heapAlloc(static_cast<int32_t>(sizeof(SpriteAnimation))));
}

void SpriteDefinition::clear() {
    if (image) {
        if (imageCache) {
            // Others may hold the same picture, so only this reference goes back; without a cache
            // the definition deletes the picture itself.
            imageCache->release(image);
        } else {
            delete image;
        }
        image = nullptr;
    }
    for (int32_t i = 0; i < animationCount; ++i) {
        heapFree(animations[i].name);
        heapFree(animations[i].intro);
        heapFree(animations[i].loop);
        heapFree(animations[i].outro);
    }
    heapFree(animations);
    animations = nullptr;
    animationCount = 0;
    animationCapacity = 0;
}

void SpriteDefinition::addAnimation(const SpriteAnimation& a) {
    if (animationCount + 1 > animationCapacity) {
        // Capacity grows from 1 to 9, 19, then 31.
        animationCapacity = animationCapacity + animationCapacity / 4 + 8;
        animations = static_cast<SpriteAnimation*>(
            heapRealloc(animations, static_cast<int32_t>(sizeof(SpriteAnimation)) * animationCapacity));
    }
    SpriteAnimation& stored = animations[animationCount++];
    // Copies the pointers, not the strings, so the caller must not free them; they must be
    // writable, as the cuts below are made in place.
    stored = a;
    cutLetters(stored.intro);
    cutLetters(stored.loop);
    cutLetters(stored.outro);
}

int32_t SpriteDefinition::findAnimation(const char* name) const {
    if (!name) return -1;
    // Among equal names the first one added wins.
    for (int32_t i = 0; i < animationCount; ++i)
        if (animations[i].name && equalNoCase(animations[i].name, name)) return i;
    return -1;
}

int32_t SpriteDefinition::frameCount() const {
    if (!image || image->height <= 0) return 0;
    if (stripes <= 0) return 1;
    // stripes is the rows per frame, not a count: 100 rows at 32 give 3 frames, and the last 4
    // rows go unused.
    return image->height / stripes;
}

Image* makePlaceholderImage() {
    Image* image = new Image;
    image->allocate(1, 1, false);
    image->pixels[0] = COLOUR_KEY;
    return image;
}

void preloadSpriteDefinition(const char16_t* name) {
    // A short-lived sprite makes the cache load the definition, then releases its reference.
    Sprite* sprite = new Sprite;
    sprite->setDefinition(name);
    delete sprite;
}


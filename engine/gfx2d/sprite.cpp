/*
 * Keeps one placed instance of a shared sprite definition, changes how it looks and steps its
 * named animations. A sprite copies its start values from the definition and then varies them on
 * its own, while picture and animation letters stay in the definition, which it holds by a cache
 * reference. Setters for position, angle and zoom call markDirty before they overwrite the field,
 * because bounds derives the screen rectangle from those fields. playAnimation starts or queues an
 * animation, and tickAnimation turns its letters into setFrame calls.
 */
#include "engine/gfx2d/sprite.h"

#include <cstring>

#include "engine/foundation/resource_cache.h"
#include "engine/foundation/strings.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/blit_zoom.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite_view.h"
#include "platform/os.h"

Sprite::Sprite() { takeDefaults(); }

Sprite::Sprite(const Sprite& other) : definition(other.definition) {
    // The copy needs a reference of its own, since its destructor releases one.
    if (definition) spriteDefinitionCache->addRef(definition);
    takeDefaults();
}

// A sprite deleted by its user while a view still holds it leaves the view
// first, so the view never draws freed memory.
Sprite::~Sprite() {
    if (view) view->detachSprite(this);
    releaseDefinition();
}

void Sprite::releaseDefinition() {
    // A sprite outliving the engine's caches has nothing left to release to.
    if (definition && spriteDefinitionCache) spriteDefinitionCache->release(definition);
    definition = nullptr;
}

void Sprite::takeDefaults() {
    frameOffset = 0;
    if (!definition) {
        flags = 0;
        alpha = 32;
        angle = 0;
        zoom = 1024;
        frame = 0;
        frameWidth = 0;
        frameHeight = 0;
        return;
    }
    const Image* image = definition->image;
    alpha = definition->defAlpha;
    angle = definition->defRotate;
    flags = definition->defFlags;
    zoom = definition->defZoom;
    frameWidth = image ? image->width : 0;
    if (definition->stripes != 0) {
        frameHeight = definition->stripes;
        // -1 matches no frame, so setFrame accepts even phase 0. A start phase of -1 picks a
        // random frame; one out of range leaves frame at -1 with offset 0.
        frame = -1;
        setFrame(definition->defPhase);
    } else {
        frameHeight = image ? image->height : 0;
        frame = 0;
    }
}

void Sprite::setDefinition(const char16_t* name) {
    markDirty();
    // Fetched before the old definition is released, so naming the one already held does not drop
    // its last reference in between.
    SpriteDefinition* next = static_cast<SpriteDefinition*>(spriteDefinitionCache->getOrLoad(name, 0));
    releaseDefinition();
    definition = next;
    takeDefaults();
    // The animation state stays, but only while its indices still name an
    // animation of the new definition.
    const int32_t count = definition ? definition->animationCount : 0;
    if (animation >= count) animation = -1;
    if (queuedAnimation >= count) queuedAnimation = -1;
}

void Sprite::setDefinitionNarrow(const char* name) {
    char16_t wide[256];
    int32_t n = 0;
    // Bytes are widened one to one without decoding and cut after 255; a null name acts as an
    // empty one.
    for (; name && name[n] && n < 255; ++n) wide[n] = static_cast<unsigned char>(name[n]);
    wide[n] = 0;
    setDefinition(wide);
}

// The caller's reference to the image passes to the new definition, whose clear() gives it back.
// This definition has no animations, so indices into the old one are dropped, while -1 and -2 may
// stay.
void Sprite::adoptPrivateDefinition(Image* image, uint32_t defFlags) {
    SpriteDefinition* own = new SpriteDefinition;
    own->image = image ? image : makePlaceholderImage();
    own->defFlags = defFlags;
    spriteDefinitionCache->addUnnamed(own);
    releaseDefinition();
    definition = own;
    flags = defFlags;
    alpha = 32;
    angle = 0;
    zoom = 1024;
    frame = 0;
    frameOffset = 0;
    frameWidth = own->image->width;
    frameHeight = own->image->height;
    if (animation >= 0) animation = -1;
    if (queuedAnimation >= 0) queuedAnimation = -1;
}

void Sprite::setImage(const char16_t* name, int32_t nx, int32_t ny, uint32_t nz, uint32_t nflags, uint32_t loadFlags) {
    markDirty();
    Image* image = static_cast<Image*>(imageCache->getOrLoad(name, loadFlags));
    adoptPrivateDefinition(image, nflags);
    x = nx;
    y = ny;
    z = nz;
}

void Sprite::setImageObject(Image* image) {
    markDirty();
    // The definition releases one reference later; this adds it, so the caller's own count is
    // untouched.
    if (image) imageCache->addRef(image);
    adoptPrivateDefinition(image, 0);
    x = 0;
    y = 0;
    z = 0;
}

void Sprite::setFrame(int32_t n) {
    if (!definition || definition->stripes == 0) return;
    const int32_t count = definition->frameCount();
    if (count <= 0) return;
    if (n == -1) n = plat::random() % count;
    if (n == frame || n < 0 || n >= count) return;
    frame = n;
    // Counted in pixels, not bytes: with 32 rows per frame and a width of 64, frame 3 starts at 3
    // * 32 * 64 = 6144.
    frameOffset = n * definition->stripes * definition->image->width;
    markDirty();
}

// Only the first change is reported; dirty holds back later calls until it is 0 again.
void Sprite::markDirty() {
    if (view && dirty == 0) {
        view->invalidateSprite(this);
        dirty = 1;
    }
}

void Sprite::setPosition(int32_t nx, int32_t ny, uint32_t nz) {
    if (nx == KEEP) nx = x;
    if (ny == KEEP) ny = y;
    if (nz == static_cast<uint32_t>(KEEP)) nz = z;
    if (nx == x && ny == y && nz == z) return;
    markDirty();
    x = nx;
    y = ny;
    if (nz != z && view) {
        // The view's list is ordered by z, so a new z means taking the sprite out and inserting it
        // at its new place.
        view->sprites.remove(this);
        view->sprites.insertSorted(this, nz);
    }
    z = nz;
}

void Sprite::setAngle(int32_t a) {
    if (a == angle) return;
    markDirty();
    // Angles are degrees times 65536, so 90 degrees is 0x5A0000.
    angle = a;
}

void Sprite::setZoom(int32_t nzoom) {
    if (nzoom == zoom) return;
    // The rectangle's size depends on the zoom: invalidate the current one
    // even when the sprite was marked already.
    dirty = 0;
    markDirty();
    zoom = nzoom;
}

void Sprite::setAlpha(uint32_t a) {
    // Blending weights run from 0 to 32; a larger weight would overflow the
    // colour channels.
    uint8_t level = static_cast<uint8_t>(a);
    if (level > 32) level = 32;
    if (level == alpha) return;
    markDirty();
    alpha = level;
}

void Sprite::addFlags(uint32_t bits) {
    if ((flags & bits) == bits) return;
    markDirty();
    flags |= bits;
}

Rect Sprite::bounds(int32_t ox, int32_t oy) const {
    const uint32_t rz = flags & RZ_MASK;
    if (rz == 0 || rz == RZ_ZOOMED || rz == RZ_HQZOOMED) {
        int32_t w = frameWidth;
        int32_t h = frameHeight;
        if (rz != 0) {
            const uint32_t uz = static_cast<uint32_t>(zoom);
            // Zoom 1024 is full size, 512 rounds to the nearest pixel and 2 is a margin: width 33
            // at zoom 1536 gives 51200 >> 10 = 50, then 52.
            w = static_cast<int32_t>(((uz * static_cast<uint32_t>(frameWidth) + 512u) >> 10) + 2u);
            h = static_cast<int32_t>(((uz * static_cast<uint32_t>(frameHeight) + 512u) >> 10) + 2u);
        }
        int64_t left = static_cast<int64_t>(x) - ox;
        int64_t top = static_cast<int64_t>(y) - oy;
        const uint32_t horizontal = flags & (GRAB_RIGHT | GRAB_HCENTER);
        if (horizontal == GRAB_RIGHT) {
            left -= w;
        } else if (horizontal == GRAB_HCENTER) {
            // The extra column makes up for the rounding of w / 2: width 4 becomes 5 and spans x -
            // 2 to x + 3, width 5 becomes 6 and spans x - 3 to x + 3.
            w += 1;
            left -= w / 2;
        }
        const uint32_t vertical = flags & (GRAB_BOTTOM | GRAB_VCENTER);
        if (vertical == GRAB_BOTTOM) {
            top -= h;
        } else if (vertical == GRAB_VCENTER) {
            h += 1;
            top -= h / 2;
        }
        return clampedRect(left, top, left + w, top + h);
    }

    // Rotated: a box that holds the frame at any angle near the current
    // one, always centred on the sprite.
    const int64_t zw = (static_cast<int64_t>(zoom) * frameWidth + 512) >> 10;
    const int64_t zh = (static_cast<int64_t>(zoom) * frameHeight + 512) >> 10;
    // For angles from 0 up, d is the distance from lying sideways: 90 degrees when upright, 0 at a
    // quarter turn. The limits below are 80 and 70 degrees, so the tighter boxes serve frames
    // within 10 and 20 degrees of upright.
    int32_t d = angle % 0xB40000 - 0x5A0000;
    if (d < 0) d = -d;
    int64_t w, h;
    if (d > 0x500000) {
        w = 4 * zw / 3 + 3;
        h = 4 * zh / 3 + 2;
    } else if (d > 0x460000) {
        w = 3 * zw / 2 + 3;
        h = 3 * zh / 2 + 2;
    } else {
        w = 3 * (zw > zh ? zw : zh) / 2 + 3;
        h = 3 * zh / 2 + 2;
    }
    // The box above is a cheap estimate that falls short for long frames
    // (a wide sprite near 45 degrees, a tall one near upright); a box that
    // misses part of the frame leaves trails, so it grows to the frame's
    // real extent at this angle where it must.
    const int64_t s = sinDegrees(angle);
    const int64_t c = sinDegrees(static_cast<int32_t>(static_cast<uint32_t>(angle) + (90u << 16)));
    const int64_t as = s < 0 ? -s : s;
    const int64_t ac = c < 0 ? -c : c;
    // Width and height of the turned frame, rounded up from 16 fraction bits. A 100 x 20 frame at
    // 45 degrees needs about 84.9 pixels each way, so h grows from the estimate of 32 to 85.
    const int64_t extentW = (zw * ac + zh * as + 0xFFFF) >> 16;
    const int64_t extentH = (zw * as + zh * ac + 0xFFFF) >> 16;
    // The box spans w columns and h + 1 rows; a frame of extent e touches
    // at most e + 1 pixel cells.
    if (w < extentW + 1) w = extentW + 1;
    if (h < extentH) h = extentH;
    const int64_t left = static_cast<int64_t>(x) - ox - w / 2;
    const int64_t top = static_cast<int64_t>(y) - oy - (h + 1) / 2;
    return clampedRect(left, top, left + w, top + h + 1);
}

// An unknown name only empties the queue; a running animation goes on. While one runs, the latest
// request replaces any queued one, and tickAnimation switches over at the end of a letter run.
void Sprite::playAnimation(const char* name) {
    const int32_t index = definition ? definition->findAnimation(name) : -1;
    if (index < 0) {
        queuedAnimation = -1;
        return;
    }
    const SpriteAnimation& a = definition->animations[index];
    if (animation >= 0) {
        queuedAnimation = static_cast<int16_t>(index);
        queuedHold = static_cast<int16_t>(a.hold);
        return;
    }
    animation = static_cast<int16_t>(index);
    phase = a.intro ? 0 : a.loop ? 1 : 2;
    letter = 0;
    holdCountdown = 0;
    queuedAnimation = -1;
}

void Sprite::switchToQueued() {
    // The queue value is copied even when negative: -1 ends the animation now, -2 lets the next
    // tick end it.
    animation = queuedAnimation;
    holdCountdown = queuedHold;
    letter = 0;
    phase = 0;
    queuedAnimation = -1;
}

const char* Sprite::phaseLetters(const SpriteAnimation& a) const {
    switch (phase) {
        case 0: return a.intro;
        case 1: return a.loop;
        case 2: return a.outro;
        default: return nullptr;
    }
}

void Sprite::tickAnimation() {
    if (animation == -1) return;
    if (animation == -2) {
        animation = -1;
        return;
    }
    if (!definition || animation < 0 || animation >= definition->animationCount) {
        animation = -1;
        return;
    }
    if (holdCountdown > 0) {
        // A frame stays for hold + 1 ticks: with a hold of 1, the letter changes every second
        // tick.
        --holdCountdown;
        return;
    }
    const SpriteAnimation& a = definition->animations[animation];
    // The order matters, as one tick may skip several absent parts. An animation with none left
    // reaches 3 and gives way to the queue.
    if (phase == 0 && !a.intro) phase = 1;
    if (phase == 1 && !a.loop) phase = 2;
    if (phase == 2 && !a.outro) phase = 3;
    if (phase >= 3) {
        switchToQueued();
        return;
    }
    const char* letters = phaseLetters(a);
    const int32_t length = static_cast<int32_t>(strnlen(letters, MAX_ANIMATION_LETTERS));
    if (letter < 0 || letter >= length) letter = 0;
    // 'A' is frame 0 and 'C' frame 2. '@' gives -1 and so a random frame; other letters outside
    // the strip leave the frame as it is.
    setFrame(letters[letter] - 'A');
    ++letter;
    if (letter >= length) {
        if (phase == 2) {
            if (queuedAnimation != -1) {
                switchToQueued();
            } else {
                animation = -1;
            }
        } else if (queuedAnimation != -1) {
            // A queued request waits for the last letter of the intro or loop, then lets the outro
            // play first if there is one. With nothing queued, the intro leads to the loop and the
            // loop repeats.
            if (a.outro) {
                phase = 2;
                letter = 0;
            } else {
                switchToQueued();
            }
        } else {
            if (phase == 0) phase = 1;
            letter = 0;
        }
    }
    // Read after any switch above, so the hold is that of the animation now current.
    if (animation >= 0 && animation < definition->animationCount)
        holdCountdown = static_cast<int16_t>(definition->animations[animation].hold);
    else if (animation >= 0)
        animation = -1;
}

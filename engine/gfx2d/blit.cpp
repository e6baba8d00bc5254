#include "engine/gfx2d/blit.h"

#include <cstring>
#include <type_traits>

#include "engine/frame/display_object.h"
#include "engine/frame/surface.h"
#include "engine/gfx2d/blit_pixel.h"
#include "engine/gfx2d/blit_sprite.h"
#include "engine/gfx2d/blit_zoom.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"

namespace blit {

bool frameSource(Sprite& sprite, FrameSource* source) {
    const SpriteDefinition* definition = sprite.definition;
    const Image* image = definition ? definition->image : nullptr;
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return false;
    if ((sprite.flags & ALPHA_PIXEL) && !image->alpha) sprite.flags &= ~ALPHA_PIXEL;
    if (sprite.frameOffset < 0 || sprite.frameOffset % image->width != 0) return false;
    const int32_t firstRow = sprite.frameOffset / image->width;
    if (firstRow >= image->height) return false;
    source->pixels = image->pixels + sprite.frameOffset;
    source->alpha = image->alpha ? image->alpha + sprite.frameOffset : nullptr;
    source->stride = image->width;
    source->width = sprite.frameWidth < image->width ? sprite.frameWidth : image->width;
    const int32_t rowsLeft = image->height - firstRow;
    source->height = sprite.frameHeight < rowsLeft ? sprite.frameHeight : rowsLeft;
    return source->width > 0 && source->height > 0;
}

}  // namespace blit

namespace {

using namespace blit;

const Lanes LANE_INDEX = {0, 1, 2, 3, 4, 5, 6, 7};

// True when all eight pixels from p on are COLOUR_KEY: two words of four,
// each compared as a whole.
inline bool allKey(const uint16_t* p) {
    constexpr uint64_t KEYS = COLOUR_KEY * 0x0001000100010001ull;
    uint64_t half[2];
    std::memcpy(half, p, sizeof half);
    return half[0] == KEYS && half[1] == KEYS;
}

// One row loop per rule; the destination steps 2 bytes per pixel.
template <class Rule>
void blitRows(const Rule& rule, const Surface& surface, int32_t col0, int32_t row0, int32_t w, int32_t h,
              const uint16_t* src, const uint8_t* alpha, int32_t stride) {
    // The rows' first pixels stepped by the pitch: the stores may write any
    // memory as far as the compiler knows, so the surface's fields would be
    // read again for every row.
    uint8_t* first = reinterpret_cast<uint8_t*>(surface.pixelAt(col0, row0));
    const intptr_t pitch = surface.yPitch;
    for (int32_t r = 0; r < h; ++r, first += pitch) {
        // The picture never overlaps the surface, which lets the row loops
        // run vectorised.
        uint16_t* __restrict d = reinterpret_cast<uint16_t*>(first);
        const uint16_t* __restrict s = src + static_cast<intptr_t>(r) * stride;
        const uint8_t* pa = Rule::usesPixelAlpha ? alpha + static_cast<intptr_t>(r) * stride : nullptr;
        int32_t i = 0;
        if constexpr (hasLanes<Rule>()) {
            // Eight pixels from j on, the lanes set in `keep` left as they are.
            // A keyed picture's groups of key pixels alone (half of them in
            // the race's panels) leave the destination as it is.
            const auto group = [&](int32_t j, Lanes keep) {
                if constexpr (Rule::keyed) {
                    if (allKey(s + j)) return;
                }
                Lanes sv, dv, av = splat(0);
                std::memcpy(&sv, s + j, sizeof sv);
                std::memcpy(&dv, d + j, sizeof dv);
                if constexpr (Rule::usesPixelAlpha) {
                    ByteLanes bytes;
                    std::memcpy(&bytes, pa + j, sizeof bytes);
                    av = __builtin_convertvector(bytes, Lanes);
                }
                dv = (dv & keep) | (rule.apply8(dv, sv, av) & ~keep);
                std::memcpy(d + j, &dv, sizeof dv);
            };
            for (; i + 8 <= w; i += 8) group(i, splat(0));
            // The last pixels as the last lanes of a group that ends with
            // the row; the lanes drawn already keep what they hold.
            if (i < w && w >= 8) {
                const int32_t j = w - 8;
                group(j, reinterpret_cast<Lanes>(LANE_INDEX < splat(static_cast<uint16_t>(i - j))));
                i = w;
            }
        }
        for (; i < w; ++i) rule.apply(d[i], s[i], Rule::usesPixelAlpha ? pa[i] : 0);
    }
}

// The plain copy is the common full-screen case: one memcpy per row.
template <>
void blitRows<Copy>(const Copy&, const Surface& surface, int32_t col0, int32_t row0, int32_t w, int32_t h,
                    const uint16_t* src, const uint8_t*, int32_t stride) {
    uint8_t* first = reinterpret_cast<uint8_t*>(surface.pixelAt(col0, row0));
    const intptr_t pitch = surface.yPitch;
    for (int32_t r = 0; r < h; ++r, first += pitch)
        std::memcpy(first, src + static_cast<intptr_t>(r) * stride, static_cast<size_t>(w) * 2);
}

// The colour-keyed copy, the common case of every sprite with a shape:
// eight pixels at a time, the key lanes keeping the destination.
template <>
void blitRows<KeyedCopy>(const KeyedCopy& rule, const Surface& surface, int32_t col0, int32_t row0, int32_t w,
                         int32_t h, const uint16_t* src, const uint8_t*, int32_t stride) {
    const Lanes key = splat(COLOUR_KEY);
    uint8_t* first = reinterpret_cast<uint8_t*>(surface.pixelAt(col0, row0));
    const intptr_t pitch = surface.yPitch;
    for (int32_t r = 0; r < h; ++r, first += pitch) {
        uint16_t* d = reinterpret_cast<uint16_t*>(first);
        const uint16_t* s = src + static_cast<intptr_t>(r) * stride;
        int32_t i = 0;
        for (; i + 8 <= w; i += 8) {
            Lanes sv, dv;
            std::memcpy(&sv, s + i, sizeof sv);
            std::memcpy(&dv, d + i, sizeof dv);
            const Lanes keep = reinterpret_cast<Lanes>(sv == key);
            dv = (dv & keep) | (sv & ~keep);
            std::memcpy(d + i, &dv, sizeof dv);
        }
        for (; i < w; ++i) rule.apply(d[i], s[i], 0);
    }
}

}  // namespace

void blitPlacedSprite(Surface& surface, Sprite& sprite, const BlitClip& clip, int64_t left, int64_t top) {
    FrameSource frame;
    if (!frameSource(sprite, &frame)) return;

    const int64_t row0 = clip.top > top ? clip.top : top;
    const int64_t row1 = clip.bottom < top + frame.height ? clip.bottom : top + frame.height;
    const int64_t col0 = clip.left > left ? clip.left : left;
    const int64_t col1 = clip.right < left + frame.width ? clip.right : left + frame.width;
    if (row0 >= row1 || col0 >= col1) return;

    uint32_t mode = sprite.flags & BLIT_MODE_MASK;
    // Full layer alpha draws as the mode without it. Darkening by both
    // alphas keeps its rule, so at full layer alpha it darkens by the pixel
    // alpha alone instead of vanishing.
    if ((mode & ALPHA_LAYER) && sprite.alpha == 32 && mode != (BLT_DARKEN | ALPHA_LAYER | ALPHA_PIXEL))
        mode &= ~ALPHA_LAYER;

    const intptr_t offset = static_cast<intptr_t>(row0 - top) * frame.stride + (col0 - left);
    const uint16_t* src = frame.pixels + offset;
    const uint8_t* alpha = frame.alpha ? frame.alpha + offset : nullptr;
    withModeRule(mode, sprite.alpha, [&](const auto& rule) {
        using Rule = std::decay_t<decltype(rule)>;
        if constexpr (Rule::usesPixelAlpha) {
            if (!alpha) return;
        }
        blitRows(rule, surface, static_cast<int32_t>(col0), static_cast<int32_t>(row0), static_cast<int32_t>(col1 - col0),
                 static_cast<int32_t>(row1 - row0), src, alpha, frame.stride);
    });
}

void blitSprite(Surface& surface, Sprite& sprite, const BlitClip& clip) { blitSpriteInline(surface, sprite, clip); }

BlitClip makeBlitClip(const DisplayObject& object, const Surface& surface) {
    BlitClip clip;
    clip.originX = object.offsetX - object.x;
    clip.originY = object.offsetY - object.y;
    clip.left = object.x > surface.clip.left ? object.x : surface.clip.left;
    clip.top = object.y > surface.clip.top ? object.y : surface.clip.top;
    const int32_t right = object.x + object.width;
    const int32_t bottom = object.y + object.height;
    clip.right = right < surface.clip.right ? right : surface.clip.right;
    clip.bottom = bottom < surface.clip.bottom ? bottom : surface.clip.bottom;
    return clip;
}

void drawSprite(DisplayObject* object, Surface& surface, Sprite& sprite, const BlitClip* clip) {
    BlitClip own;
    if (!clip) {
        if (!object) return;
        own = makeBlitClip(*object, surface);
        clip = &own;
    }
    switch (sprite.flags & RZ_MASK) {
        case 0: blitSprite(surface, sprite, *clip); break;
        case RZ_ZOOMED: blitSpriteZoomed(surface, sprite, *clip); break;
        case RZ_ROTOZOOMED: blitSpriteRotoZoomed(surface, sprite, *clip); break;
        default: break;
    }
}

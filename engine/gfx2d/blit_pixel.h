// Pixel rules of the blitters, one small functor per drawing mode, so every
// blitter can instantiate its row loop once per mode and test nothing per
// pixel but what the rule itself needs.
#pragma once

#include <cstdint>

#include "engine/gfx2d/image.h"

namespace blit {

// A pixel with its channels spread apart (blue bits 0-4, green 10-15, red
// 21-25): one multiplication by a weight up to 32 scales all three, and the
// sum of two such products cannot carry from one channel into the next.
inline uint32_t spread(uint32_t p) { return (p & 0x1Fu) | ((p & 0x7E0u) << 5) | ((p & 0xF800u) << 10); }
inline uint16_t unspread(uint32_t w) {
    return static_cast<uint16_t>((w & 0x1Fu) | ((w >> 5) & 0x7E0u) | ((w >> 10) & 0xF800u));
}
constexpr uint32_t SPREAD_MASK = 0x03E0FC1Fu;

// Weights above 32 would overflow the channels; they count as opaque.
inline uint32_t clampWeight(uint32_t w) { return w > 32 ? 32 : w; }

// (s x w + d x (32 - w)) >> 5 per channel; w must be 0 to 32. At 32 this
// is s exactly, so no test is needed.
inline uint16_t blend(uint16_t s, uint16_t d, uint32_t w) {
    const uint32_t sum = spread(s) * w + spread(d) * (32 - w);
    return unspread((sum >> 5) & SPREAD_MASK);
}

// (s x w) >> 5 per channel; w must be 0 to 32 (32 gives s).
inline uint16_t scale(uint16_t s, uint32_t w) {
    return unspread(((spread(s) * w) >> 5) & SPREAD_MASK);
}

// Saturating sum of the channels' upper bits; each channel's lowest bit of
// the result is 0.
inline uint16_t lighten(uint16_t s, uint16_t d) {
    uint32_t sum = (uint32_t(d) & 0xF7DEu) + (uint32_t(s) & 0xF7DEu);
    if (sum & 0x10000u) sum |= 0xF000u;
    if (sum & 0x800u) sum |= 0x7C0u;
    if (sum & 0x20u) sum |= 0x1Eu;
    return static_cast<uint16_t>(sum & 0xF7DEu);
}

// Destination minus source on the channels' upper bits, saturated at 0.
inline uint16_t darken(uint16_t s, uint16_t d) {
    uint32_t diff = (uint32_t(d) | 0x10820u) - (uint32_t(s) & 0xF7DEu);
    if (!(diff & 0x10000u)) diff &= ~0xF000u;
    if (!(diff & 0x800u)) diff &= ~0x7C0u;
    if (!(diff & 0x20u)) diff &= ~0x1Eu;
    return static_cast<uint16_t>(diff & 0xF7DEu);
}

// Each channel halved, then added.
inline uint16_t half(uint16_t s, uint16_t d) {
    return static_cast<uint16_t>(((s >> 1) & 0x7BEF) + ((d >> 1) & 0x7BEF));
}

// Eight pixels (or eight weights) side by side. Each channel times a
// weight of 0 to 32 fits in a 16-bit lane, so the blend runs lane by lane.
typedef uint16_t Lanes __attribute__((vector_size(16)));
typedef uint8_t ByteLanes __attribute__((vector_size(8)));

inline Lanes splat(uint16_t v) { return Lanes{v, v, v, v, v, v, v, v}; }

typedef int16_t SignedLanes __attribute__((vector_size(16)));

// Per channel (s w + d (32 - w)) >> 5, taken as d + (((s - d) w) >> 5):
// the two sums differ by 32 d, a whole step of the shift, and the signed
// shift rounds down as the first does. One product a channel instead of
// two; w must be 0 to 32, as the rules keep it.
inline Lanes blend8(Lanes s, Lanes d, Lanes w) {
    const SignedLanes weight = reinterpret_cast<SignedLanes>(w);
    auto channel = [&](Lanes cs, Lanes cd) {
        const SignedLanes a = reinterpret_cast<SignedLanes>(cs), b = reinterpret_cast<SignedLanes>(cd);
        return reinterpret_cast<Lanes>(b + (((a - b) * weight) >> 5));
    };
    const Lanes r = channel(s >> 11, d >> 11) << 11;
    // Green in its place: the difference of the two greens is 32 times
    // theirs, so one shift brings it to the product's scale, and the
    // product's shift down and back up is a mask.
    const Lanes green = splat(0x7E0);
    const Lanes dg = d & green;
    const SignedLanes diff = reinterpret_cast<SignedLanes>((s & green) - dg) >> 5;
    const Lanes g = dg + (reinterpret_cast<Lanes>(diff * weight) & splat(0xFFE0));
    const Lanes b = channel(s & 31, d & 31);
    return r | g | b;
}

inline Lanes clampWeight8(Lanes w) {
    const Lanes max = splat(32);
    return w > max ? max : w;
}

// Every rule: apply(d, s, pa) with d the destination pixel, s the source
// and pa its alpha-plane value (read only when usesPixelAlpha). `a` is the
// sprite's layer alpha, already limited to 32.
struct Copy {
    static constexpr bool usesPixelAlpha = false;
    void apply(uint16_t& d, uint16_t s, uint32_t) const { d = s; }
};
// The blends also have an eight-pixel form, apply8 (d, s, pa): pa holds
// the alpha-plane values of the eight pixels when usesPixelAlpha.
struct LayerAlpha {
    static constexpr bool keyed = false;
    static constexpr bool usesPixelAlpha = false;
    static constexpr bool hasLanes = true;
    uint32_t a;
    void apply(uint16_t& d, uint16_t s, uint32_t) const { d = blend(s, d, a); }
    Lanes apply8(Lanes d, Lanes s, Lanes) const { return blend8(s, d, splat(static_cast<uint16_t>(a))); }
};
struct PixelAlpha {
    static constexpr bool keyed = false;
    static constexpr bool usesPixelAlpha = true;
    static constexpr bool hasLanes = true;
    void apply(uint16_t& d, uint16_t s, uint32_t pa) const { d = blend(s, d, clampWeight(pa)); }
    Lanes apply8(Lanes d, Lanes s, Lanes pa) const { return blend8(s, d, clampWeight8(pa)); }
};
struct BothAlphas {
    static constexpr bool keyed = false;
    static constexpr bool usesPixelAlpha = true;
    static constexpr bool hasLanes = true;
    uint32_t a;
    void apply(uint16_t& d, uint16_t s, uint32_t pa) const { d = blend(s, d, (clampWeight(pa) * a) >> 5); }
    Lanes apply8(Lanes d, Lanes s, Lanes pa) const {
        return blend8(s, d, (clampWeight8(pa) * splat(static_cast<uint16_t>(a))) >> 5);
    }
};
// Any rule, skipping COLOUR_KEY source pixels.
template <class Rule>
struct Keyed {
    static constexpr bool usesPixelAlpha = Rule::usesPixelAlpha;
    static constexpr bool hasLanes = Rule::hasLanes;
    static constexpr bool keyed = true;
    Rule rule;
    void apply(uint16_t& d, uint16_t s, uint32_t pa) const {
        if (s != COLOUR_KEY) rule.apply(d, s, pa);
    }
    Lanes apply8(Lanes d, Lanes s, Lanes pa) const {
        const Lanes keep = reinterpret_cast<Lanes>(s == splat(COLOUR_KEY));
        return (d & keep) | (rule.apply8(d, s, pa) & ~keep);
    }
};
// Rules without an eight-pixel form.
template <class Rule>
constexpr bool hasLanes() {
    if constexpr (requires { Rule::hasLanes; }) return Rule::hasLanes;
    else return false;
}
// Copy with a colour key, written as a select so it vectorises.
struct KeyedCopy {
    static constexpr bool usesPixelAlpha = false;
    void apply(uint16_t& d, uint16_t s, uint32_t) const { d = s == COLOUR_KEY ? d : s; }
};
struct Half {
    static constexpr bool usesPixelAlpha = false;
    void apply(uint16_t& d, uint16_t s, uint32_t) const {
        if (s != COLOUR_KEY) d = half(s, d);
    }
};
struct Lighten {
    static constexpr bool usesPixelAlpha = false;
    void apply(uint16_t& d, uint16_t s, uint32_t) const {
        if (s != 0) d = lighten(s, d);
    }
};
struct LightenLayer {
    static constexpr bool usesPixelAlpha = false;
    uint32_t a;
    void apply(uint16_t& d, uint16_t s, uint32_t) const {
        if (s == 0 || a == 0) return;
        const uint16_t t = scale(s, a);
        if (t != 0) d = lighten(t, d);
    }
};
struct LightenKeyed {
    static constexpr bool usesPixelAlpha = false;
    void apply(uint16_t& d, uint16_t s, uint32_t) const {
        if (s != COLOUR_KEY && s != 0) d = lighten(s, d);
    }
};
struct Darken {
    static constexpr bool usesPixelAlpha = false;
    void apply(uint16_t& d, uint16_t s, uint32_t) const {
        if (s != 0) d = darken(s, d);
    }
};
struct DarkenLayer {
    static constexpr bool usesPixelAlpha = false;
    uint32_t a;
    void apply(uint16_t& d, uint16_t s, uint32_t) const {
        if (s == 0 || a == 0) return;
        const uint16_t t = scale(s, a);
        if (t != 0) d = darken(t, d);
    }
};
struct DarkenBoth {
    static constexpr bool usesPixelAlpha = true;
    uint32_t a;
    void apply(uint16_t& d, uint16_t s, uint32_t pa) const {
        const uint32_t w = (clampWeight(pa) * a) >> 5;
        if (s == 0 || w == 0) return;
        const uint16_t t = scale(s, w);
        if (t != 0) d = darken(t, d);
    }
};
struct DarkenKeyed {
    static constexpr bool usesPixelAlpha = false;
    void apply(uint16_t& d, uint16_t s, uint32_t) const {
        if (s != COLOUR_KEY && s != 0) d = darken(s, d);
    }
};

// Calls visit(rule) with the rule of the mode; false (nothing called) when
// the mode has none. `a` is the layer alpha, limited to 32 here.
template <class Visit>
bool withModeRule(uint32_t mode, uint32_t a, Visit&& visit) {
    a = clampWeight(a);
    switch (mode) {
        case 0x0: visit(Copy{}); return true;
        case 0x1: visit(LayerAlpha{a}); return true;
        case 0x2: visit(PixelAlpha{}); return true;
        case 0x3: visit(BothAlphas{a}); return true;
        case 0x10: visit(KeyedCopy{}); return true;
        case 0x11: visit(Keyed<LayerAlpha>{LayerAlpha{a}}); return true;
        case 0x12: visit(Keyed<PixelAlpha>{PixelAlpha{}}); return true;
        case 0x13: visit(Keyed<BothAlphas>{BothAlphas{a}}); return true;
        case 0x34: visit(Half{}); return true;
        case 0x1000: visit(Lighten{}); return true;
        case 0x1001: visit(LightenLayer{a}); return true;
        case 0x1010: visit(LightenKeyed{}); return true;
        case 0x2000: visit(Darken{}); return true;
        case 0x2001: visit(DarkenLayer{a}); return true;
        case 0x2003: visit(DarkenBoth{a}); return true;
        case 0x2010: visit(DarkenKeyed{}); return true;
        default: return false;
    }
}

// Horizontal and vertical shift of a w x h box placed by the GRAB bits: a
// pair of bits is read together, so both bits or neither anchor left/top.
struct Anchor {
    int32_t dx, dy;
};
inline int32_t anchorShiftX(uint32_t flags, int32_t w) {
    const uint32_t horizontal = flags & 0x6000000u;  // GRAB_RIGHT | GRAB_HCENTER
    if (horizontal == 0x2000000u) return -w;
    if (horizontal == 0x4000000u) return -(w / 2);
    return 0;
}
inline int32_t anchorShiftY(uint32_t flags, int32_t h) {
    const uint32_t vertical = flags & 0x9000000u;  // GRAB_BOTTOM | GRAB_VCENTER
    if (vertical == 0x1000000u) return -h;
    if (vertical == 0x8000000u) return -(h / 2);
    return 0;
}
inline Anchor anchorShift(uint32_t flags, int32_t w, int32_t h) {
    return {anchorShiftX(flags, w), anchorShiftY(flags, h)};
}

}  // namespace blit

class Sprite;

namespace blit {

// The current frame of a sprite as the blitters read it: its first pixel,
// the picture's row stride and the part of the frame the picture really
// holds (a frame size or offset beyond the picture is cut to it, so no
// blitter reads outside the buffers).
struct FrameSource {
    const uint16_t* pixels;
    const uint8_t* alpha;  // null when the picture has no alpha plane
    int32_t stride;
    int32_t width;
    int32_t height;
};

// Takes ALPHA_PIXEL from a sprite whose picture has no alpha plane (the
// change stays) and finds its frame; false when there is nothing to draw.
bool frameSource(Sprite& sprite, FrameSource* source);

}  // namespace blit

// One horizontal run of pixels of one polygon row: the value at each pixel
// is interpolated from the row's end values and the texel is fetched from
// a square texture of side 2^k (k = 8, 7, 6 or 5) that repeats in both
// directions. Nine kinds, each in four copies, one per texture side, so
// that the texel address is a constant shift and mask.
//
// Every routine takes the colour and depth rows (column 0 of the target
// row), the texture, the start x in 16.16 (the first pixel is column
// x >> 16) and a width of 1 to 240 pixels.
#pragma once

#include <cstdint>

#include "engine/foundation/vector_level.h"

struct Texture;

// Parity of the screen row being filled by a dithered routine.
extern uint32_t ditherRowParity;

using AffineSpan = void (*)(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart,
                            int32_t width, int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
using PerspSpan = void (*)(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart,
                           int32_t width, int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
using TintSpan = void (*)(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart,
                          int32_t width, int32_t z0, int32_t z1, uint16_t tintMask, uint16_t tintColour);

// The left shift that brings a's highest set bit to bit 30: 0 for
// 0x40000000, 30 for 1, 1 when bit 31 is set, 31 for 0.
int32_t countLeadingZeros(uint32_t a);
// About 2^37 / a for a positive a, by Newton-Raphson steps without a
// division (0xFFFF for 0x200000).
int32_t fixedReciprocal(int32_t a);


void spanAffine256(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffine128(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffine64(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffine32(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);

void spanAffineDither256(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffineDither128(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffineDither64(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffineDither32(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);

void spanPersp256(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPersp128(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPersp64(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPersp32(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);

void spanPerspDither256(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPerspDither128(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPerspDither64(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPerspDither32(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);

void spanAffineZ256(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffineZ128(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffineZ64(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffineZ32(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);

void spanAffineDitherZ256(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffineDitherZ128(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffineDitherZ64(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);
void spanAffineDitherZ32(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1);

void spanPerspZ256(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPerspZ128(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPerspZ64(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPerspZ32(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);

void spanPerspDitherZ256(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPerspDitherZ128(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPerspDitherZ64(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);
void spanPerspDitherZ32(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1);

void spanTint256(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t z0, int32_t z1, uint16_t tintMask, uint16_t tintColour);
void spanTint128(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t z0, int32_t z1, uint16_t tintMask, uint16_t tintColour);
void spanTint64(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t z0, int32_t z1, uint16_t tintMask, uint16_t tintColour);
void spanTint32(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
    int32_t z0, int32_t z1, uint16_t tintMask, uint16_t tintColour);

// The perspective routine of a texture side 2^log2Side (5 to 8, else
// null) for the vector level in use, to be called straight: the named
// routines above ask for the level on every span. The pointer is good
// until the level changes.
PerspSpan perspSpanForLevel(int32_t log2Side, bool depthTest, bool dither);

// One end of a polygon row as the edge walk holds it: the 16.16 x and the
// three values stepped down the edge (w, uw and vw for the perspective
// spans).
struct SpanEnd {
    int32_t x, w, uw, vw;
};

// A polygon's rows for the same routine, handed over in one call: each
// row's colour and depth rows, its width (1 to 255: the rows routines do
// not check it, the named ones do), its ends (the span runs from
// `from`, whose x is its start, to `to`) and the dither parity of its
// screen row, to which ditherRowParity is set before the row is drawn.
struct SpanRow {
    SpanEnd from, to;
    uint16_t* colourRow;
    uint16_t* depthRow;
    int32_t width;
    uint32_t parity;
};
using PerspRowsSpan = void (*)(const Texture* texture, const SpanRow* rows, int32_t count);
PerspRowsSpan perspRowsSpanForLevel(int32_t log2Side, bool depthTest, bool dither);
// The affine rows in the same form, each end's three values u, v and z in
// place of w, uw and vw; null for a side other than 2^5 to 2^8. The
// routine follows the vector level in use, as the named ones do.
using AffineRowsSpan = void (*)(const Texture* texture, const SpanRow* rows, int32_t count);
AffineRowsSpan affineRowsSpanFor(int32_t log2Side, bool depthTest, bool dither);

// Every span routine by name ("spanAffineZ128"), for tools and tests;
// null for an unknown name.
enum SpanKind { SPAN_AFFINE, SPAN_PERSP, SPAN_TINT };
struct SpanEntry {
    const char* name;
    SpanKind kind;
    AffineSpan affine;
    PerspSpan persp;
    TintSpan tint;
};
extern const SpanEntry spanRoutineTable[36];
const SpanEntry* findSpanRoutine(const char* name);

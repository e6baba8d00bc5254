// Scan conversion of projected convex polygons: the two edges that leave
// the top vertex are walked row by row and each row is handed to a span
// routine. Nine routines differ in what they interpolate (affine u, v, z
// or perspective 1/z, u/z, v/z), whether they dither and whether they
// test depth; the edge walk is shared.
#pragma once

#include <cstdint>

struct ScreenPolygon;
struct RenderTarget;

constexpr int32_t FILL_DITHER = 1;
constexpr int32_t FILL_PERSPECTIVE = 2;
constexpr int32_t FILL_DEPTH_TEST = 4;
constexpr int32_t FILL_TINT = 8;

// The widest span a polygon row may have; a wider row ends the polygon.
constexpr int32_t MAX_SPAN_WIDTH = 240;

// Returns the number of pixels the spans covered (the object draw ignores
// it).
using FillRoutine = int32_t (*)(ScreenPolygon* polygon, RenderTarget* target);

int32_t fillAffine(ScreenPolygon* polygon, RenderTarget* target);
int32_t fillAffineDither(ScreenPolygon* polygon, RenderTarget* target);
int32_t fillPersp(ScreenPolygon* polygon, RenderTarget* target);
int32_t fillPerspDither(ScreenPolygon* polygon, RenderTarget* target);
int32_t fillAffineZ(ScreenPolygon* polygon, RenderTarget* target);
int32_t fillAffineDitherZ(ScreenPolygon* polygon, RenderTarget* target);
int32_t fillPerspZ(ScreenPolygon* polygon, RenderTarget* target);
int32_t fillPerspDitherZ(ScreenPolygon* polygon, RenderTarget* target);
int32_t fillTint(ScreenPolygon* polygon, RenderTarget* target);

// Indexed by the fill values: 0 to 7 combine FILL_DITHER, FILL_PERSPECTIVE
// and FILL_DEPTH_TEST, 8 is the tint; the rest are null.
extern const FillRoutine fillRoutines[32];

// Pixels handed to span routines since start (for measurements).
extern uint64_t filledPixelCount;

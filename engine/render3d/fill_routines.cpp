#include "engine/render3d/fill_routines.h"

#include <cstring>

#include "engine/render3d/fixed_math.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/span_routines.h"
#include "engine/render3d/texture.h"

uint64_t filledPixelCount = 0;

namespace {

// Up to three values interpolated along the edges.
using EdgeValues = int32_t[3];

// 65536 / h from the table; a segment taller than the table (only in a
// viewport of more than 255 rows) divides instead of reading past it.
inline int32_t edgeReciprocal(int32_t h) { return h < 256 ? reciprocalTable[h] : 65536 / h; }

inline int32_t stepOf(int32_t from, int32_t to, int32_t r) {
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
    return static_cast<int32_t>(static_cast<int64_t>(d) * r >> 16);
}

// The edge's x (16.16) and its values in four lanes, stepped by one add a
// row; the lanes wrap as the 32-bit values do.
typedef uint32_t EdgeLanes __attribute__((vector_size(16)));

struct Edge {
    int32_t index;  // the vertex the current segment ends at
    int32_t rows;   // rows left in the segment
    EdgeLanes at, step;
};

// Sets up the edge's next segment from the current row: past every vertex
// that is not below the row, to the first one below it. False when the
// edge has no vertex below the row.
template <int NV>
bool startSegment(Edge& e, int32_t dir, int32_t row, const ScreenPolygon* p, const EdgeValues* values) {
    const int32_t n = p->count;
    int32_t cur = e.index;
    int32_t nxt = (cur + dir + n) % n;
    for (int32_t guard = 0; p->vertices[nxt].vertex->screenY <= row; ++guard) {
        if (guard >= n) return false;
        cur = nxt;
        nxt = (nxt + dir + n) % n;
    }
    const ScreenVertex* a = p->vertices[cur].vertex;
    const ScreenVertex* b = p->vertices[nxt].vertex;
    const int32_t h = b->screenY - row;
    const int32_t r = edgeReciprocal(h);
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(a->screenX) << 16);
    const uint32_t dx = static_cast<uint32_t>(stepOf(x, static_cast<int32_t>(static_cast<uint32_t>(b->screenX) << 16), r));
    const int32_t* from = values[cur];
    const int32_t* to = values[nxt];
    auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    if constexpr (NV == 3) {
        e.at = EdgeLanes{u(x), u(from[0]), u(from[1]), u(from[2])};
        e.step = EdgeLanes{dx, u(stepOf(from[0], to[0], r)), u(stepOf(from[1], to[1], r)), u(stepOf(from[2], to[2], r))};
    } else {
        static_assert(NV == 1);
        e.at = EdgeLanes{u(x), u(from[0]), 0, 0};
        e.step = EdgeLanes{dx, u(stepOf(from[0], to[0], r)), 0, 0};
    }
    e.index = nxt;
    e.rows = h;
    return true;
}

inline int32_t lane(const EdgeLanes& l, int i) { return static_cast<int32_t>(l[i]); }

// The shared walk. span(colourRow, depthRow, x, width, fromValues,
// toValues) draws one row.
template <int NV, bool Dither, class Span>
int32_t walkPolygon(const ScreenPolygon* p, const RenderTarget* t, const EdgeValues* values, Span&& span) {
    const int32_t n = p->count;
    if (n < 3 || n > MAX_POLYGON_VERTICES || !t->colourBuffer || !t->depthBuffer) return 0;
    int32_t top = 0;
    int32_t bottomY = p->vertices[0].vertex->screenY;
    for (int32_t i = 1; i < n; ++i) {
        const ScreenVertex* v = p->vertices[i].vertex;
        const ScreenVertex* best = p->vertices[top].vertex;
        if (v->screenY < best->screenY || (v->screenY == best->screenY && v->screenX < best->screenX)) top = i;
        if (v->screenY > bottomY) bottomY = v->screenY;
    }
    int32_t row = p->vertices[top].vertex->screenY;
    if (row == bottomY) return 0;

    const intptr_t pitch = t->pitch;
    uint16_t* colourRow = t->colourBuffer + row * pitch;
    uint16_t* depthRow = t->depthBuffer + row * pitch;
    Edge a{top, 0, {}, {}};
    Edge b{top, 0, {}, {}};
    if (!startSegment<NV>(a, -1, row, p, values) || !startSegment<NV>(b, 1, row, p, values)) return 0;
    if (Dither) ditherRowParity = static_cast<uint32_t>(row) & 1;

    int32_t pixels = 0;
    for (;;) {
        const int32_t rows = a.rows < b.rows ? a.rows : b.rows;
        // The edges' lanes stay in registers down the segment.
        EdgeLanes atA = a.at, atB = b.at;
        const EdgeLanes stepA = a.step, stepB = b.step;
        for (int32_t k = rows; k > 0; --k) {
            const int32_t width = static_cast<int32_t>(atB[0] - atA[0]) >> 16;
            if (width > MAX_SPAN_WIDTH - 1 || width < -(MAX_SPAN_WIDTH - 1)) {
                filledPixelCount += static_cast<uint32_t>(pixels);
                return pixels;
            }
            if (width < 0) {
                span(colourRow, depthRow, lane(atB, 0), -width, atB, atA);
                pixels -= width;
            } else if (width > 0) {
                span(colourRow, depthRow, lane(atA, 0), width + 1, atA, atB);
                pixels += width + 1;
            }
            atA += stepA;
            atB += stepB;
            colourRow += pitch;
            depthRow += pitch;
            if (Dither) ditherRowParity ^= 1;
        }
        a.at = atA;
        b.at = atB;
        row += rows;
        a.rows -= rows;
        b.rows -= rows;
        if (row >= bottomY) break;
        if (a.rows == 0 && !startSegment<NV>(a, -1, row, p, values)) break;
        if (b.rows == 0 && !startSegment<NV>(b, 1, row, p, values)) break;
    }
    filledPixelCount += static_cast<uint32_t>(pixels);
    return pixels;
}

template <class Fn>
Fn spanForTexture(const Texture* texture, Fn s256, Fn s128, Fn s64, Fn s32) {
    if (!texture) return nullptr;
    switch (texture->log2Width) {
        case 8:
            return s256;
        case 7:
            return s128;
        case 6:
            return s64;
        case 5:
            return s32;
        default:
            return nullptr;
    }
}

template <bool Dither>
int32_t fillAffineWith(ScreenPolygon* p, RenderTarget* t, AffineSpan span) {
    if (p->count < 3 || p->count > MAX_POLYGON_VERTICES) return 0;
    EdgeValues values[MAX_POLYGON_VERTICES];
    for (int32_t i = 0; i < p->count; ++i) {
        values[i][0] = p->vertices[i].u;
        values[i][1] = p->vertices[i].v;
        values[i][2] = p->vertices[i].vertex->z;
    }
    const Texture* texture = p->texture;
    return walkPolygon<3, Dither>(p, t, values,
                                  [&](uint16_t* col, uint16_t* dep, int32_t x, int32_t width, const EdgeLanes& from,
                                      const EdgeLanes& to) {
                                      if (span)
                                          span(col, dep, texture, x, width, lane(from, 1), lane(to, 1), lane(from, 2),
                                               lane(to, 2), lane(from, 3), lane(to, 3));
                                  });
}

// The rows a perspective fill gathers before handing them to its span
// routine in one call.
constexpr int32_t PERSP_ROW_BATCH = 64;

// 2^37 / z once per vertex. A z below 65 (never past the near plane)
// would not give a w that fits 32 bits, nor could 0 be divided by.
template <bool Dither>
int32_t fillPerspWith(ScreenPolygon* p, RenderTarget* t, PerspRowsSpan spans) {
    if (p->count < 3 || p->count > MAX_POLYGON_VERTICES) return 0;
    EdgeValues values[MAX_POLYGON_VERTICES];
    for (int32_t i = 0; i < p->count; ++i) {
        PolygonVertex& pv = p->vertices[i];
        int64_t z = pv.vertex->z;
        if (z < 65) z = 65;
        pv.w = static_cast<int32_t>((int64_t{32} << 32) / z);
        pv.uw = static_cast<int32_t>(static_cast<int64_t>(pv.u) * pv.w >> 16);
        pv.vw = static_cast<int32_t>(static_cast<int64_t>(pv.v) * pv.w >> 16);
        values[i][0] = pv.w;
        values[i][1] = pv.uw;
        values[i][2] = pv.vw;
    }
    const Texture* texture = p->texture;
    // A texture of no span size walks the rows and draws none.
    if (!spans) spans = [](const Texture*, const SpanRow*, int32_t) {};
    SpanRow rows[PERSP_ROW_BATCH];
    SpanRow* next = rows;
    // The span routine sets the dither parity of each row it draws; the walk
    // goes on from its own.
    auto flush = [&] {
        const uint32_t parity = ditherRowParity;
        spans(texture, rows, static_cast<int32_t>(next - rows));
        if (Dither) ditherRowParity = parity;
        next = rows;
    };
    const int32_t pixels = walkPolygon<3, Dither>(
        p, t, values,
        [&](uint16_t* col, uint16_t* dep, int32_t, int32_t width, const EdgeLanes& from, const EdgeLanes& to) {
            std::memcpy(&next->from, &from, sizeof next->from);
            std::memcpy(&next->to, &to, sizeof next->to);
            next->colourRow = col;
            next->depthRow = dep;
            next->width = width;
            if (Dither) next->parity = ditherRowParity;
            if (++next == rows + PERSP_ROW_BATCH) flush();
        });
    if (next > rows) flush();
    return pixels;
}

}  // namespace

int32_t fillAffine(ScreenPolygon* p, RenderTarget* t) {
    return fillAffineWith<false>(p, t, spanForTexture<AffineSpan>(p->texture, spanAffine256, spanAffine128, spanAffine64, spanAffine32));
}
int32_t fillAffineDither(ScreenPolygon* p, RenderTarget* t) {
    return fillAffineWith<true>(p, t, spanForTexture<AffineSpan>(p->texture, spanAffineDither256, spanAffineDither128, spanAffineDither64, spanAffineDither32));
}
int32_t fillPersp(ScreenPolygon* p, RenderTarget* t) {
    return fillPerspWith<false>(p, t, p->texture ? perspRowsSpanForLevel(p->texture->log2Width, false, false) : nullptr);
}
int32_t fillPerspDither(ScreenPolygon* p, RenderTarget* t) {
    return fillPerspWith<true>(p, t, p->texture ? perspRowsSpanForLevel(p->texture->log2Width, false, true) : nullptr);
}
int32_t fillAffineZ(ScreenPolygon* p, RenderTarget* t) {
    return fillAffineWith<false>(p, t, spanForTexture<AffineSpan>(p->texture, spanAffineZ256, spanAffineZ128, spanAffineZ64, spanAffineZ32));
}
int32_t fillAffineDitherZ(ScreenPolygon* p, RenderTarget* t) {
    return fillAffineWith<true>(p, t, spanForTexture<AffineSpan>(p->texture, spanAffineDitherZ256, spanAffineDitherZ128, spanAffineDitherZ64, spanAffineDitherZ32));
}
int32_t fillPerspZ(ScreenPolygon* p, RenderTarget* t) {
    return fillPerspWith<false>(p, t, p->texture ? perspRowsSpanForLevel(p->texture->log2Width, true, false) : nullptr);
}
int32_t fillPerspDitherZ(ScreenPolygon* p, RenderTarget* t) {
    return fillPerspWith<true>(p, t, p->texture ? perspRowsSpanForLevel(p->texture->log2Width, true, true) : nullptr);
}

int32_t fillTint(ScreenPolygon* p, RenderTarget* t) {
    if (p->count < 3 || p->count > MAX_POLYGON_VERTICES) return 0;
    const TintSpan span = spanForTexture<TintSpan>(p->texture, spanTint256, spanTint128, spanTint64, spanTint32);
    EdgeValues values[MAX_POLYGON_VERTICES];
    for (int32_t i = 0; i < p->count; ++i) values[i][0] = p->vertices[i].vertex->z;
    const uint16_t mask = p->tintMask, colour = p->tintColour;
    return walkPolygon<1, false>(p, t, values,
                                 [&](uint16_t* col, uint16_t* dep, int32_t x, int32_t width, const EdgeLanes& from,
                                     const EdgeLanes& to) {
                                     if (span) span(col, dep, p->texture, x, width, lane(from, 1), lane(to, 1), mask, colour);
                                 });
}

const FillRoutine fillRoutines[32] = {
    fillAffine, fillAffineDither, fillPersp, fillPerspDither, fillAffineZ, fillAffineDitherZ, fillPerspZ,
    fillPerspDitherZ, fillTint,
};

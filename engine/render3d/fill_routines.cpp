#include "engine/render3d/fill_routines.h"

#include <array>
#include <climits>
#include <cstring>
#include <type_traits>

#include "engine/render3d/fixed_math.h"
#include "engine/render3d/opaque.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/span_routines.h"
#include "engine/render3d/texture.h"

uint64_t filledPixelCount = 0;

namespace {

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

inline int32_t lane(const EdgeLanes& l, int i) { return static_cast<int32_t>(l[i]); }

// A vertex as the walk reads it: its screen row and its lanes (x and up
// to three values), gathered once so that the edges need not go through
// the screen vertices.
struct WalkVertex {
    EdgeLanes at;
    int32_t y;
};

// The polygon's vertices, its top vertex (the leftmost of the highest)
// and its lowest row.
struct WalkPolygon {
    WalkVertex v[MAX_POLYGON_VERTICES];
    int32_t count;
    int32_t top;
    int32_t bottomY;
};

// Gathers a polygon's vertices, finding its top and bottom as they come;
// the extremes stay in locals (in registers) until the last vertex.
class WalkGatherer {
public:
    explicit WalkGatherer(WalkPolygon& w) : w_(w) {}
    // Vertex i with its three values; called for i = 0, 1, ... in order.
    // The lanes are written one by one: built in a vector register they
    // would cost a shuffle each.
    void add(int32_t i, const ScreenVertex* s, int32_t v0, int32_t v1, int32_t v2) {
        const int32_t x = s->screenX, y = s->screenY;
        int32_t* at = reinterpret_cast<int32_t*>(&w_.v[i].at);
        // Each lane stored before the next as far as the compiler knows, so
        // that it does not build them in a vector register anyway.
        const auto put = [](int32_t& lane, int32_t value) {
            lane = value;
#if defined(__GNUC__) || defined(__clang__)
            asm("" : "+m"(lane));
#endif
        };
        put(at[0], static_cast<int32_t>(static_cast<uint32_t>(x) << 16));
        put(at[1], v0);
        put(at[2], v1);
        put(at[3], v2);
        w_.v[i].y = y;
        if (y < topY_ || (y == topY_ && x < topX_)) {
            top_ = i;
            topY_ = y;
            topX_ = x;
        }
        if (y > bottomY_) bottomY_ = y;
    }
    void finish(int32_t count) {
        w_.count = count;
        w_.top = top_;
        w_.bottomY = bottomY_;
    }

private:
    WalkPolygon& w_;
    // Vertex 0 takes these unless it lies at the extremes, where it has
    // their values anyway.
    int32_t top_ = 0, topX_ = INT32_MAX, topY_ = INT32_MAX, bottomY_ = INT32_MIN;
};

// Gathers p's vertices for the walk, each with the three values
// values(i, vertex) gives; false for a polygon the walk cannot take.
template <class Values>
[[gnu::always_inline]] inline bool gatherPolygon(ScreenPolygon* p, WalkPolygon& w, Values values) {
    const int32_t n = p->count;
    if (n < 3 || n > MAX_POLYGON_VERTICES) return false;
    WalkGatherer gather(w);
    for (int32_t i = 0; i < n; ++i) {
        PolygonVertex& pv = p->vertices[i];
        const auto [v0, v1, v2] = values(pv);
        gather.add(i, pv.vertex, v0, v1, v2);
    }
    gather.finish(n);
    return true;
}

struct Edge {
    int32_t index;  // the vertex the current segment ends at
    int32_t rows;   // rows left in the segment
    EdgeLanes at, step;
};

// Sets up the edge's next segment from the current row: past every vertex
// that is not below the row, to the first one below it. False when the
// edge has no vertex below the row. Dir is the way round the polygon the
// edge goes.
template <int NV, int Dir>
[[gnu::always_inline]] inline bool startSegment(Edge& e, int32_t row, const WalkPolygon& w) {
    const int32_t n = w.count;
    auto after = [n](int32_t i) {
        if constexpr (Dir > 0) return i + 1 == n ? 0 : i + 1;
        else return i == 0 ? n - 1 : i - 1;
    };
    int32_t cur = e.index;
    int32_t nxt = after(cur);
    for (int32_t guard = 0; w.v[nxt].y <= row; ++guard) {
        if (guard >= n) return false;
        cur = nxt;
        nxt = after(nxt);
    }
    const int32_t h = w.v[nxt].y - row;
    const int32_t r = edgeReciprocal(h);
    // The values one by one from memory: taken out of a vector register
    // each would cost a shuffle.
    const int32_t* from = reinterpret_cast<const int32_t*>(&w.v[cur].at);
    const int32_t* to = reinterpret_cast<const int32_t*>(&w.v[nxt].at);
    auto step = [&](int i) { return static_cast<uint32_t>(stepOf(from[i], to[i], r)); };
    e.at = w.v[cur].at;
    // The steps stored one by one: built in a vector register they would
    // cost a shuffle each.
    uint32_t* st = reinterpret_cast<uint32_t*>(&e.step);
    static_assert(NV == 3 || NV == 1);
    st[0] = step(0);
    st[1] = step(1);
    st[2] = NV == 3 ? step(2) : 0;
    st[3] = NV == 3 ? step(3) : 0;
    e.index = nxt;
    e.rows = h;
    return true;
}

// A row's difference of the two edges' x, as 16.16: rows of at most this
// many whole pixels either way are drawn.
constexpr int64_t WIDEST_BACKWARD = -int64_t{MAX_SPAN_WIDTH - 1} << 16;
constexpr int64_t WIDEST_FORWARD = (int64_t{MAX_SPAN_WIDTH} << 16) - 1;

// The shared walk. The sink takes the rows through a cursor: begin()
// gives one, whose row(colourRow, depthRow, width, from, to) draws or
// keeps a row (its x is from's first lane), end(cursor) takes it back;
// room() is how many rows it can take before flush() must hand them on.
// The cursor is a local of the walk, so that it stays in a register
// while the rows are written.
template <int NV, bool Dither, class Sink>
int32_t walkPolygon(const WalkPolygon& w, const RenderTarget* t, Sink& sink) {
    if (!t->colourBuffer || !t->depthBuffer) return 0;
    int32_t row = w.v[w.top].y;
    const int32_t bottomY = w.bottomY;
    if (row == bottomY) return 0;

    const intptr_t pitch = t->pitch;
    uint16_t* colourRow = t->colourBuffer + row * pitch;
    uint16_t* depthRow = t->depthBuffer + row * pitch;
    // The lanes and steps are set by the first segments.
    Edge a, b;
    a.index = b.index = w.top;
    a.rows = b.rows = 0;
    if (!startSegment<NV, -1>(a, row, w) || !startSegment<NV, 1>(b, row, w)) return 0;
    if (Dither) ditherRowParity = static_cast<uint32_t>(row) & 1;

    int32_t pixels = 0;
    for (;;) {
        const int32_t rows = a.rows < b.rows ? a.rows : b.rows;
        // The edges' lanes stay in registers down the segment, and so does
        // the difference of their x, stepped on its own.
        EdgeLanes atA = a.at, atB = b.at;
        const EdgeLanes stepA = a.step, stepB = b.step;
        int32_t d = static_cast<int32_t>(atB[0] - atA[0]);
        const int32_t dStep = static_cast<int32_t>(stepB[0] - stepA[0]);
        auto next = [&] {
            atA += stepA;
            atB += stepB;
            d = static_cast<int32_t>(static_cast<uint32_t>(d) + static_cast<uint32_t>(dStep));
            colourRow += pitch;
            depthRow += pitch;
            if (Dither) ditherRowParity ^= 1;
        };
        // The segments' counts move on before the rows, so that nothing
        // but the rows waits across them.
        row += rows;
        a.rows -= rows;
        b.rows -= rows;
        int32_t left = rows;
        // A polygon's first row, where both edges leave the top vertex,
        // has no pixels; passing it leaves the rest of the segment one way
        // round.
        while (left > 0 && static_cast<uint32_t>(d) < 0x10000u) {
            next();
            --left;
        }
        // A run of m backward rows in range.
        auto backwardRows = [&](auto& out, int32_t m) {
            // A backward row's width, -(d >> 16), is (65535 - d) >> 16:
            // that value is stepped instead, so the width is one shift.
            // Two rows a step share the loop's test.
            uint32_t back = 65535u - static_cast<uint32_t>(d);
#pragma GCC unroll 2
            for (int32_t k = m; k > 0; --k) {
                const int32_t width = static_cast<int32_t>(back >> 16);
                out.row(colourRow, depthRow, width, atB, atA);
                pixels += width;
                back -= static_cast<uint32_t>(dStep);
                atA += stepA;
                atB += stepB;
                colourRow += pitch;
                depthRow += pitch;
                // Left as stepped, not formed again from the row count.
                colourRow = opaque(colourRow);
                depthRow = opaque(depthRow);
                if (Dither) ditherRowParity ^= 1;
            }
            d = static_cast<int32_t>(65535u - back);
        };
        // The difference moves by the same step each row, so the rows
        // between a run's first and last lie between theirs: when both are
        // in range, so is every row, and when both are backward, every row
        // is.
        const auto backwardInRange = [](int64_t first, int64_t last) {
            return first >= WIDEST_BACKWARD && last >= WIDEST_BACKWARD && first < 0 && last < 0;
        };
        // Most runs are backward rows in range that the sink has room for,
        // and need none of the chunks' tests below.
        if (left > 0) {
            const int64_t first = d;
            const int64_t last = first + int64_t{left - 1} * dStep;
            if (backwardInRange(first, last) && sink.takes(left)) {
                auto out = sink.begin();
                backwardRows(out, left);
                sink.end(out);
                left = 0;
            }
        }
        while (left > 0) {
            int32_t room = sink.room();
            if (room == 0) {
                sink.flush();
                room = sink.room();
            }
            const int32_t m = left < room ? left : room;
            left -= m;
            auto out = sink.begin();
            const int64_t first = d;
            const int64_t last = first + int64_t{m - 1} * dStep;
            if (backwardInRange(first, last)) {
                backwardRows(out, m);
            } else {
                // Rows either way; only a chunk with an end out of range
                // tests each row, and the first too wide one ends the polygon.
                auto rowsEitherWay = [&](auto checked) {
                    for (int32_t k = m; k > 0; --k) {
                        const int32_t width = d >> 16;
                        if constexpr (decltype(checked)::value) {
                            if (width > MAX_SPAN_WIDTH - 1 || width < -(MAX_SPAN_WIDTH - 1)) return false;
                        }
                        if (width < 0) {
                            out.row(colourRow, depthRow, -width, atB, atA);
                            pixels -= width;
                        } else if (width > 0) {
                            out.row(colourRow, depthRow, width + 1, atA, atB);
                            pixels += width + 1;
                        }
                        next();
                    }
                    return true;
                };
                if (first >= WIDEST_BACKWARD && last >= WIDEST_BACKWARD && first <= WIDEST_FORWARD &&
                    last <= WIDEST_FORWARD) {
                    rowsEitherWay(std::false_type{});
                } else if (!rowsEitherWay(std::true_type{})) {
                    sink.end(out);
                    filledPixelCount += static_cast<uint32_t>(pixels);
                    return pixels;
                }
            }
            sink.end(out);
        }
        a.at = atA;
        b.at = atB;
        if (row >= bottomY) break;
        if (a.rows == 0 && !startSegment<NV, -1>(a, row, w)) break;
        if (b.rows == 0 && !startSegment<NV, 1>(b, row, w)) break;
    }
    filledPixelCount += static_cast<uint32_t>(pixels);
    return pixels;
}

// A sink that draws each row at once.
template <class Draw>
struct DrawEachRow {
    Draw draw;
    static int32_t room() { return INT32_MAX; }
    static bool takes(int32_t) { return true; }
    static void flush() {}
    struct Cursor {
        Draw& draw;
        void row(uint16_t* col, uint16_t* dep, int32_t width, const EdgeLanes& from, const EdgeLanes& to) {
            draw(col, dep, width, from, to);
        }
    };
    Cursor begin() { return Cursor{draw}; }
    static void end(const Cursor&) {}
};
template <class Draw>
DrawEachRow(Draw) -> DrawEachRow<Draw>;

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

// The rows a fill gathers before handing them to its span routine in one
// call.
constexpr int32_t ROW_BATCH = 128;

using RowsSpan = void (*)(const Texture* texture, const SpanRow* rows, int32_t count);
static_assert(std::is_same_v<RowsSpan, PerspRowsSpan> && std::is_same_v<RowsSpan, AffineRowsSpan>);

// Walks a gathered polygon, handing its rows to `spans` in batches.
template <bool Dither>
int32_t drawInBatches(const WalkPolygon& w, const RenderTarget* t, const Texture* texture, RowsSpan spans) {
    // A texture of no span size walks the rows and draws none.
    if (!spans) spans = [](const Texture*, const SpanRow*, int32_t) {};
    struct Batch {
        const Texture* texture;
        RowsSpan spans;
        SpanRow* next;
        SpanRow rows[ROW_BATCH];
        int32_t room() const { return static_cast<int32_t>(rows + ROW_BATCH - next); }
        bool takes(int32_t m) const { return m <= room(); }
        // The span routine sets the dither parity of each row it draws; the
        // walk goes on from its own.
        void flush() {
            const uint32_t parity = ditherRowParity;
            spans(texture, rows, static_cast<int32_t>(next - rows));
            if (Dither) ditherRowParity = parity;
            next = rows;
        }
        struct Cursor {
            SpanRow* next;
            void row(uint16_t* col, uint16_t* dep, int32_t width, const EdgeLanes& from, const EdgeLanes& to) {
                std::memcpy(&next->from, &from, sizeof next->from);
                std::memcpy(&next->to, &to, sizeof next->to);
                next->colourRow = col;
                next->depthRow = dep;
                next->width = width;
                if (Dither) next->parity = ditherRowParity;
                ++next;
            }
        };
        Cursor begin() const { return Cursor{next}; }
        void end(const Cursor& c) { next = c.next; }
    };
    Batch batch;
    batch.texture = texture;
    batch.spans = spans;
    batch.next = batch.rows;
    const int32_t pixels = walkPolygon<3, Dither>(w, t, batch);
    if (batch.next > batch.rows) batch.flush();
    return pixels;
}

// 2^37 / z once per vertex. A z below 65 (never past the near plane)
// would not give a w that fits 32 bits, nor could 0 be divided by.
template <bool DepthTest, bool Dither>
int32_t fillPerspWith(ScreenPolygon* p, RenderTarget* t) {
    WalkPolygon w;
    const bool walkable = gatherPolygon(p, w, [](PolygonVertex& pv) {
        int64_t z = pv.vertex->z;
        if (z < 65) z = 65;
        pv.w = static_cast<int32_t>((int64_t{32} << 32) / z);
        pv.uw = static_cast<int32_t>(static_cast<int64_t>(pv.u) * pv.w >> 16);
        pv.vw = static_cast<int32_t>(static_cast<int64_t>(pv.v) * pv.w >> 16);
        return std::array{pv.w, pv.uw, pv.vw};
    });
    if (!walkable) return 0;
    // The routine looked up here, where the fill's frame is set up anyway.
    const Texture* texture = p->texture;
    const PerspRowsSpan spans = texture ? perspRowsSpanForLevel(texture->log2Width, DepthTest, Dither) : nullptr;
    return drawInBatches<Dither>(w, t, texture, spans);
}

template <bool Dither>
int32_t fillAffineWith(ScreenPolygon* p, RenderTarget* t, AffineRowsSpan spans) {
    WalkPolygon w;
    if (!gatherPolygon(p, w, [](const PolygonVertex& pv) { return std::array{pv.u, pv.v, pv.vertex->z}; })) return 0;
    return drawInBatches<Dither>(w, t, p->texture, spans);
}

}  // namespace

int32_t fillAffine(ScreenPolygon* p, RenderTarget* t) {
    return fillAffineWith<false>(p, t, p->texture ? affineRowsSpanFor(p->texture->log2Width, false, false) : nullptr);
}
int32_t fillAffineDither(ScreenPolygon* p, RenderTarget* t) {
    return fillAffineWith<true>(p, t, p->texture ? affineRowsSpanFor(p->texture->log2Width, false, true) : nullptr);
}
int32_t fillPersp(ScreenPolygon* p, RenderTarget* t) {
    return fillPerspWith<false, false>(p, t);
}
int32_t fillPerspDither(ScreenPolygon* p, RenderTarget* t) {
    return fillPerspWith<false, true>(p, t);
}
int32_t fillAffineZ(ScreenPolygon* p, RenderTarget* t) {
    return fillAffineWith<false>(p, t, p->texture ? affineRowsSpanFor(p->texture->log2Width, true, false) : nullptr);
}
int32_t fillAffineDitherZ(ScreenPolygon* p, RenderTarget* t) {
    return fillAffineWith<true>(p, t, p->texture ? affineRowsSpanFor(p->texture->log2Width, true, true) : nullptr);
}
int32_t fillPerspZ(ScreenPolygon* p, RenderTarget* t) {
    return fillPerspWith<true, false>(p, t);
}
int32_t fillPerspDitherZ(ScreenPolygon* p, RenderTarget* t) {
    return fillPerspWith<true, true>(p, t);
}

int32_t fillTint(ScreenPolygon* p, RenderTarget* t) {
    WalkPolygon w;
    if (!gatherPolygon(p, w, [](const PolygonVertex& pv) { return std::array{pv.vertex->z, 0, 0}; })) return 0;
    const TintSpan span = spanForTexture<TintSpan>(p->texture, spanTint256, spanTint128, spanTint64, spanTint32);
    const uint16_t mask = p->tintMask, colour = p->tintColour;
    DrawEachRow sink{[&](uint16_t* col, uint16_t* dep, int32_t width, const EdgeLanes& from, const EdgeLanes& to) {
        if (span) span(col, dep, p->texture, lane(from, 0), width, lane(from, 1), lane(to, 1), mask, colour);
    }};
    return walkPolygon<1, false>(w, t, sink);
}

const FillRoutine fillRoutines[32] = {
    fillAffine, fillAffineDither, fillPersp, fillPerspDither, fillAffineZ, fillAffineDitherZ, fillPerspZ,
    fillPerspDitherZ, fillTint,
};

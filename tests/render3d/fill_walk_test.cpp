// The fill routines' edge walk against a model that walks each polygon
// one row at a time and draws every row through the named span routine:
// seeded polygons of every shape (convex either way round, crossed, flat
// topped, wider than a span may be, taller than the reciprocal table) must
// give the same pixels, depths, pixel count and dither parity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "engine/foundation/vector_level.h"
#include "engine/render3d/fill_routines.h"
#include "engine/render3d/span_routines.h"
#include "tests/render3d/render_test_util.h"

using namespace rtest;

namespace {

using Rng = std::mt19937;

int32_t range(Rng& rng, int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

uint32_t wrapAdd(int32_t a, int32_t b) { return static_cast<uint32_t>(a) + static_cast<uint32_t>(b); }

int32_t modelStep(int32_t from, int32_t to, int32_t h) {
    const int32_t r = h < 256 ? reciprocalTable[h] : 65536 / h;
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
    return static_cast<int32_t>(static_cast<int64_t>(d) * r >> 16);
}

// One edge of the model: x (16.16) and three values, each stepped on its
// own with 32-bit wrap-around.
struct ModelEdge {
    int32_t index = 0, rows = 0;
    int32_t at[4] = {}, step[4] = {};
};

struct Walked {
    int32_t x, width;
    const int32_t* from;
    const int32_t* to;
};

// The walk written plainly: the top vertex (leftmost of the highest), one
// edge each way round, every row from the top to the row before the
// lowest vertex, a row of more than 239 pixels either way ending the
// polygon. Draw(row, walked) draws one row.
template <class Draw>
int32_t modelWalk(const ScreenPolygon& p, const int32_t (*values)[3], Draw draw, uint32_t* parity, bool* wide) {
    const int32_t n = p.count;
    auto y = [&](int32_t i) { return p.vertices[i].vertex->screenY; };
    auto x = [&](int32_t i) { return p.vertices[i].vertex->screenX; };
    int32_t top = 0, bottomY = y(0);
    for (int32_t i = 1; i < n; ++i) {
        if (y(i) < y(top) || (y(i) == y(top) && x(i) < x(top))) top = i;
        if (y(i) > bottomY) bottomY = y(i);
    }
    int32_t row = y(top);
    if (row == bottomY) return 0;
    auto start = [&](ModelEdge& e, int32_t dir) {
        int32_t cur = e.index, nxt = (cur + dir + n) % n;
        for (int32_t guard = 0; y(nxt) <= row; ++guard) {
            if (guard >= n) return false;
            cur = nxt;
            nxt = (nxt + dir + n) % n;
        }
        const int32_t h = y(nxt) - row;
        e.at[0] = static_cast<int32_t>(static_cast<uint32_t>(x(cur)) << 16);
        e.step[0] = modelStep(e.at[0], static_cast<int32_t>(static_cast<uint32_t>(x(nxt)) << 16), h);
        for (int k = 0; k < 3; ++k) {
            e.at[k + 1] = values[cur][k];
            e.step[k + 1] = modelStep(values[cur][k], values[nxt][k], h);
        }
        e.index = nxt;
        e.rows = h;
        return true;
    };
    ModelEdge a, b;
    a.index = b.index = top;
    if (!start(a, -1) || !start(b, 1)) return 0;
    *parity = static_cast<uint32_t>(row) & 1;
    int32_t pixels = 0;
    for (;;) {
        const int32_t rows = a.rows < b.rows ? a.rows : b.rows;
        for (int32_t k = 0; k < rows; ++k) {
            const int32_t width = static_cast<int32_t>(static_cast<uint32_t>(b.at[0]) - static_cast<uint32_t>(a.at[0])) >> 16;
            if (width > 239 || width < -239) {
                *wide = true;
                return pixels;
            }
            if (width < 0) {
                draw(row + k, Walked{b.at[0], -width, b.at + 1, a.at + 1});
                pixels -= width;
            } else if (width > 0) {
                draw(row + k, Walked{a.at[0], width + 1, a.at + 1, b.at + 1});
                pixels += width + 1;
            }
            for (int j = 0; j < 4; ++j) {
                a.at[j] = static_cast<int32_t>(wrapAdd(a.at[j], a.step[j]));
                b.at[j] = static_cast<int32_t>(wrapAdd(b.at[j], b.step[j]));
            }
            *parity ^= 1;
        }
        row += rows;
        a.rows -= rows;
        b.rows -= rows;
        if (row >= bottomY) break;
        if (a.rows == 0 && !start(a, -1)) break;
        if (b.rows == 0 && !start(b, 1)) break;
    }
    return pixels;
}

// A seeded polygon of one of the shapes the walk has paths for.
struct Shape {
    std::vector<ScreenVertex> vertices;
    ScreenPolygon polygon{};
};

constexpr int32_t TARGET_WIDTH = 300, TARGET_ROWS = 290;

void makeShape(Rng& rng, int32_t kind, const Texture* texture, Shape* s) {
    const int32_t n = kind >= 3 ? 3 : range(rng, 3, MAX_POLYGON_VERTICES);
    s->vertices.assign(static_cast<size_t>(n), ScreenVertex{});
    auto setPoint = [&](int32_t i, int32_t px, int32_t py) {
        s->vertices[i].screenX = std::clamp(px, 4, TARGET_WIDTH - 5);
        s->vertices[i].screenY = std::clamp(py, 0, TARGET_ROWS - 1);
        s->vertices[i].projected = 1;
    };
    if (kind == 0) {
        // Convex: points round an ellipse, either way round.
        const int32_t cx = range(rng, 40, TARGET_WIDTH - 40), cy = range(rng, 30, TARGET_ROWS - 30);
        const int32_t rx = range(rng, 1, 150), ry = range(rng, 1, 140);
        const bool back = range(rng, 0, 1) != 0;
        std::vector<double> angles(static_cast<size_t>(n));
        for (double& t : angles) t = std::uniform_real_distribution<double>(0, 6.283185307)(rng);
        std::sort(angles.begin(), angles.end());
        for (int32_t i = 0; i < n; ++i) {
            const double t = angles[static_cast<size_t>(back ? n - 1 - i : i)];
            setPoint(i, cx + static_cast<int32_t>(rx * std::cos(t)), cy + static_cast<int32_t>(ry * std::sin(t)));
        }
    } else if (kind == 1) {
        // Anywhere: crossed edges and rows that change side.
        for (int32_t i = 0; i < n; ++i) setPoint(i, range(rng, 0, TARGET_WIDTH), range(rng, 0, TARGET_ROWS));
    } else if (kind == 2) {
        // Few distinct rows and columns: flat tops and bottoms, vertices on
        // the same row, zero-width rows.
        for (int32_t i = 0; i < n; ++i) setPoint(i, 4 + 40 * range(rng, 0, 7), 10 * range(rng, 0, 28));
    } else if (kind == 4) {
        // A flat bottom whose rows reach 240 pixels near row k: at the end
        // of a segment, or of the rows a fill hands over at once.
        const int32_t h = range(rng, 6, 150), k = range(rng, h / 2, h - 1);
        const int32_t w = std::min(290, 240 * h / k + range(rng, -1, 1));
        const int32_t left = range(rng, 4, TARGET_WIDTH - 5 - w);
        setPoint(0, left + range(rng, 0, w), 0);
        const bool back = range(rng, 0, 1) != 0;
        setPoint(back ? 1 : 2, left, h);
        setPoint(back ? 2 : 1, left + w, h);
    } else {
        // Tall and wide: past the reciprocal table, past 240 pixels.
        setPoint(0, range(rng, 4, 40), range(rng, 0, 10));
        setPoint(1, range(rng, 4, 295), range(rng, 270, 289));
        setPoint(2, range(rng, 200, 295), range(rng, 0, 289));
    }
    s->polygon.count = n;
    s->polygon.texture = texture;
    s->polygon.tintMask = static_cast<uint16_t>(range(rng, 0, 0xFFFF));
    s->polygon.tintColour = static_cast<uint16_t>(range(rng, 0, 0xFFFF));
    for (int32_t i = 0; i < n; ++i) {
        // Now and then a depth nearer than the perspective fills take.
        s->vertices[i].z = range(rng, 0, 7) == 0 ? range(rng, 1, 64) : range(rng, 0x2000, 0x2000000);
        s->polygon.vertices[i] = {&s->vertices[i], range(rng, -0x400000, 0x400000), range(rng, -0x400000, 0x400000), 0, 0, 0};
    }
}

const char* const SPAN_NAMES[9] = {"spanAffine",  "spanAffineDither",  "spanPersp",  "spanPerspDither", "spanAffineZ",
                                   "spanAffineDitherZ", "spanPerspZ", "spanPerspDitherZ", "spanTint"};

// The model's picture of one fill, on a target seeded like the fill's.
int32_t modelFill(int32_t fill, const ScreenPolygon& p, TestTarget& target, uint32_t* parity, bool* wide) {
    const std::string name = std::string(SPAN_NAMES[fill]) + std::to_string(1 << p.texture->log2Width);
    const SpanEntry* entry = findSpanRoutine(name.c_str());
    if (!entry) ADD_FAILURE() << name;
    const bool persp = fill < 8 && (fill & FILL_PERSPECTIVE);
    int32_t values[MAX_POLYGON_VERTICES][3];
    for (int32_t i = 0; i < p.count; ++i) {
        const PolygonVertex& pv = p.vertices[i];
        if (fill == 8) {
            values[i][0] = pv.vertex->z;
            values[i][1] = values[i][2] = 0;
        } else if (persp) {
            const int64_t z = pv.vertex->z < 65 ? 65 : pv.vertex->z;
            const int32_t w = static_cast<int32_t>((int64_t{32} << 32) / z);
            values[i][0] = w;
            values[i][1] = static_cast<int32_t>(static_cast<int64_t>(pv.u) * w >> 16);
            values[i][2] = static_cast<int32_t>(static_cast<int64_t>(pv.v) * w >> 16);
        } else {
            values[i][0] = pv.u;
            values[i][1] = pv.v;
            values[i][2] = pv.vertex->z;
        }
    }
    uint32_t rowParity = *parity;
    const int32_t pixels = modelWalk(
        p, values,
        [&](int32_t row, const Walked& r) {
            uint16_t* colour = &target.at(0, row);
            uint16_t* depth = &target.depthAt(0, row);
            ditherRowParity = static_cast<uint32_t>(row) & 1;
            if (!entry) return;
            if (fill == 8)
                entry->tint(colour, depth, p.texture, r.x, r.width, r.from[0], r.to[0], p.tintMask, p.tintColour);
            else if (persp)
                entry->persp(colour, depth, p.texture, r.x, r.width, r.from[0], r.from[1], r.from[2], r.to[0], r.to[1],
                             r.to[2]);
            else
                entry->affine(colour, depth, p.texture, r.x, r.width, r.from[0], r.to[0], r.from[1], r.to[1], r.from[2],
                              r.to[2]);
        },
        &rowParity, wide);
    // Only the dithered fills leave the parity they reach.
    if (fill < 8 && (fill & FILL_DITHER)) *parity = rowParity;
    return pixels;
}

class FillWalkTest : public ::testing::Test {
protected:
    void SetUp() override { ensureTables(); }
    void TearDown() override { setVectorLevel(bestVectorLevel()); }
};

}  // namespace

TEST_F(FillWalkTest, EveryFillDrawsTheRowsOfTheModelWalk) {
    std::unique_ptr<TestTexture> textures[4];
    for (int32_t k = 0; k < 4; ++k) textures[k] = std::make_unique<TestTexture>(5 + k);
    Rng rng(20261219);
    TestTarget ours(TARGET_WIDTH, TARGET_ROWS), model(TARGET_WIDTH, TARGET_ROWS);
    // Seeded cells, depths that some rows pass and some do not.
    std::vector<uint16_t> seededColour(ours.colour.size()), seededDepth(ours.depth.size());
    uint32_t cells = static_cast<uint32_t>(rng());
    for (size_t i = 0; i < seededColour.size(); ++i) {
        cells = cells * 1664525u + 1013904223u;
        seededColour[i] = static_cast<uint16_t>(cells >> 16);
        cells = cells * 1664525u + 1013904223u;
        seededDepth[i] = static_cast<uint16_t>(0x1000 + (cells >> 20));
    }
    int32_t drawn = 0, wide = 0;
    for (int32_t shape = 0; shape < 300; ++shape) {
        Shape s;
        makeShape(rng, shape % 5, textures[range(rng, 0, 3)]->get(), &s);
        for (int32_t fill = 0; fill < 9; ++fill) {
            // The textured fills draw through the vector level's rows
            // routines, the model through the named spans.
            for (int32_t level = VECTOR_PLAIN; level <= bestVectorLevel(); ++level) {
                setVectorLevel(static_cast<VectorLevel>(level));
                // Both targets from the same seeded cells (copied into
                // place: the targets point at their buffers).
                for (TestTarget* t : {&ours, &model}) {
                    std::copy(seededColour.begin(), seededColour.end(), t->colour.begin());
                    std::copy(seededDepth.begin(), seededDepth.end(), t->depth.begin());
                }
                const uint32_t startParity = static_cast<uint32_t>(rng()) & 1;
                uint32_t modelParity = startParity;
                bool endedWide = false;
                const int32_t expected = modelFill(fill, s.polygon, model, &modelParity, &endedWide);
                ditherRowParity = startParity;
                const uint64_t countedBefore = filledPixelCount;
                const int32_t pixels = fillRoutines[fill](&s.polygon, &ours.target);
                const std::string where = "shape " + std::to_string(shape) + " fill " + std::to_string(fill) + " level " +
                                          std::to_string(level);
                ASSERT_EQ(pixels, expected) << where;
                ASSERT_EQ(filledPixelCount - countedBefore, static_cast<uint64_t>(expected)) << where;
                ASSERT_EQ(ditherRowParity, modelParity) << where;
                ASSERT_TRUE(ours.colour == model.colour) << where;
                ASSERT_TRUE(ours.depth == model.depth) << where;
                drawn += pixels > 0;
                wide += endedWide;
            }
        }
    }
    // The seeds reach the shapes they are meant to.
    EXPECT_GT(drawn, 1000);
    EXPECT_GT(wide, 100);
}

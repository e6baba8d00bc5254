// Helpers shared by the renderer tests: textures made in memory, a small
// colour and depth target, and polygons built from screen points.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render3d/fixed_math.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/texture.h"

namespace rtest {

// A texture of side 2^k whose texel i holds colour(i).
struct TestTexture {
    Texture texture{};
    std::vector<uint16_t> texels;

    explicit TestTexture(int32_t k, uint16_t (*colour)(uint32_t) = nullptr) {
        texels.resize(size_t{1} << (2 * k));
        for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = colour ? colour(i) : static_cast<uint16_t>(i);
        texture.log2Width = k;
        texture.texels = texels.data();
    }
    const Texture* get() const { return &texture; }
};

// A colour and depth buffer with the target that points at them.
struct TestTarget {
    int32_t pitch, rows;
    std::vector<uint16_t> colour, depth;
    RenderTarget target;

    TestTarget(int32_t pitch, int32_t rows, uint16_t colourFill = 0, uint16_t depthFill = DEPTH_EMPTY)
        : pitch(pitch), rows(rows), colour(size_t(pitch) * rows, colourFill), depth(size_t(pitch) * rows, depthFill) {
        target.pitch = pitch;
        target.rect[0] = 0;
        target.rect[1] = 0;
        target.rect[2] = pitch;
        target.rect[3] = rows;
        target.colourBuffer = colour.data();
        target.depthBuffer = depth.data();
    }
    uint16_t& at(int32_t x, int32_t y) { return colour[size_t(y) * pitch + x]; }
    uint16_t& depthAt(int32_t x, int32_t y) { return depth[size_t(y) * pitch + x]; }
    // Columns of row y whose colour differs from `background`, as first and
    // last (-1, -1 when none).
    std::pair<int32_t, int32_t> rowExtent(int32_t y, uint16_t background = 0) {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < pitch; ++x) {
            if (at(x, y) != background) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return {first, last};
    }
};

// Screen vertices and a polygon over them (u, v, z given per vertex).
struct TestPolygon {
    std::vector<ScreenVertex> vertices;
    ScreenPolygon polygon{};

    struct Point {
        int32_t sx, sy;
        int32_t u = 0, v = 0, z = 0x10000;
    };

    TestPolygon(std::initializer_list<Point> points, const Texture* texture) {
        vertices.reserve(points.size());
        for (const Point& p : points) vertices.push_back({0, 0, p.z, p.sx, p.sy, 1});
        polygon.count = static_cast<int32_t>(points.size());
        polygon.texture = texture;
        int32_t i = 0;
        for (const Point& p : points) {
            polygon.vertices[i] = {&vertices[i], p.u, p.v, 0, 0, 0};
            ++i;
        }
    }
};

// The tables every renderer routine reads.
inline void ensureTables() {
    if (reciprocalTable[255] == 0) initMathTables();
}

constexpr int32_t ONE = 0x10000;

}  // namespace rtest

// A seeded frame that runs every fill routine over clipped polygons of
// every texture size, reduced to a checksum of its colour and depth
// buffers. Built into the test program and, without optimisation, into a
// program of its own, so that the two can be compared.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render3d/fill_routines.h"
#include "engine/render3d/fixed_math.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/span_routines.h"
#include "engine/render3d/texture.h"

namespace rtest {

// Draws 600 pseudo-random faces into one colour and one depth buffer, then hashes both. A single
// generator with a fixed seed supplies texels, positions, tints and texture coordinates, so the
// order of its calls is part of the result. Each face is built, clipped, projected, stripped of
// duplicate vertices and filled, and is dropped if clipping or stripping returns false.
inline uint32_t renderChecksum() {
    if (reciprocalTable[255] == 0) initMathTables();
    uint32_t seed = 2024;
    auto next = [&]() {
        // Unsigned wrap-around is defined, so every build gets the same sequence. The low eight
        // bits, which repeat soonest, are dropped.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Both ends are included. A draw has 24 bits, so a span above 2^24 would not be fully reached.
    auto between = [&](int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(next() % static_cast<uint32_t>(hi - lo + 1)); };

    std::vector<std::vector<uint16_t>> texels(4);
    Texture textures[4];
    for (int32_t t = 0; t < 4; ++t) {
        const int32_t k = 5 + t;
        texels[t].resize(size_t{1} << (2 * k));
        for (uint16_t& c : texels[t]) c = static_cast<uint16_t>(next());
        textures[t].log2Width = k;
        textures[t].texels = texels[t].data();
    }

    Renderer* r = new Renderer(45, 225, 0, 240, 240, 16);
    std::vector<uint16_t> colour(240 * 320, 0);
    r->target.colourBuffer = colour.data();
    r->flags = RENDERER_CLEAR_COLOUR;
    clearRendererBuffers(r);

    for (int32_t face = 0; face < 600; ++face) {
        r->vertexCount = 0;
        ScreenPolygon a{}, b{};
        ScreenPolygon* p = &a;
        ScreenPolygon* spare = &b;
        const int32_t count = 3 + static_cast<int32_t>(next() % 2);
        const int32_t cx = between(-4 * 0x10000, 4 * 0x10000), cy = between(-3 * 0x10000, 3 * 0x10000);
        const int32_t cz = between(-0x8000, 12 * 0x10000);
        p->count = count;
        // 4 and 9 share no factor, so 36 successive faces pair every texture with every routine.
        p->texture = &textures[face % 4];
        p->tintMask = static_cast<uint16_t>(next());
        p->tintColour = static_cast<uint16_t>(next());
        for (int32_t i = 0; i < count; ++i) {
            ScreenVertex* v = r->newVertex();
            // Round the centre, so that the polygon is convex.
            const int32_t angle = (i * 4096 / count + face * 37) & 4095;
            const int32_t size = between(0x4000, 3 * 0x10000);
            // A quarter turn of 1024 steps gives the cosine. The product needs 64 bits before the
            // shift.
            v->x = cx + static_cast<int32_t>(int64_t{sineTable[(angle + 1024) & 4095]} * size >> 30);
            v->y = cy + static_cast<int32_t>(int64_t{sineTable[angle]} * size >> 30);
            v->z = cz + between(-0x8000, 0x8000);
            // Bit 0 must start clear, or the projection loop below would skip this vertex.
            v->projected = 0;
            p->vertices[i].vertex = v;
            p->vertices[i].u = between(-0x400000, 0x400000);
            p->vertices[i].v = between(-0x400000, 0x400000);
        }
        if (!clipPolygonToFrustum(p, spare, r)) continue;
        for (int32_t i = 0; i < p->count; ++i) {
            if (!(p->vertices[i].vertex->projected & 1)) projectClamped(r, p->vertices[i].vertex);
        }
        if (!removeDuplicateVertices(p)) continue;
        fillRoutines[face % 9](p, &r->target);
    }

    uint32_t hash = 2166136261u;
    for (uint16_t c : colour) hash = (hash ^ c) * 16777619u;
    // Depth is read through r, so r is deleted only afterwards.
    for (int32_t i = 0; i < 240 * 225; ++i) hash = (hash ^ r->target.depthBuffer[i]) * 16777619u;
    delete r;
    return hash;
}

}  // namespace rtest

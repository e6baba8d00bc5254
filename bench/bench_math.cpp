// The per-vertex and per-object math of a frame: rotating model vertices
// into camera space, world positions through the camera matrix, lengths
// of long vectors; and parsing a model once.
#include "engine/render3d/fixed_math.h"
#include "engine/render3d/mesh.h"
#include "tools/common/g3d_writer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times the 3D math on synthetic data built before each loop: 1,000 vertices or positions for the
// vector routines, an encoded tube for the model parser. The vector benchmarks call initMathTables
// first, and the two that use cameraMatrix do so before building it. Rotation and transformation
// work in place, so their loops hand over copies and keep the input the same for every pass.
std::vector<Vec3> someVertices(int n) {
    std::vector<Vec3> v(static_cast<size_t>(n));
    // x runs from -0x40000 to 0x3FFFF and y from -0x30000 to 0x2FFFF; i = 1 gives (-254225,
    // -91879, 64). The products are plain int, so n can go no higher than 20,506 before i * 104729
    // overflows.
    for (int i = 0; i < n; ++i) v[i] = Vec3{(i * 7919) % 0x80000 - 0x40000, (i * 104729) % 0x60000 - 0x30000, i * 64};
    return v;
}

Mat3 cameraMatrix() {
    Mat3 a, b, m;
    rotX(a, 300);
    rotY(b, 1500);
    matMul(m, a, b);
    return m;
}

void BM_RotateVertices(benchmark::State& state) {
    initMathTables();
    const Mat3 m = cameraMatrix();
    std::vector<Vec3> src = someVertices(1000), dst(src.size());
    for (auto _ : state) {
        for (size_t i = 0; i < src.size(); ++i) {
            dst[i] = src[i];
            rotateVec(dst[i], m);
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_RotateVertices);

void BM_TransformWorldPositions(benchmark::State& state) {
    initMathTables();
    const Mat3 m = cameraMatrix();
    std::vector<Vec3L> pos(1000);
    // Larger x values and every z go past 32 bits: 999 << 24 is 16,760,438,784.
    for (size_t i = 0; i < pos.size(); ++i)
        pos[i] = Vec3L{static_cast<int64_t>(i) << 24, -(static_cast<int64_t>(i) << 20), 0x123456789ll};
    for (auto _ : state) {
        for (Vec3L p : pos) {
            transformVec64(p, m);
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pos.size()));
}
BENCHMARK(BM_TransformWorldPositions);

void BM_LongLength(benchmark::State& state) {
    initMathTables();
    std::vector<Vec3L> v(1000);
    // y is never zero, so even element 0 has a length to work out.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = Vec3L{static_cast<int64_t>(i) * 0x123456789ll, 0x40000, -static_cast<int64_t>(i) << 30};
    for (auto _ : state) {
        int64_t sum = 0;
        for (const Vec3L& p : v) sum += p.length();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_LongLength);

void BM_ParseModel(benchmark::State& state) {
    // A tube of 24 rings of 12 vertices, its quads textured.
    g3dwriter::Model m;
    for (int r = 0; r < 24; ++r)
        for (int a = 0; a < 12; ++a) m.vertices.push_back({a * 65536, r * 655360, (a * a) * 1000});
    // 24 rings leave 23 gaps of 12 quads, 276 in all over 288 vertices.
    for (int r = 0; r < 23; ++r)
        for (int a = 0; a < 12; ++a) {
            g3dwriter::Quad q;
            // Wraps the last quad of a ring to its first vertex: r = 0, a = 11 joins 11, 0, 12 and
            // 23.
            const int n = (a + 1) % 12;
            const int idx[4] = {r * 12 + a, r * 12 + n, (r + 1) * 12 + n, (r + 1) * 12 + a};
            for (int c = 0; c < 4; ++c) q.vertex[c] = static_cast<uint16_t>(idx[c]);
            m.quads.push_back(q);
        }
    m.materials = {"tube.bmp"};
    const std::vector<uint8_t> bytes = g3dwriter::encode(m);
    for (auto _ : state) {
        Mesh* mesh = parseG3d(bytes.data(), static_cast<uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(mesh);
        // Freed inside the loop, so the timing covers parsing and release together.
        freeMesh(mesh);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseModel);

}  // namespace

// quillon_spancount ROUTINE PIXELS: draws seeded spans of widths 1 to 240
// with one span routine until PIXELS pixels are drawn, then prints the
// count. The spans are made before drawing starts, so two runs of
// different size differ only by the spans drawn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/render3d/fixed_math.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/span_routines.h"
#include "engine/render3d/texture.h"

namespace {

constexpr int32_t ROWS = 64;
constexpr int32_t PITCH = 240;
// Must stay a power of two, since the draw loop wraps its index with the mask SPAN_SETS - 1.
constexpr int32_t SPAN_SETS = 4096;

struct SpanSet {
    int32_t row, x, width;
    // The layout follows the routine's kind: w0, uw0, vw0, w1, uw1, vw1 for SPAN_PERSP, otherwise
    // u0, u1, v0, v1, z0, z1.
    int32_t a[6];
};

uint32_t seed = 12345;
uint32_t nextRandom() {
    // The product wraps modulo 2^32, where low bits repeat after short periods, so the lowest
    // eight are dropped and 24 bits go out. The fixed seed makes the sequence the same in each
    // run.
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}
// Both ends are included. The widest range asked for here, 0x800001 values, still fits in the 24
// random bits.
int32_t between(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(nextRandom() % static_cast<uint32_t>(hi - lo + 1)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillon_spancount ROUTINE PIXELS\n");
        return 2;
    }
    const SpanEntry* entry = findSpanRoutine(argv[1]);
    if (!entry) {
        std::fprintf(stderr, "unknown span routine: %s\n", argv[1]);
        return 2;
    }
    // Text that is no number reads as 0, and the draw loop then ends before its first span.
    const int64_t target = std::atoll(argv[2]);
    initMathTables();

    const std::string name = argv[1];
    // The name's ending gives the base-2 logarithm of the texture's side, 5 when none matches: an
    // ending of 64 gives k = 6 and 1 << 12 = 4096 texels.
    const int32_t k = name.ends_with("256") ? 8 : name.ends_with("128") ? 7 : name.ends_with("64") ? 6 : 5;
    std::vector<uint16_t> texels(size_t{1} << (2 * k));
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    Texture texture{k, texels.data()};

    std::vector<SpanSet> sets(SPAN_SETS);
    for (SpanSet& s : sets) {
        s.width = between(1, 240);
        // Chosen after the width so that the span ends inside its row: width 240 leaves only x =
        // 0.
        s.x = between(0, PITCH - s.width);
        s.row = between(0, ROWS - 1);
        const int32_t z0 = between(0x8000, 0x400000), z1 = between(0x8000, 0x400000);
        const int32_t u0 = between(-0x400000, 0x400000), u1 = between(-0x400000, 0x400000);
        const int32_t v0 = between(-0x400000, 0x400000), v1 = between(-0x400000, 0x400000);
        if (entry->kind == SPAN_PERSP) {
            // z = 0x8000 gives w = 0x400000 and z = 0x400000 gives 0x8000, so w fits 32 bits. u *
            // w is formed in 64 bits and is at most 2^28 in size after the shift.
            const int32_t w0 = static_cast<int32_t>((int64_t{32} << 32) / z0);
            const int32_t w1 = static_cast<int32_t>((int64_t{32} << 32) / z1);
            const int32_t uw0 = static_cast<int32_t>(int64_t{u0} * w0 >> 16), vw0 = static_cast<int32_t>(int64_t{v0} * w0 >> 16);
            const int32_t uw1 = static_cast<int32_t>(int64_t{u1} * w1 >> 16), vw1 = static_cast<int32_t>(int64_t{v1} * w1 >> 16);
            const int32_t a[6] = {w0, uw0, vw0, w1, uw1, vw1};
            for (int j = 0; j < 6; ++j) s.a[j] = a[j];
        } else {
            const int32_t a[6] = {u0, u1, v0, v1, z0, z1};
            for (int j = 0; j < 6; ++j) s.a[j] = a[j];
        }
    }
    std::vector<uint16_t> colour(size_t{PITCH} * ROWS, 0), depth(size_t{PITCH} * ROWS, DEPTH_EMPTY);

    int64_t drawn = 0;
    uint32_t next = 0;
    while (drawn < target) {
        const SpanSet& s = sets[next];
        next = (next + 1) & (SPAN_SETS - 1);
        // Both pointers name the start of the row; the span's own start goes in separately as x in
        // 16.16 fixed point.
        uint16_t* col = colour.data() + s.row * PITCH;
        uint16_t* dep = depth.data() + s.row * PITCH;
        ditherRowParity = static_cast<uint32_t>(s.row) & 1;
        switch (entry->kind) {
            case SPAN_AFFINE:
                entry->affine(col, dep, &texture, s.x << 16, s.width, s.a[0], s.a[1], s.a[2], s.a[3], s.a[4], s.a[5]);
                break;
            case SPAN_PERSP:
                entry->persp(col, dep, &texture, s.x << 16, s.width, s.a[0], s.a[1], s.a[2], s.a[3], s.a[4], s.a[5]);
                break;
            case SPAN_TINT:
                // Takes only the two z values; the u and v in the first four slots go unused.
                entry->tint(col, dep, &texture, s.x << 16, s.width, s.a[4], s.a[5], 0x7BEF, 0x8410);
                break;
        }
        // Spans are drawn whole, so the total can pass the target by up to 239 pixels.
        drawn += s.width;
        // Keep the depth test busy: empty the buffer now and then.
        if (next == 0) std::fill(depth.begin(), depth.end(), DEPTH_EMPTY);
    }
    uint32_t sum = 0;
    // Wraps at 32 bits; the factor makes a pixel's place count as well as its value. Depth is left
    // out.
    for (uint16_t c : colour) sum = sum * 31 + c;
    std::printf("%lld pixels drawn (checksum %08x)\n", static_cast<long long>(drawn), sum);
    return 0;
}

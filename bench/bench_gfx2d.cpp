// Decoding the pictures a screen loads: a full-screen 24-bit picture, an
// 8-bit strip and a 32-bit picture with its alpha plane.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/image.h"
#include "tools/common/bmp_writer.h"

namespace {

// Encodes made-up pictures as BMP bytes in memory and times turning them back into an Image.
// decode does the encoding once before its loop, so only loading and deleting the image are timed.
// The three benchmarks differ in size and depth but pass the same load flag.
std::vector<uint8_t> pictureBytes(int w, int h, int bits) {
    bmpwriter::Picture p;
    p.width = w;
    p.height = h;
    p.bitsPerPixel = bits;
    for (int i = 0; i < w * h; ++i) {
        if (bits == 8) {
            // Kept to eight bits: i = 37 gives 259, stored as 3. As 7 is odd, all 256 palette
            // entries come up before the pattern repeats.
            p.indices.push_back(static_cast<uint8_t>(i * 7));
        } else {
            p.pixels.push_back(bmpwriter::Colour{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 3),
                                                 static_cast<uint8_t>(i * 5), static_cast<uint8_t>(i)});
        }
    }
    // Only 8-bit pictures carry indices, so only they need the 256 palette colours.
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            p.palette.push_back(bmpwriter::Colour{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9, 0});
    return bmpwriter::encode(p);
}

void decode(benchmark::State& state, int w, int h, int bits, uint32_t flags) {
    const std::vector<uint8_t> bytes = pictureBytes(w, h, bits);
    for (auto _ : state) {
        Image* image = loadImageFromMemory(bytes.data(), bytes.size(), flags);
        benchmark::DoNotOptimize(image->pixels);
        delete image;
    }
    // Items are pixels, 240 * 320 = 76,800 a pass for the 24-bit picture, so the depths compare
    // per pixel.
    state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_DecodeLoadingPicture24(benchmark::State& state) { decode(state, 240, 320, 24, LOAD_COLORCORRECT); }
void BM_DecodeStrip8(benchmark::State& state) { decode(state, 64, 1024, 8, LOAD_COLORCORRECT); }
void BM_DecodeAlpha32(benchmark::State& state) { decode(state, 64, 256, 32, LOAD_COLORCORRECT); }

BENCHMARK(BM_DecodeLoadingPicture24);
BENCHMARK(BM_DecodeStrip8);
BENCHMARK(BM_DecodeAlpha32);

}  // namespace

// Full-screen fade and presentation beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/frame/dirty_grid.h"
#include "engine/frame/display.h"
#include "engine/frame/fade_object.h"
#include "engine/frame/surface.h"

namespace {

// Times three full-screen operations on 16-bit pixels: a fade in place, a present through Display
// and a bare memcpy as the yardstick. All three start from picture() and report 240 * 320 * 2 =
// 153,600 bytes a pass, so their throughputs can be set side by side.
constexpr int32_t W = 240, H = 320;

std::vector<uint16_t> picture() {
    std::vector<uint16_t> p(W * H);
    // Unsigned arithmetic lets the product wrap: i = 2 gives 0x3C6EF362, whose upper half 0x3C6E
    // is the pixel.
    for (int32_t i = 0; i < W * H; ++i) p[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 2654435761u >> 16);
    return p;
}

void BM_FadeFullScreen(benchmark::State& state) {
    std::vector<uint16_t> pixels = picture();
    Surface s{16, 2, W * 2, reinterpret_cast<uint8_t*>(pixels.data()), Rect{0, 0, W, H}};
    FadeObject fade;
    fade.setSize(W, H);
    fade.setColour(0x001F);
    fade.setLevel(16);
    for (auto _ : state) {
        // The buffer is not refilled, so each pass fades the result of the one before.
        fade.draw(s);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * W * H * 2);
}
BENCHMARK(BM_FadeFullScreen);

void BM_PresentFullScreen(benchmark::State& state) {
    Display display;
    display.open(1, W, H);
    std::vector<uint16_t> p = picture();
    std::memcpy(display.backBuffer, p.data(), p.size() * 2);
    DirtyGrid grid;
    grid.reset(Rect{0, 0, W, H});
    for (auto _ : state) {
        // Marked again in every pass so that present has the whole screen to show each time.
        grid.markAll();
        display.present(grid);
        benchmark::ClobberMemory();
    }
    display.close();
    state.SetBytesProcessed(state.iterations() * W * H * 2);
}
BENCHMARK(BM_PresentFullScreen);

void BM_Memcpy240x320(benchmark::State& state) {
    std::vector<uint16_t> src = picture(), dst(W * H);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * W * H * 2);
}
BENCHMARK(BM_Memcpy240x320);

}  // namespace

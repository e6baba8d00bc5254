// The tunnel of the golden frames, drawn at 240 x 180: every tube piece
// far to near with its faces sorted, perspective-correct and depth-tested.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/frame/surface.h"
#include "engine/render3d/fill_routines.h"
#include "engine/render3d/renderer.h"
#include "platform/os.h"
#include "tests/render3d/scene_fixture.h"
#include "tests/render3d/tunnel_scene.h"

// Draws one fixed tunnel scene over and over into a 16-bit buffer in memory and reports how many
// pixels a frame fills. The model world, scene, renderer and camera are set up once; the timed
// loop clears the renderer's buffers and renders.
static void BM_RenderTunnel(benchmark::State& state) {
    const std::string folder = plat::programFolder();  // data.zip lies beside the program
    rtest::ModelWorld world(folder);
    {
        // The inner block destroys the scene and the renderer while the model world still exists.
        rtest::TunnelScene tunnel;
        Renderer renderer(45, 225, 0, 240, 240, 16);
        renderer.flags = RENDERER_CLEAR_COLOUR;
        tunnel.setRenderer(&renderer);
        tunnel.build();
        tunnel.placeCamera(&renderer);
        std::vector<uint16_t> pixels(240 * 320);
        Surface surface{16, 2, 480, reinterpret_cast<uint8_t*>(pixels.data()), Rect{0, 0, 240, 320}};
        // filledPixelCount is a running total, so the figure per frame is its growth divided by
        // the passes.
        const uint64_t before = filledPixelCount;
        for (auto _ : state) {
            renderer.target.colourBuffer = pixels.data();
            clearRendererBuffers(&renderer);
            tunnel.render(&surface, &renderer);
            benchmark::DoNotOptimize(pixels.data());
            benchmark::ClobberMemory();
        }
        state.counters["pixels_per_frame"] =
            static_cast<double>(filledPixelCount - before) / static_cast<double>(state.iterations());
        tunnel.clear();
    }
}
BENCHMARK(BM_RenderTunnel);

// Sprite blitters and text rendering. BM_BlitOpaque240x320 copies as many
// bytes as BM_Memcpy240x320 (bench_display.cpp), so the two compare in one
// run.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/foundation/file_system.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/frame/surface.h"
#include "engine/gfx2d/blit.h"
#include "engine/gfx2d/blit_zoom.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"

namespace {

// Times one drawing routine per benchmark on a 240 x 320 target held in plain memory. runBlit
// takes the routine as a template argument, builds sprite and target outside the timed loop and
// draws the same sprite at the same place on every pass. The text benchmark instead creates and
// deletes a sprite in each pass, so that cost is part of its figure. Both set up an Engine first,
// and it must outlive the sprites and fonts that use its globals.
constexpr int32_t W = 240, H = 320;

// The engine globals that sprites and fonts need, over the program folder
// (data.zip beside the benchmark).
struct Engine {
    Engine() {
        // The file system comes first because both caches are handed its pointer.
        fileSystem = new FileSystem;
        imageCache = new ResourceCache(imageResourceType);
        imageCache->fileSystem = fileSystem;
        spriteDefinitionCache = new ResourceCache(spriteDefinitionResourceType);
        spriteDefinitionCache->fileSystem = fileSystem;
    }
    ~Engine() {
        // Torn down in reverse: the caches hold a pointer to the file system, so it goes last.
        spriteDefinitionCache->clearNames();
        spriteDefinitionCache->clearObjects();
        delete spriteDefinitionCache;
        spriteDefinitionCache = nullptr;
        imageCache->clearNames();
        imageCache->clearObjects();
        delete imageCache;
        imageCache = nullptr;
        delete fileSystem;
        fileSystem = nullptr;
    }
};

// A w x h sprite of busy pixels; every eighth one the colour key, alpha
// values 0 to 32.
Sprite* makeSprite(int32_t w, int32_t h, uint32_t flags) {
    Image* image = new Image;
    image->allocate(w, h, true);
    for (int32_t i = 0; i < w * h; ++i) {
        // The product wraps at 32 bits and its upper half is kept. For i = 1 that is 0x9E37, or
        // 40503: its low three bits are 7, so it is not the colour key, and its alpha is 40503 %
        // 33 = 12.
        const uint32_t v = static_cast<uint32_t>(i) * 2654435761u >> 16;
        image->pixels[i] = (v & 7) == 0 ? COLOUR_KEY : static_cast<uint16_t>(v);
        image->alpha[i] = static_cast<uint8_t>(v % 33);
    }
    Sprite* sprite = new Sprite;
    sprite->setImageObject(image);
    sprite->flags = flags;
    return sprite;
}

struct Target {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(W * H, 0x1234);
    // Members are initialised in order, so pixels must stay above surface, which takes a pointer
    // into it. A row is W * 2 = 480 bytes.
    Surface surface{16, 2, W * 2, reinterpret_cast<uint8_t*>(pixels.data()), Rect{0, 0, W, H}};
    BlitClip clip{0, 0, 0, 0, W, H};
};

template <void (*BLIT)(Surface&, Sprite&, const BlitClip&)>
void runBlit(benchmark::State& state, int32_t w, int32_t h, uint32_t flags, int32_t zoom, int32_t angle) {
    Engine engine;
    Target target;
    Sprite* sprite = makeSprite(w, h, flags);
    sprite->zoom = zoom;
    sprite->angle = angle;
    sprite->x = (W - w) / 2;
    sprite->y = (H - h) / 2;
    // A 64 x 64 sprite otherwise gets (88, 128), the top left corner that centres it; the rotated
    // one is given the screen centre, (120, 160), instead.
    if (flags & RZ_ROTOZOOMED) {
        sprite->x = W / 2;
        sprite->y = H / 2;
    }
    for (auto _ : state) {
        BLIT(target.surface, *sprite, target.clip);
        benchmark::ClobberMemory();
    }
    // Counts the bytes of the source frame: the zoomed 64 x 64 sprite still reports 8,192 a pass
    // though it covers 96 x 96 pixels.
    state.SetBytesProcessed(state.iterations() * int64_t(w) * h * 2);
    delete sprite;
}

void BM_BlitOpaque240x320(benchmark::State& state) { runBlit<blitSprite>(state, W, H, 0, 1024, 0); }
BENCHMARK(BM_BlitOpaque240x320);

void BM_BlitColourKey64(benchmark::State& state) { runBlit<blitSprite>(state, 64, 64, TRANS_COLOR, 1024, 0); }
BENCHMARK(BM_BlitColourKey64);

void BM_BlitAlphaPixel64(benchmark::State& state) { runBlit<blitSprite>(state, 64, 64, ALPHA_PIXEL, 1024, 0); }
BENCHMARK(BM_BlitAlphaPixel64);

// 1.5 times: 96 x 96 pixels drawn from the 64 x 64 frame.
void BM_BlitZoomed64(benchmark::State& state) {
    runBlit<blitSpriteZoomed>(state, 64, 64, TRANS_COLOR | RZ_ZOOMED, 1536, 0);
}
BENCHMARK(BM_BlitZoomed64);

void BM_BlitRotoZoomed64(benchmark::State& state) {
    runBlit<blitSpriteRotoZoomed>(state, 64, 64, TRANS_COLOR | RZ_ROTOZOOMED, 1024, 33 << 16);
}
BENCHMARK(BM_BlitRotoZoomed64);

// A two-line justified menu text with an outline in the menu font.
void BM_RenderText(benchmark::State& state) {
    // Declared before the font, so the globals are still there when the font is destroyed.
    Engine engine;
    Font font;
    if (!font.load(u"font1")) {
        state.SkipWithError("font1 did not load from data.zip");
        return;
    }
    for (auto _ : state) {
        Sprite* text = font.renderText(u"Career: Spring 2031, entry $_1.250 and the ship's rent", 200, 1, 0xFFFFFF,
                                       TEXT_OUTLINE_BLACK, TEXT_ALIGN_JUSTIFY, -1, 0);
        benchmark::DoNotOptimize(text);
        delete text;
    }
}
BENCHMARK(BM_RenderText);

}  // namespace

// The display on a desktop: the frame buffer lives in memory and every
// endDraw shows it in the game's window at the window's integer scale.
// QUILLON_FRAME_PITCH="x,y" lays the buffer out with other pitches, as
// other handhelds do, to run those copy paths for real.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/common/frame_buffer.h"
#include "platform/display.h"
#include "platform/sdl/sdl_window_internal.h"

namespace plat {

namespace {

struct Shown {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

detail::FrameBuffer frame;
detail::FrameBuffer fixedFrame;
Shown shown;
std::vector<uint16_t> portrait;
bool open = false;

FramePitch configuredPitch() {
    FramePitch p{2, 2 * PANEL_WIDTH};
    const char* env = std::getenv("QUILLON_FRAME_PITCH");
    if (env && !detail::parseFramePitch(env, &p))
        std::fprintf(stderr, "QUILLON_FRAME_PITCH=%s is not a usable pitch pair; using 2,480\n", env);
    return p;
}

void dropRenderer() {
    if (shown.texture) SDL_DestroyTexture(shown.texture);
    if (shown.renderer) SDL_DestroyRenderer(shown.renderer);
    shown = Shown{};
}

// The renderer follows the window: a new window (the program may run its
// frame twice in one process) gets a new renderer.
bool ensureRenderer() {
    SDL_Window* w = sdl::gameSdlWindow();
    if (!w) return false;
    if (shown.window == w && shown.renderer) return true;
    dropRenderer();
    shown.window = w;
    shown.renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (!shown.renderer) shown.renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!shown.renderer) {
        std::fprintf(stderr, "display: no renderer: %s\n", SDL_GetError());
        return false;
    }
    shown.texture = SDL_CreateTexture(shown.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                      PANEL_WIDTH, PANEL_HEIGHT);
    if (!shown.texture) {
        std::fprintf(stderr, "display: no texture: %s\n", SDL_GetError());
        dropRenderer();
        return false;
    }
    return true;
}

void show() {
    if (!ensureRenderer()) return;
    const void* pixels = frame.origin();
    if (!(frame.pitch().x == 2 && frame.pitch().y == 2 * PANEL_WIDTH)) {
        portrait.resize(static_cast<size_t>(PANEL_WIDTH * PANEL_HEIGHT));
        frame.toPortrait(portrait.data());
        pixels = portrait.data();
    }
    SDL_UpdateTexture(shown.texture, nullptr, pixels, PANEL_WIDTH * 2);
    int scale = sdl::windowScale();
    if (scale < 1) scale = 1;
    SDL_Rect dst{0, 0, PANEL_WIDTH * scale, PANEL_HEIGHT * scale};
    SDL_SetRenderDrawColor(shown.renderer, 0, 0, 0, 255);
    SDL_RenderClear(shown.renderer);
    SDL_RenderCopy(shown.renderer, shown.texture, nullptr, &dst);
    SDL_RenderPresent(shown.renderer);
}

}  // namespace

bool openDisplay(Window*) {
    if (frame.empty()) frame.layout(configuredPitch());
    open = true;
    ensureRenderer();
    return true;
}

void closeDisplay() {
    open = false;
    dropRenderer();
}

FramePitch framePitch() {
    if (frame.empty()) frame.layout(configuredPitch());
    return frame.pitch();
}

uint8_t* beginDraw() {
    if (frame.empty()) frame.layout(configuredPitch());
    return frame.origin();
}

void endDraw() {
    if (open) show();
}

uint8_t* fixedFrameBufferAddress() {
    if (fixedFrame.empty()) fixedFrame.layout(FIXED_FRAME_PITCH);
    return fixedFrame.origin();
}

}  // namespace plat

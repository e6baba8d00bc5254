/*
 * Takes the current screen through one frame in a fixed order: the layer grids steer the drawing,
 * so they are reset only after it.
 */
#include "engine/frame/present_frame.h"

#include "engine/frame/display.h"
#include "engine/frame/globals.h"
#include "engine/frame/layer.h"
#include "engine/frame/screen.h"
#include "engine/frame/surface.h"

uint32_t frameCounter = 0;

void presentFrame() {
    ++frameCounter;
    Screen* s = currentScreen;
    if (!s) return;
    s->prepareFrame();
    Display* d = s->display;
    Surface surface{d->bitsPerPixel, d->xPitch, d->yPitch, reinterpret_cast<uint8_t*>(d->backBuffer),
                    Rect{0, 0, d->width, d->height}};
    if (frameCounter % FULL_REDRAW_INTERVAL == 0) {
        s->grid.markAll();
        // This fills the first layer's own grid, which drawLayers reads, so it must come before
        // that call.
        if (s->layers.length > 0) s->layers.at<Layer>(0)->invalidateAll();
    }
    s->drawLayers(surface);
    d->present(s->grid);
    s->resetLayerGrids();
    s->afterPresent();
}

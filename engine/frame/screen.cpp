/*
 * Builds and tears down a screen, and passes each frame's drawing and grid reset on to its layers
 * in key order. The screen owns its layers and sub-states and a copy of its name. At most one
 * sub-state is current, and switchSubState moves control between them.
 */
#include "engine/frame/screen.h"

#include "engine/foundation/heap.h"
#include "engine/foundation/strings.h"
#include "engine/frame/display.h"
#include "engine/frame/keys.h"
#include "engine/frame/layer.h"

#include <cstring>

namespace {

// Sub-states have no virtual destructor: their storage is released with
// their name, and no destructor runs.
void freeSubState(void* element) {
    auto* s = static_cast<ScreenSubState*>(element);
    heapFree(s->name);
    ::operator delete(element);
}

}  // namespace

Screen::Screen(Display* display_, const char* name_)
    : layers(8, 1, deleteAs<Layer>), name(strDup(name_)), display(display_), subStates(4, 1, freeSubState) {
    Rect all{0, 0, display ? display->width : 0, display ? display->height : 0};
    grid.reset(all);
    // The whole area starts dirty, so the first present is asked to copy all of it.
    grid.mark(all);
}

Screen::~Screen() {
    heapFree(name);
    subStates.clear();
    layers.clear();
}

Layer* Screen::addLayer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t key) {
    auto* layer = new Layer();
    // The layer is still empty, so size and offset reach no object here; addObject hands them to
    // followers added later.
    layer->setSize(width, height);
    layer->setPosition(x, y);
    layer->setOffset(0, 0);
    layer->screen = this;
    layers.insertSorted(layer, key);
    return layer;
}

int32_t Screen::removeLayer(Layer* layer) {
    if (layers.remove(layer)) delete layer;
    return 1;
}

void Screen::drawLayers(Surface& surface) {
    for (const KeyedPtr& p : layers) static_cast<Layer*>(p.pointer)->render(surface);
}

void Screen::resetLayerGrids() {
    for (const KeyedPtr& p : layers) static_cast<Layer*>(p.pointer)->resetDirty();
}

void Screen::setKeyHeld(int32_t kind, int32_t engineKey) {
    // bitFromIndex gives 0 outside 0..15, so such codes leave heldKeys as it is.
    if (kind == INPUT_KEY_DOWN) heldKeys |= bitFromIndex(engineKey);
    else heldKeys &= ~bitFromIndex(engineKey);
}

void Screen::addSubState(const char* subName, ScreenSubState* subState) {
    // freeSubState releases the name with heapFree, so it must be a heap copy and not the caller's
    // string.
    subState->name = strDup(subName);
    subState->screen = this;
    subStates.push(subState);
}

void Screen::switchSubState(const char* subName, int32_t argument) {
    if (currentSubState) {
        currentSubState->leave();
        // Cleared before the early return below, so a null name ends with no current sub-state.
        currentSubState = nullptr;
    }
    if (!subName) return;
    currentSubState = findSubState(subName);
    if (currentSubState) currentSubState->enter(argument);
}

ScreenSubState* Screen::findSubState(const char* subName) const {
    if (!subName) return nullptr;
    for (void* p : subStates) {
        auto* s = static_cast<ScreenSubState*>(p);
        if (s->name && std::strcmp(s->name, subName) == 0) return s;
    }
    return nullptr;
}

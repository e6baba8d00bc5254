// A screen: one state of the program's display and input, driven by the
// fixed-step loop while it is current. Game screens derive from it.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"
#include "engine/frame/dirty_grid.h"

class Layer;
class ScreenManager;
class Screen;
struct Display;
struct Surface;

// An optional named overlay state of a screen, driven right after the
// screen. It has no virtual destructor: its screen frees its storage.
class ScreenSubState {
public:
    char* name = nullptr;
    Screen* screen = nullptr;

    virtual void enter(int32_t argument) {}
    virtual void leave() {}
    virtual void reserved2() {}
    virtual void reserved3() {}
    virtual void update() {}
    virtual void renderTick() {}
    virtual int32_t onPointer(int32_t kind, int32_t x, int32_t y) { return 0; }
    virtual int32_t onKey(int32_t kind, int32_t engineKey, int32_t virtualKey) { return 0; }
    virtual int32_t reserved8() { return 0; }

protected:
    ~ScreenSubState() = default;
};

class Screen {
public:
    int32_t updatePeriod = 100;  // ms between two update calls
    int32_t renderPeriod = 100;  // ms between two renderTick calls
    KeyedPtrVector layers;       // owned, sorted by key
    uint32_t heldKeys = 0;       // bit k while engine key k is down
    uint32_t nextUpdate = 0;     // tick of the next update; 0 = unscheduled
    uint32_t nextRender = 0;     // tick of the next render tick; 0 = unscheduled
    char* name = nullptr;
    DirtyGrid grid;              // what must be copied to the display
    ScreenManager* owner = nullptr;
    Display* display = nullptr;
    PtrVector subStates;         // owned
    ScreenSubState* currentSubState = nullptr;

    Screen(Display* display, const char* name);
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Called after the screen became current / when it stops being current.
    virtual void enter(int32_t argument) {}
    virtual void leave() {}
    virtual void reserved3() {}
    virtual void reserved4() {}
    // The first and the last step of showing a frame.
    virtual void prepareFrame() {}
    virtual void afterPresent() {}
    // One fixed-step logic tick and one render tick.
    virtual void update() {}
    virtual void renderTick() {}
    // Pen and key events; the results are not used.
    virtual int32_t onPointer(int32_t kind, int32_t x, int32_t y) { return 0; }
    virtual int32_t onKey(int32_t kind, int32_t engineKey, int32_t virtualKey) { return 0; }
    virtual int32_t reserved11() { return 0; }

    // A new layer at (x, y) of the given size, inserted after every layer
    // whose key is at most key.
    Layer* addLayer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t key);
    // Unlinks and deletes the layer with its objects; 1 (also when absent).
    int32_t removeLayer(Layer* layer);
    void drawLayers(Surface& surface);
    void resetLayerGrids();

    // INPUT_KEY_DOWN sets the key's bit in heldKeys, any other kind clears it.
    void setKeyHeld(int32_t kind, int32_t engineKey);

    void addSubState(const char* name, ScreenSubState* subState);
    // Leaves the current sub-state, then enters the one named exactly so
    // (none when the name is null or unknown).
    void switchSubState(const char* name, int32_t argument);
    ScreenSubState* findSubState(const char* name) const;
};

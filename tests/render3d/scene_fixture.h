// The engine pieces a 3D view stands on, set up as the game start makes
// them: math tables, the file system over a program folder, the texture
// and mesh caches with the model slots, a display, a screen with one
// full-size layer, and a backdrop and scene view pair over a renderer.
#pragma once

#include <string>

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/display.h"
#include "engine/frame/globals.h"
#include "engine/frame/layer.h"
#include "engine/frame/present_frame.h"
#include "engine/frame/screen.h"
#include "engine/render3d/model_slot.h"
#include "engine/render3d/object3d.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene.h"
#include "engine/render3d/scene_view.h"
#include "engine/render3d/texture.h"
#include "platform/headless.h"
#include "tests/render3d/render_test_util.h"

namespace rtest {

class ModelWorld {
public:
    explicit ModelWorld(const std::string& folder) {
        ensureTables();
        plat::headless::setProgramFolder(folder);
        fileSystem = new FileSystem;
        createTextureCache();
        initModelSlots();
    }
    ~ModelWorld() {
        releaseAllModels();
        delete meshCache;
        delete textureCache;
        meshCache = textureCache = nullptr;
        heapFree(modelSlotTable.slots);
        modelSlotTable = ModelSlotTable{};
        delete fileSystem;
        fileSystem = nullptr;
        plat::headless::setProgramFolder("");
    }
    ModelWorld(const ModelWorld&) = delete;
    ModelWorld& operator=(const ModelWorld&) = delete;
};

// A screen showing one 3D view of `scene` in the viewport.
class ViewScreen {
public:
    ViewScreen(Scene* scene, uint16_t top, uint16_t bottom, uint16_t left, uint16_t right, bool withRenderer = true) {
        plat::headless::resetDisplay();
        display.open(1, 240, 320);
        screen = new Screen(&display, "View");
        layer = screen->addLayer(0, 0, 240, 320, 0);
        currentScreen = screen;
        renderer = new Renderer(top, bottom, left, right, 240, 16);
        renderer->flags = RENDERER_CLEAR_COLOUR;
        matIdentity(renderer->cameraMatrix);
        scene->setRenderer(renderer);
        backdrop = new BackdropView(scene, renderer, 0);
        view = new SceneView(scene, withRenderer ? renderer : nullptr);
        layer->addObject(backdrop, 800);
        layer->addObject(view, 850);
        for (DisplayObject* o : {static_cast<DisplayObject*>(backdrop), static_cast<DisplayObject*>(view)}) {
            o->x = left;
            o->y = top;
        }
        backdrop->setSizeSilently(right - left, bottom - top);
        view->setSizeSilently(right - left, bottom - top);
    }
    ~ViewScreen() {
        currentScreen = nullptr;
        delete screen;
        delete renderer;
        display.close();
    }
    ViewScreen(const ViewScreen&) = delete;
    ViewScreen& operator=(const ViewScreen&) = delete;

    // The camera at a world point (units) looking along +z.
    void placeCamera(double x, double y, double z) {
        renderer->position = {static_cast<int64_t>(x * 65536), static_cast<int64_t>(y * 65536),
                              static_cast<int64_t>(z * 65536)};
    }

    Display display;
    Screen* screen = nullptr;
    Layer* layer = nullptr;
    Renderer* renderer = nullptr;
    BackdropView* backdrop = nullptr;
    SceneView* view = nullptr;
};

inline Vec3L worldPoint(double x, double y, double z) {
    return {static_cast<int64_t>(x * 65536), static_cast<int64_t>(y * 65536), static_cast<int64_t>(z * 65536)};
}

constexpr int32_t UNITS = 0x10000;

}  // namespace rtest

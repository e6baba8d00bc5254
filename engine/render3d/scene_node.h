// Root class of everything a Scene holds or draws through: the links of
// the scene's list and a world position.
#pragma once

#include <cstdint>

#include "engine/render3d/fixed_math.h"

class Scene;
class Renderer;

class SceneNode {
public:
    virtual ~SceneNode() = default;
    virtual void updateViewDistance(SceneNode* viewer) {}
    virtual void draw(Scene* scene, Renderer* renderer) {}
    virtual void drawSorted(Scene* scene, Renderer* renderer) {}
    // Kept for the game's sprite class, which overrides it.
    virtual int32_t reserved4() { return 1; }
    // Returning 0 asks the scene to delete the node; the node must have
    // removed itself from the scene first.
    virtual int32_t update(Scene* scene, Renderer* renderer) { return 1; }
    virtual int32_t reserved6() { return 1; }
    virtual int32_t reserved7(int32_t value, int32_t* out) {
        if (out) *out = 0;
        return 0;
    }
    virtual void reserved8() {}
    // Called by Scene::add after linking, by the game's own list insert
    // and by Renderer::setup.
    virtual int32_t prepare() { return 1; }

    SceneNode* next = nullptr;
    SceneNode* previous = nullptr;
    Vec3L position{0, 0, 0};
    int64_t viewDistance = 0;  // squared distance to the viewer
    int32_t listId = 0;
    int32_t inScene = 0;  // 1 while linked into a scene
};

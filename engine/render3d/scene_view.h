// A 3D view on a screen's layer is a pair of display objects: a
// BackdropView below, which at each frame start points the renderer at
// the layer's pixels and clears its buffers, and a SceneView above it,
// which renders the scene. Both redraw themselves every frame.
#pragma once

#include <cstdint>

#include "engine/frame/display_object.h"
#include "engine/render3d/scene_node.h"

class Scene;
class Renderer;
class SceneView;

constexpr int32_t BACKDROP_STARS = 4;

// The frame start of a backdrop; never added to a scene. Only a star
// mode would draw anything of its own, and no view uses one.
class BackdropEffect : public SceneNode {
public:
    explicit BackdropEffect(int32_t mode) : mode(mode) {}
    void beginFrame(DisplayObject* view, uint16_t* pixels, Scene* scene, Renderer* renderer);
    void draw(Scene* scene, Renderer* renderer) override {}
    int32_t prepare() override { return 1; }

    int32_t mode;
};

class SceneView : public DisplayObject {
public:
    SceneView(Scene* scene, Renderer* renderer);
    void draw(Surface& surface) override;
    void prepareDraw() override;
    // Stores the size without marking anything dirty.
    virtual void setSizeSilently(int32_t w, int32_t h);

    Scene* scene;        // not owned
    Renderer* renderer;  // not owned

private:
    // The layer hands the view every dirty rectangle it touches, but the
    // renderer ignores clips and draws the whole viewport: one render per
    // frame is enough, and a second would tint twice.
    bool drawPending = true;
};

class BackdropView : public DisplayObject {
public:
    BackdropView(Scene* scene, Renderer* renderer, int32_t mode);
    ~BackdropView() override;
    void draw(Surface& surface) override;
    void prepareDraw() override;
    virtual void setSizeSilently(int32_t w, int32_t h);

    Scene* scene;        // not owned
    Renderer* renderer;  // not owned
    BackdropEffect* effect;  // owned

private:
    bool drawPending = true;
};

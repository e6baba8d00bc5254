/*
 * Draws a 3D view through a backdrop and a scene object. prepareDraw arms each one and invalidates
 * it; the first draw after that does the work and disarms it. The backdrop has to draw first,
 * since its clear would wipe a rendered scene.
 */
#include "engine/render3d/scene_view.h"

#include "engine/frame/surface.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene.h"

void BackdropEffect::beginFrame(DisplayObject*, uint16_t* pixels, Scene*, Renderer* renderer) {
    if (!renderer) return;
    renderer->target.colourBuffer = pixels;
    // The clear gets only the renderer, so the target must already point at this frame's pixels.
    clearRendererBuffers(renderer);
}

SceneView::SceneView(Scene* scene, Renderer* renderer) : scene(scene), renderer(renderer) {
    flags = DO_OFFSET_REDRAW;
    visible = 1;
}

void SceneView::draw(Surface& surface) {
    if (!drawPending) return;
    drawPending = false;
    if (renderer && scene) scene->render(&surface, renderer);
}

void SceneView::prepareDraw() {
    drawPending = true;
    invalidate();
}

void SceneView::setSizeSilently(int32_t w, int32_t h) {
    width = w;
    height = h;
}

BackdropView::BackdropView(Scene* scene, Renderer* renderer, int32_t mode)
    : scene(scene), renderer(renderer), effect(new BackdropEffect(mode)) {
    flags = DO_OFFSET_REDRAW | DO_FOLLOW_SIZE | DO_FOLLOW_OFFSET | 0x10;
    visible = 1;
}

BackdropView::~BackdropView() { delete effect; }

void BackdropView::draw(Surface& surface) {
    if (!drawPending) return;
    drawPending = false;
    // With a null renderer beginFrame returns at once, and the pending draw is already used up.
    effect->beginFrame(this, reinterpret_cast<uint16_t*>(surface.pixels), scene, renderer);
}

void BackdropView::prepareDraw() {
    drawPending = true;
    invalidate();
}

void BackdropView::setSizeSilently(int32_t w, int32_t h) {
    width = w;
    height = h;
}

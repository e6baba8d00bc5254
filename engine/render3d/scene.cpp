/*
 * Keeps nodes in a doubly linked list, newest first, and walks it to update or draw them. Both
 * walks keep their next node in walkNext, which remove adjusts.
 */
#include "engine/render3d/scene.h"

#include "engine/frame/surface.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene_node.h"

int32_t Scene::add(SceneNode* node) {
    if (!node) return 0;
    if (node->inScene == 1) return 1;
    node->inScene = 1;
    // Linking at the head puts a node added during a walk behind it, so that walk does not visit
    // it.
    node->next = head;
    if (head) head->previous = node;
    node->previous = nullptr;
    head = node;
    return node->prepare();
}

void Scene::remove(SceneNode* node) {
    if (!node || node->inScene == 0) return;
    node->inScene = 0;
    // With A, B, C linked and A updating, walkNext is B; removing B moves it to C.
    if (node == walkNext) walkNext = node->next;
    if (node->previous) {
        node->previous->next = node->next;
    } else if (head == node) {
        head = node->next;
    }
    if (node->next) node->next->previous = node->previous;
}

void Scene::update() {
    SceneNode* const savedNext = walkNext;  // an update may run inside a walk
    for (SceneNode* node = head; node; node = walkNext) {
        walkNext = node->next;
        if (node->update(this, renderer) == 0) {
            // The node should have removed itself; one that forgot is
            // unlinked here so the list never keeps a deleted node.
            remove(node);
            // Reached also when the node removed itself: inScene is then 0 and remove does
            // nothing.
            delete node;
        }
    }
    walkNext = savedNext;
}

void Scene::render(Surface* surface, Renderer*) {
    if (!renderer) return;
    renderer->target.colourBuffer = reinterpret_cast<uint16_t*>(surface->pixels);
    SceneNode* const savedNext = walkNext;
    for (SceneNode* node = head; node; node = walkNext) {
        walkNext = node->next;
        node->draw(this, renderer);
    }
    walkNext = savedNext;
}

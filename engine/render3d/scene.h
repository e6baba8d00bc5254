// The list of nodes one 3D view shows, with the renderer they are drawn
// through: a logic tick for every node and a draw of every node each
// frame.
#pragma once

#include <cstdint>

struct Surface;
class SceneNode;
class Renderer;
class SceneView;

class Scene {
public:
    explicit Scene(SceneView* view = nullptr) : view(view) {}
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Points the scene's renderer at the surface's pixels and draws every
    // node from the head; the renderer argument is for derived scenes.
    virtual void render(Surface* surface, Renderer* renderer);
    // SceneNode::update of every node from the head; a node that returns
    // 0 is deleted.
    virtual void update();

    void setRenderer(Renderer* r) { renderer = r; }
    // Links the node at the head and calls its prepare (whose result is
    // returned); a node already in a scene is left alone (result 1).
    int32_t add(SceneNode* node);
    // Unlinks the node; its own links are left as they were.
    void remove(SceneNode* node);

    Renderer* renderer = nullptr;
    SceneNode* head = nullptr;
    SceneView* view = nullptr;

private:
    // The node a running walk goes to next; remove() moves it on when it
    // unlinks that node, so a node may take out its neighbours while the
    // scene walks.
    SceneNode* walkNext = nullptr;
};

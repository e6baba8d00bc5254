// The scene of the race view and the menu's 3D inset. Track pieces go into
// an unsorted list drawn first, in the order they were put in (each piece
// sorts its own faces); the few moving objects (ships, sprites, items) go
// into the scene's own list and are drawn far to near by squared camera
// distance, so nearer ones cover farther ones without sorting everything.
#pragma once

#include <cstdint>

#include "engine/render3d/scene.h"
#include "game/world/game_object.h"

struct Surface;

// The most objects the sorted list can order in one frame; the work array
// lives on the stack.
constexpr int32_t GAME_SCENE_MAX_SORTED = 300;

class GameScene : public Scene {
public:
    explicit GameScene(SceneView* view = nullptr) : Scene(view) {}

    // The unsorted list, then the sorted one.
    void render(Surface* surface, Renderer* renderer) override;
    void update() override { Scene::update(); }
    // The object and, through its child words, everything hanging from it.
    virtual void addWithChild(GameObject* object);
    virtual void removeWithChild(GameObject* object);

    // Inserts at the head of the unsorted list; the object's listId
    // becomes its number among this frame's insertions.
    void addUnsorted(GameObject* object);
    void removeUnsorted(GameObject* object);

    // Each unsorted object draws its faces far to near, the last added
    // first.
    void drawUnsorted(Surface* surface, Renderer* renderer);
    // The scene's list ordered far to near by squared distance to the
    // renderer's camera; a null renderer means the scene's own.
    void drawSorted(Surface* surface, Renderer* renderer);

    Surface* targetSurface = nullptr;  // the frame being drawn
    GameObject* unsortedObjects = nullptr;
    int32_t drawCount = 0;  // insertions into the unsorted list since the last render
};

// 1 when the point (16.16) lies inside the object's level-0 mesh: behind
// every face plane of a closed convex mesh whose faces point outward.
int32_t meshContainsPoint(const Object3D* object, int32_t x, int32_t y, int32_t z);
// The same for a world point; only the low 32 bits of each coordinate
// count, as for the mesh's placed vertices.
int32_t objectContainsPoint(const Object3D* object, const Vec3L& point);

// Turn the object about its own x, y or z axis (4096 steps per turn),
// carrying its direction words along.
void rotateObjectX(GameObject* object, uint32_t angle);
void rotateObjectY(GameObject* object, uint32_t angle);
void rotateObjectZ(GameObject* object, uint32_t angle);

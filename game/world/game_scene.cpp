#include "game/world/game_scene.h"

#include "engine/frame/surface.h"
#include "engine/render3d/mesh.h"
#include "engine/render3d/renderer.h"

void GameScene::addWithChild(GameObject* object) {
    for (GameObject* o = object; o; o = o->child) add(o);
}

void GameScene::removeWithChild(GameObject* object) {
    for (GameObject* o = object; o; o = o->child) remove(o);
}

namespace {

// Whether the unsorted list links the object. The list is walked rather
// than the object's own links trusted: an object that left the list by
// another road may still point at neighbours that are gone.
bool linkedIn(const GameObject* object, const GameObject* head) {
    for (const SceneNode* node = head; node; node = node->next)
        if (node == object) return true;
    return false;
}

}  // namespace

void GameScene::addUnsorted(GameObject* object) {
    // A second insert of a listed object would close the list into a ring.
    if (!object || linkedIn(object, unsortedObjects)) return;
    object->next = unsortedObjects;
    if (unsortedObjects) unsortedObjects->previous = object;
    object->previous = nullptr;
    unsortedObjects = object;
    object->prepare();
    ++drawCount;
    object->listId = drawCount;
}

void GameScene::removeUnsorted(GameObject* object) {
    // Only an object the list really links is unlinked: stale links of one
    // that already left must not cut the list elsewhere.
    if (!object || !linkedIn(object, unsortedObjects)) return;
    if (object->previous) {
        object->previous->next = object->next;
    } else {
        unsortedObjects = static_cast<GameObject*>(object->next);
    }
    if (object->next) object->next->previous = object->previous;
    object->next = object->previous = nullptr;
}

void GameScene::render(Surface* surface, Renderer* r) {
    drawUnsorted(surface, r);
    drawSorted(surface, r);
}

void GameScene::drawUnsorted(Surface* surface, Renderer* r) {
    if (!r) r = renderer;
    targetSurface = surface;
    if (r && surface) {
        r->target.colourBuffer = reinterpret_cast<uint16_t*>(surface->pixels);
        for (SceneNode* node = unsortedObjects; node;) {
            SceneNode* const following = node->next;
            node->drawSorted(this, r);
            node = following;
        }
    }
    drawCount = 0;
}

namespace {

struct SortEntry {
    SceneNode* node;
    int64_t key;
};

}  // namespace

void GameScene::drawSorted(Surface* surface, Renderer* r) {
    if (!r) r = renderer;
    if (!r || !surface) {
        drawCount = 0;
        return;
    }
    r->target.colourBuffer = reinterpret_cast<uint16_t*>(surface->pixels);
    SortEntry entries[GAME_SCENE_MAX_SORTED];
    int32_t n = 0;
    SceneNode* node = head;
    for (; node && n < GAME_SCENE_MAX_SORTED; node = node->next) {
        node->updateViewDistance(r);
        entries[n++] = {node, node->viewDistance};
    }
    SceneNode* const overflow = node;
    // This exchange sort leaves the keys descending and fixes where equal
    // keys end up, so frames repeat exactly.
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            if (entries[i].key > entries[j].key) {
                const SortEntry t = entries[i];
                entries[i] = entries[j];
                entries[j] = t;
            }
        }
    }
    for (int32_t i = 0; i < n; ++i) entries[i].node->draw(this, r);
    // Objects beyond the work array are still shown, unsorted, over the
    // rest, rather than vanishing.
    for (node = overflow; node;) {
        SceneNode* const following = node->next;
        node->draw(this, r);
        node = following;
    }
    drawCount = 0;
}

namespace {

Vec3 placedVertex(const Object3D* object, const Mesh* mesh, int32_t index) {
    Vec3 v = mesh->vertices[index];
    rotateVec(v, object->orientation);
    v.x = wrapAdd(v.x, static_cast<int32_t>(object->position.x));
    v.y = wrapAdd(v.y, static_cast<int32_t>(object->position.y));
    v.z = wrapAdd(v.z, static_cast<int32_t>(object->position.z));
    return v;
}

}  // namespace

int32_t meshContainsPoint(const Object3D* object, int32_t x, int32_t y, int32_t z) {
    if (!object) return 0;
    const Mesh* mesh = object->levelMesh(0);
    if (!mesh || !mesh->vertices || !mesh->faces) return 0;
    const Vec3 p{x, y, z};
    int32_t planes = 0;
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const MeshFace& face = mesh->faces[f];
        if (face.cornerCount() < 3) continue;
        bool valid = true;
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t index = face.corners[c].vertex;
            if (index < 0 || index >= mesh->vertexCount) valid = false;
        }
        if (!valid) continue;
        const Vec3 a = placedVertex(object, mesh, face.corners[0].vertex);
        const Vec3 b = placedVertex(object, mesh, face.corners[1].vertex);
        const Vec3 c = placedVertex(object, mesh, face.corners[2].vertex);
        Vec3 ab, ac, normal, ap;
        subVec(ab, b, a);
        subVec(ac, c, a);
        cross16(normal, ab, ac);
        // A face without area bounds nothing.
        if (normal.x == 0 && normal.y == 0 && normal.z == 0) continue;
        subVec(ap, p, a);
        if (dot16(normal, ap) >= 0) return 0;
        ++planes;
    }
    // A mesh without a single real face encloses nothing.
    return planes > 0 ? 1 : 0;
}

int32_t objectContainsPoint(const Object3D* object, const Vec3L& point) {
    return meshContainsPoint(object, static_cast<int32_t>(point.x), static_cast<int32_t>(point.y),
                             static_cast<int32_t>(point.z));
}

namespace {

void turnObject(GameObject* object, const Mat3& r) {
    if (!object) return;
    rotateVec(object->offsetA, r);
    rotateVec(object->offsetB, r);
    rotateVecTransposed(object->counterAxis, r);
    Mat3 turned;
    matMul(turned, r, object->orientation);  // orientation x R: R acts in the object's own frame
    object->orientation = turned;
}

}  // namespace

void rotateObjectX(GameObject* object, uint32_t angle) {
    Mat3 r;
    rotX(r, angle);
    turnObject(object, r);
}

void rotateObjectY(GameObject* object, uint32_t angle) {
    Mat3 r;
    rotY(r, angle);
    turnObject(object, r);
}

void rotateObjectZ(GameObject* object, uint32_t angle) {
    Mat3 r;
    rotZ(r, angle);
    turnObject(object, r);
}

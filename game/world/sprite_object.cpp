/*
 * Draws pictures at points in the 3D world as zoomed 2D sprites. A draw steps the animation,
 * follows the parent, moves the point into camera space and projects it; the distance then decides
 * which of three prepared sizes is used, and one depth sample decides whether it is drawn. The
 * sprites of a set are shared, so their place, zoom and alpha hold only until the next pick and
 * must be used at once. The group at the end owns one such object as a ship's flame and adds it to
 * the scene or takes it out, guarded by the object's own mark.
 */
#include "game/world/sprite_object.h"

#include <initializer_list>

#include "engine/frame/surface.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene_view.h"
#include "game/world/game_scene.h"

// The old pointers are overwritten without being deleted, so a set that is already loaded needs
// destroy first.
void SpriteLodSet::load(const char* largeName, const char* mediumName, const char* smallName) {
    Sprite** sprites[3] = {&large, &medium, &small};
    const char* names[3] = {largeName, mediumName, smallName};
    for (int i = 0; i < 3; ++i) {
        *sprites[i] = new Sprite;
        (*sprites[i])->setDefinitionNarrow(names[i]);
    }
}

void SpriteLodSet::destroy() {
    // Walks the addresses of the members so each can be set to null; a second destroy then does
    // nothing, and pick returns null.
    for (Sprite** s : {&large, &medium, &small}) {
        delete *s;
        *s = nullptr;
    }
}

Sprite* SpriteLodSet::pick(SpriteLodSet* set, int32_t s, int32_t x, int32_t y, int32_t alpha) {
    if (!set) return nullptr;
    // Each size covers zooms from 1/4 to 4 times its own picture.
    Sprite* sprite;
    // 1024 is 1:1. An s of 200 takes the small picture at 800, 400 the medium one at 800, and 2000
    // the large one at 2000.
    int32_t zoom;
    if (s <= 256) {
        sprite = set->small;
        zoom = s * 4;
    } else if (s <= 512) {
        sprite = set->medium;
        zoom = s * 2;
    } else {
        sprite = set->large;
        zoom = s;
    }
    if (!sprite) return nullptr;
    sprite->x = x;
    sprite->y = y;
    sprite->alpha = static_cast<uint8_t>(alpha);
    sprite->zoom = zoom;
    return sprite;
}

SpriteObject::SpriteObject(const Vec3L& fixedPosition, const Vec3& offsetInParent, GameObject* parentObject,
                           int32_t worldSize, int32_t second, Renderer* renderer, SpriteLodSet* set,
                           int32_t framesTicks)
    : parent(parentObject),
      lodSet(set),
      size(worldSize),
      secondSize(second),
      ticksPerFrame(framesTicks),
      offset(offsetInParent) {
    position = fixedPosition;
    if (renderer) {
        const int32_t* rect = renderer->target.rect;
        // The rectangle is left, top, right, bottom, while the clip takes top before left. It is
        // copied once here and does not follow later viewport changes.
        clip = BlitClip{0, 0, rect[1], rect[0], rect[2], rect[3]};
    }
    holdTicks = 0;
    place();
}

// The position is rebuilt from the parent and the untouched offset each time, so rounding does not
// build up. The parent must outlive this object.
void SpriteObject::place() {
    if (!parent) return;
    Vec3 turned = offset;
    rotateVec(turned, parent->orientation);
    position = parent->position;
    position.add(turned);
}

int32_t SpriteObject::markInScene() {
    if (inScene) return 0;
    inScene = 1;
    return 1;
}

int32_t SpriteObject::markOutOfScene() {
    if (!inScene) return 0;
    inScene = 0;
    return 1;
}

int32_t SpriteObject::update(Scene* scene, Renderer*) {
    // The object is still read after the removal, so remove must not delete it; the 0 returned
    // does the asking.
    if (!visible && scene) scene->remove(this);
    return visible;
}

namespace {

// The frame count of the large picture; 0 when it has no frame height.
int32_t frameCountOf(const Sprite* sprite) {
    if (!sprite || !sprite->definition || !sprite->definition->image) return 0;
    const int32_t stripes = sprite->definition->stripes;
    return stripes > 0 ? sprite->definition->image->height / stripes : 0;
}

}  // namespace

void SpriteObject::drawIfNearest(Scene* scene, Renderer* renderer, Sprite* sprite, int32_t x, int32_t y, int32_t z) {
    if (!sprite || sprite->zoom == 0) return;
    const int32_t* rect = renderer->target.rect;
    const int32_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    const int32_t fw = sprite->frameWidth, fh = sprite->frameHeight;
    if (x < left - fw || x >= right + fw || y < top - fh || y >= bottom + fh) return;
    if (right <= left || bottom <= top) return;
    const uint16_t* depth = renderer->target.depthBuffer;
    if (!depth) return;
    // One depth sample, at the point clamped into the viewport.
    const int32_t cx = x < left ? left : (x > right - 1 ? right - 1 : x);
    const int32_t cy = y < top ? top : (y > bottom - 1 ? bottom - 1 : y);
    const uint16_t cell = depth[static_cast<int64_t>(cy) * renderer->target.pitch + cx];
    // Smaller cells are nearer, and a tie hides the sprite. A depth of 1.0 (65536) compares as
    // 128; from 512 units on the value exceeds any 16-bit cell, so nothing is drawn.
    if ((z >> 9) >= cell) return;
    auto* gameScene = dynamic_cast<GameScene*>(scene);
    if (!gameScene || !gameScene->targetSurface) return;
    sprite->alpha = static_cast<uint8_t>(alpha);
    drawSprite(scene->view, *gameScene->targetSurface, *sprite, &clip);
}

void SpriteObject::render(Scene* scene, Renderer* renderer) {
    if (holdTicks > 0) {
        --holdTicks;
        return;
    }
    // A non-positive step count would divide by zero; such a picture
    // simply keeps its frame.
    ++tick;
    if (ticksPerFrame > 0 && tick % ticksPerFrame == 0) {
        ++frame;
        const int32_t count = lodSet ? frameCountOf(lodSet->large) : 0;
        if (count == 0 || frame > count) frame = 0;
        // A frame equal to the count is out of range and ignored, so the
        // last frame shows for two steps.
        if (lodSet) {
            // All three sizes step together, so the picture does not jump to another frame when
            // the distance changes its size.
            for (Sprite* s : {lodSet->large, lodSet->medium, lodSet->small})
                if (s) s->setFrame(frame);
        }
    }
    place();
    if (renderer) {
        ScreenVertex c{};
        Vec3L d = position;
        // Subtracting in 64 bits before narrowing keeps positions far from the origin exact
        // relative to the camera.
        d.x -= renderer->position.x;
        d.y -= renderer->position.y;
        d.z -= renderer->position.z;
        Vec3 camera = d.toVec3();
        rotateVec(camera, renderer->cameraMatrix);
        if (camera.z > SPRITE_NEAR_Z && camera.z > renderer->nearZ) {
            c.x = camera.x;
            c.y = camera.y;
            c.z = camera.z;
            project(renderer, &c);
            // A size of 19660 at depth 1.0 gives 1228, the large picture; at depth 5.0 it gives
            // 245, the small one. The product needs 64 bits once the size reaches 8 units.
            const int32_t s = static_cast<int32_t>(static_cast<int64_t>(size) * 4096 / camera.z);
            Sprite* sprite = SpriteLodSet::pick(lodSet, s, c.screenX, c.screenY, 32);
            drawIfNearest(scene, renderer, sprite, c.screenX, c.screenY, camera.z);
        }
    }
    if (child) child->draw(scene, renderer);
}

SpriteGroup::SpriteGroup(GameObject* parentShip, SpriteLodSet* set, SpriteLodSet* spare, Renderer* renderer)
    : ship(parentShip), lodSet(set), spareSet(spare) {
    constexpr int32_t BEHIND = -39321;  // -0.6
    constexpr int32_t WIDTH = 19660;    // 0.3
    flame = new SpriteObject(Vec3L{0, 0, 0}, Vec3{0, 0, BEHIND}, ship, WIDTH, 0, renderer, set, 1);
    flame->child = nullptr;
}

SpriteGroup::~SpriteGroup() { delete flame; }

int32_t SpriteGroup::render(Scene* scene, Renderer* renderer) {
    if (shownCount == 1) flame->draw(scene, renderer);
    return shownCount;
}

void SpriteGroup::attach(Scene* scene) {
    if (shownCount > 1) shownCount = 1;
    if (shownCount == 1 && flame->markInScene() && scene) scene->add(flame);
}

void SpriteGroup::detach(Scene* scene) {
    if (shownCount > 1) shownCount = 1;
    // The count must still be 1 here: if it is set to 0 before detach, the flame keeps its mark
    // and stays in the scene.
    if (shownCount == 1 && flame->markOutOfScene() && scene) scene->remove(flame);
}

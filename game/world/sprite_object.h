// Flat pictures standing in the 3D world: fuel pickups and signs in the
// tube, and the engine flame behind each ship. When the scene draws one it
// projects its point, picks one of three prepared sizes of its picture and
// zooms it by distance, and draws it as a 2D sprite when the depth buffer
// shows nothing nearer at that point (one depth sample, no per-pixel test).
#pragma once

#include <cstdint>

#include "engine/gfx2d/blit.h"
#include "game/world/game_object.h"

class Sprite;
class Scene;
class Renderer;

// The three prepared sizes of one picture: 64, 32 and 16 pixels. Shared by
// the objects that use it and freed by whoever loaded it.
struct SpriteLodSet {
    Sprite* large = nullptr;
    Sprite* medium = nullptr;
    Sprite* small = nullptr;

    // Three new sprites, each given its .spr definition.
    void load(const char* largeName, const char* mediumName, const char* smallName);
    // Deletes the three sprites.
    void destroy();
    // The sprite for an on-screen size s (1024 = the 64-pixel picture at
    // 1:1), placed at x, y with its zoom and alpha set directly: it is
    // drawn outside any sprite view, so nothing is marked dirty. Null when
    // the set lacks that size.
    static Sprite* pick(SpriteLodSet* set, int32_t s, int32_t x, int32_t y, int32_t alpha);
};

// Below this camera depth (0.1) a sprite is too close to draw.
constexpr int32_t SPRITE_NEAR_Z = 6553;

class SpriteObject : public GameObject {
public:
    // With a parent the object follows it at `offset` (in the parent's
    // frame); without one it stands at `fixedPosition`. Placed at once.
    SpriteObject(const Vec3L& fixedPosition, const Vec3& offset, GameObject* parent, int32_t size,
                 int32_t secondSize, Renderer* renderer, SpriteLodSet* set, int32_t ticksPerFrame);

    // Draws the picture (and then the child) unless held.
    void draw(Scene* scene, Renderer* renderer) override { render(scene, renderer); }
    // Leaves the scene once made invisible; 0 then asks the scene to
    // delete the object.
    int32_t update(Scene* scene, Renderer* renderer) override;

    void render(Scene* scene, Renderer* renderer);
    // Follows the parent, when there is one.
    void place();
    // Set or clear the in-scene mark; 1 when it changed.
    int32_t markInScene();
    int32_t markOutOfScene();

    BlitClip clip{};                  // the renderer's viewport, origin 0, 0
    GameObject* parent = nullptr;
    SpriteLodSet* lodSet = nullptr;
    int32_t size = 0;                 // world size of the picture, 16.16
    int32_t secondSize = 0;           // kept for the track builder; not drawn with
    int32_t alpha = 32;
    // The flame's own mark of scene membership, kept apart from the scene
    // node's link flag (which it hides here): attach and detach go by it.
    int32_t inScene = 0;
    int32_t tick = 0;
    int32_t frame = 0;
    int32_t ticksPerFrame = 1;        // draws per frame step
    Vec3 offset{0, 0, 0};
    uint8_t visible = 1;

private:
    // The depth sample at the projected point, then the blit.
    void drawIfNearest(Scene* scene, Renderer* renderer, Sprite* sprite, int32_t x, int32_t y, int32_t z);
};

// The flame behind one ship; not a scene object itself.
class SpriteGroup {
public:
    // The flame stands 0.6 behind the ship, 0.3 units wide. `spareSet` is
    // kept as given (the race hands in its pickup set) and not drawn with.
    SpriteGroup(GameObject* ship, SpriteLodSet* set, SpriteLodSet* spareSet, Renderer* renderer);
    virtual ~SpriteGroup();
    SpriteGroup(const SpriteGroup&) = delete;
    SpriteGroup& operator=(const SpriteGroup&) = delete;

    virtual int32_t update() { return 1; }
    // Draws the flame while it shows; the result is the shown count.
    virtual int32_t render(Scene* scene, Renderer* renderer);

    // With the count at 1: the flame enters (or leaves) the scene, once.
    // A count above 1 is taken as 1.
    void attach(Scene* scene);
    void detach(Scene* scene);

    GameObject* ship;
    SpriteLodSet* lodSet;
    SpriteLodSet* spareSet;
    SpriteObject* flame;  // owned
    int32_t shownCount = 0;  // 1 while the flame shows (set by the race)
};

// The objects the game puts into its scenes: a 3D object followed by the
// words every game object carries (static models, sprites placed in 3D and
// ships alike), so that the turning, blinking and hold code works on any
// of them.
#pragma once

#include <cstdint>

#include "engine/render3d/object3d.h"

class GameObject : public Object3D {
public:
    Vec3 offsetA{0, 0, 0};      // direction turned with the object
    Vec3 offsetB{0, 0, 0};      // second vector turned the same way
    Vec3 counterAxis{0, 0, 0};  // turned by the inverse turn
    Vec3 velocity{0, 0, 0};     // per-tick motion of a moving bar
    int32_t spin = 0;           // angle per tick about the z axis (4096 per turn)
    int32_t baseAngles[3] = {0, 0, 0};  // pitch, yaw and roll it was placed with
    int32_t blinkCounter = 0;   // frame counter of the tint blink
    int32_t holdTicks = 0;      // while positive: not drawn, counts down
    GameObject* child = nullptr;  // enters and leaves a scene with this one
};

// Tube pieces, items, decorations and menu models. A scene never deletes
// one: its update always asks to be kept.
class StaticModel : public GameObject {
public:
    int32_t update(Scene* scene, Renderer* renderer) override { return 1; }
};

// The blink of tinted items: every 4 calls the tint colour steps between
// its full value and a darker one.
// Only the three item tint masks blink; other objects just count.
void blinkObjectTint(GameObject* object);

// A pilot at the keys: the arrow keys a person holds to keep the ship in
// the tube, chosen from what the player sees of the ship (which way the
// tube runs at the ship, how far off its middle the ship is, and which way
// the nose points), and handed to the game as key presses and releases.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/frame/keys.h"
#include "game/world/ship.h"

namespace playtest {

// Virtual key codes of the four arrows, as the window hands them over.
constexpr uint32_t VK_ARROW_LEFT = 0x25, VK_ARROW_UP = 0x26, VK_ARROW_RIGHT = 0x27, VK_ARROW_DOWN = 0x28;

struct Arrows {
    bool left = false, right = false, up = false, down = false;
};

enum class Policy {
    HandsOff,      // holds nothing once the race runs
    FollowTheTube  // steers toward the middle of the tube a little ahead
};

// Aim at the centre line about two units ahead; hold a key while the aim
// lies more than a small angle off the nose to that side. The right key
// turns the nose toward the ship's right, the down key lifts it and the up
// key lowers it.
inline Arrows chooseArrows(const Ship& ship, Policy policy) {
    Arrows a;
    if (policy == Policy::HandsOff || !ship.segment) return a;
    const Vec3L toCentre = subL(ship.centrePoint, ship.position);
    const Vec3L aim{ship.tangent.x * 2 + toCentre.x, ship.tangent.y * 2 + toCentre.y, ship.tangent.z * 2 + toCentre.z};
    const int64_t length = length64(aim);
    if (length == 0) return a;
    auto along = [&](const Vec3& axis) {
        return (aim.x * axis.x + aim.y * axis.y + aim.z * axis.z) / length;  // 16.16 cosine
    };
    const int64_t side = along(ship.rightVector), lift = along(ship.upVector);
    const int64_t deadZone = 0x1800;  // about 5 degrees
    a.right = side > deadZone;
    a.left = side < -deadZone;
    a.down = lift > deadZone;
    a.up = lift < -deadZone;
    return a;
}

// The keys held down, and the presses and releases that change them.
class KeyHands {
public:
    // Called for each change: virtual key, engine key, down or up.
    using Send = std::function<void(uint32_t virtualKey, int32_t engineKey, bool down)>;
    explicit KeyHands(Send send) : send_(std::move(send)) {}

    void hold(const Arrows& want) {
        change(held_.left, want.left, VK_ARROW_LEFT, KEY_LEFT);
        change(held_.right, want.right, VK_ARROW_RIGHT, KEY_RIGHT);
        change(held_.up, want.up, VK_ARROW_UP, KEY_UP);
        change(held_.down, want.down, VK_ARROW_DOWN, KEY_DOWN);
    }
    void releaseAll() { hold(Arrows{}); }
    // A press and release of one key, as a player taps it.
    void tap(uint32_t virtualKey, int32_t engineKey) {
        send_(virtualKey, engineKey, true);
        send_(virtualKey, engineKey, false);
    }
    int32_t presses() const { return presses_; }

private:
    void change(bool& held, bool want, uint32_t virtualKey, int32_t engineKey) {
        if (held == want) return;
        held = want;
        if (want) ++presses_;
        send_(virtualKey, engineKey, want);
    }
    Send send_;
    Arrows held_;
    int32_t presses_ = 0;
};

}  // namespace playtest

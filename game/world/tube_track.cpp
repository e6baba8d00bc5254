/*
 * Shows and hides the placed pieces of a tube track and swings the bars that some of them carry.
 * Showing and hiding copy values from the global game manager into the piece's model on each call,
 * while the shown flag decides whether the call reports a change. A bar is moved by show only on
 * that change.
 */
#include "game/world/tube_track.h"

#include "game/core/game_manager.h"
#include "game/world/game_scene.h"

int32_t oppositeDirection(int32_t direction) {
    // Indexed by direction: entry 0 (+x) holds -x, entry 4 (down) holds up.
    static const int32_t opposite[6] = {TUBE_NEG_X, TUBE_POS_Z, TUBE_POS_X, TUBE_NEG_Z, TUBE_POS_Y, TUBE_NEG_Y};
    return direction >= 0 && direction < 6 ? opposite[direction] : -1;
}

int32_t tubePieceIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return 26 + (letter - 'A');
    return -1;
}

int32_t TubeSegment::show() {
    const int32_t* values = gameManager.tubeDisplayValues;
    if (model) {
        model->userWords[1] = values[0];
        model->userWords[2] = values[1];
        model->userWords[0] = values[2];
        model->userWords[3] = values[3];
        model->forcedLod = 1;
        model->setFill(gameManager.modelFillFlags);
    }
    if (arrowKind != 0 && item) {
        // The arrows switch every 8 race ticks.
        item->overrideTexture = gameManager.raceArrowMaterials[gameManager.tickCounter % 16 < 8 ? 0 : 1];
    }
    if (shown) return 0;
    if (item) {
        blinkObjectTint(item);
        animateItem();
    }
    shown = 1;
    return 1;
}

int32_t TubeSegment::hide() {
    if (model) {
        model->forcedLod = 1;
        model->userWords[0] = gameManager.tubeDisplayValues[2];
    }
    if (!shown) return 0;
    shown = 0;
    if (item) item->holdTicks = 0;
    return 1;
}

void TubeSegment::animateItem() {
    if (itemType == ITEM_SLUG_BAR || itemType == ITEM_SPEED_BAR) moveBar();
}

namespace {

Vec3 negated(const Vec3& v) { return {wrapSub(0, v.x), wrapSub(0, v.y), wrapSub(0, v.z)}; }

}  // namespace

void TubeSegment::moveBar() {
    if (!item) return;
    item->position.add(item->velocity);
    // Without a model there is no centre to measure from, so the bar moves on unturned. With the
    // centre at y 0x50000 it turns after passing 0x70000 or 0x30000.
    if (model) {
        // The bar swings 2.0 units either way of the piece's centre.
        constexpr int64_t REACH = 0x20000;
        if (item->position.y > model->position.y + REACH) item->velocity = negated(item->velocity);
        if (item->position.y < model->position.y - REACH) item->velocity = negated(item->velocity);
    }
    rotateObjectZ(item, static_cast<uint32_t>(item->spin));
}

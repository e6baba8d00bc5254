/*
 * Advances an object's blink counter and, for three tint masks, derives its tint colour from one
 * bit of that counter.
 */
#include "game/world/game_object.h"

void blinkObjectTint(GameObject* object) {
    if (!object) return;
    object->blinkCounter = wrapAdd(object->blinkCounter, 1);
    // Counts 0 to 3 give 0, counts 4 to 7 give 4.
    const int32_t b = object->blinkCounter & 4;
    const uint16_t mask = object->tintMask;
    if (mask != 0x07FF && mask != 0xF81F && mask != 0xFFE0) return;
    // Each step tests the colour as the step before left it.
    int32_t colour = object->tintColour;
    if (colour & 0x001F) colour = 31 - b;
    if (colour & 0x06E0) colour = 0x06E0 - b * 64;
    if (colour & 0xF800) colour = 0xF800 - b * 2048;
    object->tintColour = static_cast<uint16_t>(colour);
}

/*
 * Shows a number by giving each decimal digit its own sprite and switching that sprite's frame.
 * The constructor makes the sprites and places them in the view, the setters change them in place,
 * and removeSprites empties the slots, which the setters then skip. The view must outlive the
 * strip's sprites, as removal goes through it.
 */
#include "game/race/digit_strip.h"

#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"

DigitStrip::DigitStrip(const char16_t* spriteName, int32_t count, int32_t x, int32_t y, uint32_t z,
                       SpriteView* owner)
    : digitCount(count < 1 ? 1 : count > DIGIT_STRIP_MAX ? DIGIT_STRIP_MAX : count), view(owner) {
    for (int32_t i = 0; i < digitCount; ++i) {
        Sprite* s = new Sprite;
        s->setDefinition(spriteName);
        // Slot 0 lies furthest right: three digits 10 wide get offsets 26, 13 and 0. The width is
        // read only after the definition is set.
        const int32_t dx = (digitCount - i - 1) * (s->frameWidth + DIGIT_GAP);
        view->addSprite(s, x + dx, y, z, 0, 0, 0);
        s->setFrame(0);
        digits[i] = s;
    }
    value = 0;
}

void DigitStrip::setValue(int32_t v) {
    value = v;
    // Unsigned, so the most negative value cannot overflow on negation.
    uint32_t rest = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    for (int32_t i = 0; i < digitCount; ++i) {
        if (digits[i]) digits[i]->setFrame(static_cast<int32_t>(rest % 10));
        rest /= 10;
    }
}

void DigitStrip::setAlpha(int32_t a) {
    alpha = a;
    for (int32_t i = 0; i < digitCount; ++i)
        if (digits[i]) digits[i]->setAlpha(static_cast<uint32_t>(a));
}

void DigitStrip::setFrame(int32_t f) {
    for (int32_t i = 0; i < digitCount; ++i)
        if (digits[i]) digits[i]->setFrame(f);
}

void DigitStrip::removeSprites() {
    for (int32_t i = 0; i < digitCount; ++i) {
        if (digits[i] && view) view->removeSprite(digits[i]);
        digits[i] = nullptr;
    }
}

void freeDigitStrip(DigitStrip*& strip) {
    if (!strip) return;
    // Must come before the delete, which frees only the strip.
    strip->removeSprites();
    delete strip;
    strip = nullptr;
}

// A row of digit sprites showing a decimal number, all cut from one striped
// sprite definition whose frames 0 to 9 are the digits (the race's strip
// also carries ':' as frame 10 and '.' as frame 11). The sprites live in a
// sprite view, which owns them; the strip only points at them.
#pragma once

#include <cstdint>

class Sprite;
class SpriteView;

constexpr int32_t DIGIT_STRIP_MAX = 10;
// Pixels left free between two digits.
constexpr int32_t DIGIT_GAP = 3;

struct DigitStrip {
    // count digits (1 to DIGIT_STRIP_MAX; other counts are held to that
    // range) of the named definition, the leftmost at (x, y), showing 0.
    DigitStrip(const char16_t* spriteName, int32_t count, int32_t x, int32_t y, uint32_t z, SpriteView* owner);
    DigitStrip(const DigitStrip&) = delete;
    DigitStrip& operator=(const DigitStrip&) = delete;

    // The last count digits of v; a negative v shows its magnitude's.
    void setValue(int32_t v);
    void setAlpha(int32_t a);
    // Every digit shows frame f (the separators use this).
    void setFrame(int32_t f);
    // Takes every digit out of the view and deletes it; the strip then
    // shows nothing and may be freed.
    void removeSprites();

    int32_t value = 0;
    int32_t digitCount = 0;
    int32_t alpha = 32;
    Sprite* digits[DIGIT_STRIP_MAX] = {};  // digit 0 is the ones
    SpriteView* view = nullptr;
};

// Removes the strip's sprites, frees it and clears the pointer; null is
// ignored.
void freeDigitStrip(DigitStrip*& strip);

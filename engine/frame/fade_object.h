// Blends everything below it toward one colour: level 0 leaves the picture
// as it is, 32 covers it with the colour.
#pragma once

#include <cstdint>

#include "engine/frame/display_object.h"

constexpr int32_t FADE_SOLID = 32;

class FadeObject : public DisplayObject {
public:
    FadeObject();

    // Both redraw the fade's own area when the value changes.
    void setColour(uint16_t c);
    void setLevel(int32_t l);
    // Moves the level by delta within 0..32; 1 when it changed (and its
    // area is redrawn), else 0.
    int32_t addLevel(int32_t delta);

    void draw(Surface& surface) override;

    uint16_t colour = 0;
    int32_t level = 0;
};

// Blends count pixels laid 2 bytes apart toward colour by level (0..32),
// per RGB565 channel (colour x level + pixel x (32 - level)) / 32.
void fadeRow(uint16_t* pixels, int32_t count, uint16_t colour, int32_t level);
// The same for `rows` such runs, each `pitch` pixels after the one before
// (negative for rows that run upwards).
void fadeRows(uint16_t* first, int32_t pitch, int32_t count, int32_t rows, uint16_t colour, int32_t level);

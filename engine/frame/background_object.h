// Fills its area with a picture or one colour; usually the lowest object of
// a screen's layer.
#pragma once

#include <cstdint>

#include "engine/frame/display_object.h"

struct Image;

class BackgroundObject : public DisplayObject {
public:
    BackgroundObject();
    // Gives the picture back to the image cache.
    ~BackgroundObject() override;

    // Stores the colour; the caller marks what must be redrawn.
    void setColour(uint16_t c) { colour = c; }

    void draw(Surface& surface) override;

    uint16_t colour = 0;
    // Top-left pixel at the layer's origin; set by the creator, who hands
    // over one reference from the image cache.
    Image* image = nullptr;
};

// One placed instance of a sprite definition: where it stands, which frame
// it shows, how it is drawn and which named animation it plays. Setters
// that change what a sprite shows or where tell its view, so that only the
// changed screen area is redrawn.
#pragma once

#include <cstdint>

#include "engine/frame/rect.h"
#include "engine/gfx2d/sprite_definition.h"

struct Image;
class SpriteView;

// A coordinate of Sprite::setPosition with this value stays as it is.
constexpr int32_t KEEP = 87654321;

class Sprite {
public:
    // No definition, not in a view.
    Sprite();
    // Shares the other sprite's definition and takes its start values;
    // position, z and animation start fresh; not in a view.
    explicit Sprite(const Sprite& other);
    // Releases the definition through spriteDefinitionCache.
    virtual ~Sprite();
    Sprite& operator=(const Sprite&) = delete;

    // Gets or loads the named definition, releasing the one held before,
    // and takes its start values; position and z stay.
    void setDefinition(const char16_t* name);
    void setDefinitionNarrow(const char* name);
    // A private one-frame definition around a picture of imageCache.
    void setImage(const char16_t* name, int32_t x, int32_t y, uint32_t z, uint32_t flags, uint32_t loadFlags);
    // A private one-frame definition around a picture made by code.
    void setImageObject(Image* image);

    // Frame n; -1 picks a random one. Out-of-range frames change nothing.
    void setFrame(int32_t n);
    void setPosition(int32_t x, int32_t y, uint32_t z);
    void setAngle(int32_t a);
    void setZoom(int32_t zoom);
    void setAlpha(uint32_t a);
    void addFlags(uint32_t bits);
    // Replaces the flags without telling the view.
    void setFlags(uint32_t f) { flags = f; }
    // Invalidates the current rectangle once per drawn frame.
    void markDirty();
    // The screen rectangle the sprite may cover, for a view origin.
    Rect bounds(int32_t originX, int32_t originY) const;

    void playAnimation(const char* name);
    void finishAnimation() { queuedAnimation = -2; }
    // One tick of the animation; the owner calls it once per update tick.
    void tickAnimation();

    SpriteDefinition* definition = nullptr;
    uint32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t z = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    uint8_t alpha = 32;
    int32_t frame = 0;
    int32_t angle = 0;
    int32_t zoom = 1024;
    int32_t frameOffset = 0;
    uint8_t dirty = 0;
    int16_t animation = -1;        // -1 none, -2 ending
    int16_t queuedAnimation = -1;  // -1 none, -2 stop after the current one
    uint8_t phase = 0;             // 0 intro, 1 loop, 2 outro, 3 finished
    int8_t letter = 0;
    int16_t holdCountdown = 0;
    int16_t queuedHold = 0;
    SpriteView* view = nullptr;

private:
    void takeDefaults();
    void releaseDefinition();
    void adoptPrivateDefinition(Image* image, uint32_t defFlags);
    void switchToQueued();
    const char* phaseLetters(const SpriteAnimation& a) const;
};

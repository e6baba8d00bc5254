// The shared look of sprites: a picture holding the frames stacked
// vertically, the frame height, the start values of every sprite given the
// definition, and its named animations. Read from .spr files.
#pragma once

#include <cstdint>

struct Image;
struct ScriptSymbol;
class ResourceCache;
struct FileStream;

// Sprite flags. The drawing mode, the anchor and visibility of a sprite.
constexpr uint32_t ALPHA_NONE = 0;
constexpr uint32_t ALPHA_LAYER = 0x1;       // blend with the sprite's alpha
constexpr uint32_t ALPHA_PIXEL = 0x2;       // blend with the picture's alpha plane
constexpr uint32_t ALPHA_SEMI = 0x4;        // part of the 50 % blend
constexpr uint32_t ALPHA_AUTO = 0x8;        // accepted, no effect on drawing
constexpr uint32_t TRANS_NONE = 0;
constexpr uint32_t TRANS_COLOR = 0x10;      // COLOUR_KEY pixels are not drawn
constexpr uint32_t RZ_NONE = 0;
constexpr uint32_t RZ_ZOOMED = 0x100;
constexpr uint32_t RZ_ROTOZOOMED = 0x200;
constexpr uint32_t RZ_HQZOOMED = 0x800;
constexpr uint32_t RZ_MASK = 0xF00;
constexpr uint32_t BLT_NORMAL = 0;
constexpr uint32_t BLT_LIGHTEN = 0x1000;
constexpr uint32_t BLT_DARKEN = 0x2000;
constexpr uint32_t FLIP_NONE = 0;
constexpr uint32_t FLIP_HORIZONTAL = 0x10000;
constexpr uint32_t FLIP_VERTICAL = 0x20000;
constexpr uint32_t FLIP_BOTH = 0x30000;
constexpr uint32_t ROTATE_NONE = 0;
constexpr uint32_t ROTATE_90 = 0x100000;
constexpr uint32_t ROTATE_180 = 0x200000;
constexpr uint32_t ROTATE_270 = 0x300000;
constexpr uint32_t GRAB_TOP = 0;
constexpr uint32_t GRAB_LEFT = 0;
constexpr uint32_t GRAB_BOTTOM = 0x1000000;
constexpr uint32_t GRAB_RIGHT = 0x2000000;
constexpr uint32_t GRAB_HCENTER = 0x4000000;
constexpr uint32_t GRAB_VCENTER = 0x8000000;
constexpr uint32_t GRAB_TOPLEFT = 0;
constexpr uint32_t GRAB_CENTER = 0xC000000;
constexpr uint32_t INVISIBLE = 0x80000000u;

// Frame letters are counted by a signed 8-bit index, so a phase holds at
// most this many letters; longer strings are cut to it.
constexpr int32_t MAX_ANIMATION_LETTERS = 127;

// One named animation: each letter c shows frame c - 'A' for hold + 1 ticks.
// The strings are owned; an empty one is stored as null.
struct SpriteAnimation {
    char* name = nullptr;
    int32_t hold = 1;
    char* intro = nullptr;
    char* loop = nullptr;
    char* outro = nullptr;
};

struct SpriteDefinition {
    Image* image = nullptr;               // frames stacked vertically
    SpriteAnimation* animations = nullptr;
    int32_t animationCount = 0;
    int32_t animationCapacity = 0;
    int32_t stripes = 0;                  // frame height; 0: one frame
    uint8_t defAlpha = 32;
    uint32_t defFlags = 0;
    int32_t defRotate = 0;                // 16.16 degrees
    int32_t defZoom = 1024;               // 1024 = 1.0
    int32_t defPhase = 0;

    SpriteDefinition();
    ~SpriteDefinition() { clear(); }
    SpriteDefinition(const SpriteDefinition&) = delete;
    SpriteDefinition& operator=(const SpriteDefinition&) = delete;

    // Releases the picture through imageCache and frees every animation.
    void clear();
    // Appends the record; its strings are taken over, and letter strings
    // longer than MAX_ANIMATION_LETTERS are cut.
    void addAnimation(const SpriteAnimation& animation);
    // Index of the first animation of that name (ASCII case ignored), or -1.
    int32_t findAnimation(const char* name) const;
    // Frames in the picture: picture height / stripes, 1 with stripes 0.
    int32_t frameCount() const;
};

// The .spr flag symbols, ended by a row with a null name.
extern ScriptSymbol spriteFlagSymbols[];

// The loader of spriteDefinitionCache: reads the .spr text from the stream.
// The picture is got from imageCache. A definition whose picture is missing
// from the file or does not decode gets a 1 x 1 COLOUR_KEY picture instead,
// so every user finds a picture to work with.
SpriteDefinition* loadSpriteDefinition(ResourceCache* cache, FileStream* stream, uint32_t key);

// Parses .spr text (NUL-terminated) into a new definition, as the loader.
SpriteDefinition* parseSpriteDefinition(const char* text);

// Loads the named definition through a temporary sprite, so that it stays
// cached while the cache keeps named entries.
void preloadSpriteDefinition(const char16_t* name);

// A 1 x 1 COLOUR_KEY picture, standing in where a picture is missing.
Image* makePlaceholderImage();

// How spriteDefinitionCache loads and deletes its definitions.
struct ResourceType;
extern const ResourceType spriteDefinitionResourceType;

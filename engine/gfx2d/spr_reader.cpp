// The .spr reader: a script document whose top-level keys give the
// definition's start values, its picture and its animations.
#include <cstring>

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/foundation/script_document.h"
#include "engine/foundation/strings.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite_definition.h"

namespace {

// A definition is a few lines; an oversized file is cut rather than trusted.
constexpr int32_t MAX_SPR_BYTES = 1 << 20;

char* copyLetters(const char* s) {
    if (!s || !*s) return nullptr;
    return strDup(s);
}

}  // namespace

#define SYMBOL(name, value) {name, static_cast<int32_t>(value), -1}

// .spr files read both sprite flags and image-load flags through one table;
// the key a value stands under says which family a name belongs to.
ScriptSymbol spriteFlagSymbols[] = {
    SYMBOL("ALPHA_NONE", ALPHA_NONE),
    SYMBOL("ALPHA_LAYER", ALPHA_LAYER),
    SYMBOL("ALPHA_PIXEL", ALPHA_PIXEL),
    SYMBOL("ALPHA_SEMI", ALPHA_SEMI),
    SYMBOL("ALPHA_AUTO", ALPHA_AUTO),
    SYMBOL("TRANS_NONE", TRANS_NONE),
    SYMBOL("TRANS_COLOR", TRANS_COLOR),
    SYMBOL("RZ_NONE", RZ_NONE),
    SYMBOL("RZ_ZOOMED", RZ_ZOOMED),
    SYMBOL("RZ_ROTOZOOMED", RZ_ROTOZOOMED),
    SYMBOL("RZ_HQZOOMED", RZ_HQZOOMED),
    SYMBOL("BLT_NORMAL", BLT_NORMAL),
    SYMBOL("BLT_LIGHTEN", BLT_LIGHTEN),
    SYMBOL("BLT_DARKEN", BLT_DARKEN),
    SYMBOL("FLIP_NONE", FLIP_NONE),
    SYMBOL("FLIP_HORIZONTAL", FLIP_HORIZONTAL),
    SYMBOL("FLIP_VERTICAL", FLIP_VERTICAL),
    SYMBOL("FLIP_BOTH", FLIP_BOTH),
    SYMBOL("ROTATE_NONE", ROTATE_NONE),
    SYMBOL("ROTATE_90", ROTATE_90),
    SYMBOL("ROTATE_180", ROTATE_180),
    SYMBOL("ROTATE_270", ROTATE_270),
    SYMBOL("GRAB_TOP", GRAB_TOP),
    SYMBOL("GRAB_LEFT", GRAB_LEFT),
    SYMBOL("GRAB_BOTTOM", GRAB_BOTTOM),
    SYMBOL("GRAB_RIGHT", GRAB_RIGHT),
    SYMBOL("GRAB_HCENTER", GRAB_HCENTER),
    SYMBOL("GRAB_VCENTER", GRAB_VCENTER),
    SYMBOL("GRAB_TOPLEFT", GRAB_TOPLEFT),
    SYMBOL("GRAB_CENTER", GRAB_CENTER),
    SYMBOL("INVISIBLE", INVISIBLE),
    SYMBOL("COLORCORRECT", LOAD_COLORCORRECT),
    SYMBOL("GRAYSCALE", LOAD_GRAYSCALE),
    SYMBOL("FLIPHORZ", LOAD_FLIPHORZ),
    SYMBOL("FLIPVERT", LOAD_FLIPVERT),
    {nullptr, 0, 0},
};

#undef SYMBOL

SpriteDefinition* parseSpriteDefinition(const char* text) {
    ScriptDocument doc;
    doc.setStaticSymbols(spriteFlagSymbols);
    doc.parse(text);

    SpriteDefinition* def = new SpriteDefinition;
    // Blend weights run from 0 to 32: a larger start alpha would overflow
    // the colour channels when the sprite is blended.
    const uint8_t alpha = static_cast<uint8_t>(doc.getInt(32, "DefAlpha", nullptr, 0, 0));
    def->defAlpha = alpha > 32 ? 32 : alpha;
    def->defFlags = static_cast<uint32_t>(doc.getInt(0, "DefFlags", nullptr, 0, 0));
    def->defPhase = doc.getInt(0, "DefPhase", nullptr, 0, 0);
    def->defRotate = doc.getInt(0, "DefRotate", nullptr, 0, 0);
    def->defZoom = doc.getInt(1024, "DefZoom", nullptr, 0, 0);
    def->stripes = doc.getInt(0, "Stripes", nullptr, 0, 0);
    uint32_t loadFlags = static_cast<uint32_t>(doc.getInt(0, "bmpflags", nullptr, 0, 0));
    const char* bmp = doc.getString(nullptr, "bmp", nullptr, 0, 0);

    if (!(def->defFlags & (BLT_LIGHTEN | BLT_DARKEN))) loadFlags |= LOAD_COLORCORRECT;
    if (bmp && *bmp) {
        char16_t* wide = narrowToNewWide(bmp);
        def->image = static_cast<Image*>(imageCache->getOrLoad(wide, loadFlags));
        heapFree(wide);
    }
    // Without a usable picture every user would have nothing to draw from:
    // a single key-coloured pixel stands in.
    if (!def->image) {
        def->image = makePlaceholderImage();
        def->stripes = 0;
    }
    // Frames must lie inside the picture.
    if (def->stripes < 0 || def->stripes > def->image->height) def->stripes = 0;
    if (!def->image->alpha) def->defFlags &= ~ALPHA_PIXEL;

    for (int32_t i = 0; doc.hasValue("Animation", nullptr, i, 0); ++i) {
        SpriteAnimation a;
        a.name = copyLetters(doc.getString(nullptr, "Animation", nullptr, i, 0));
        a.hold = doc.getInt(1, "Animation", nullptr, i, 1);
        a.intro = copyLetters(doc.getString(nullptr, "Animation", nullptr, i, 2));
        a.loop = copyLetters(doc.getString(nullptr, "Animation", nullptr, i, 3));
        a.outro = copyLetters(doc.getString(nullptr, "Animation", nullptr, i, 4));
        def->addAnimation(a);
    }
    return def;
}

SpriteDefinition* loadSpriteDefinition(ResourceCache* cache, FileStream* stream, uint32_t) {
    int32_t capacity = 1024, length = 0;
    char* text = static_cast<char*>(heapAlloc(capacity));
    for (;;) {
        if (length + 1 >= capacity) {
            if (capacity >= MAX_SPR_BYTES) break;
            capacity *= 2;
            text = static_cast<char*>(heapRealloc(text, capacity));
        }
        const uint32_t got = cache->fileSystem->read(stream, text + length, static_cast<uint32_t>(capacity - 1 - length));
        if (got == 0) break;
        length += static_cast<int32_t>(got);
    }
    text[length] = 0;
    SpriteDefinition* def = parseSpriteDefinition(text);
    heapFree(text);
    return def;
}

namespace {

void* loadDefinitionResource(ResourceCache* cache, FileStream* stream, uint32_t key) {
    return loadSpriteDefinition(cache, stream, key);
}

void destroyDefinitionResource(void* resource) { delete static_cast<SpriteDefinition*>(resource); }

}  // namespace

const ResourceType spriteDefinitionResourceType = {loadDefinitionResource, destroyDefinitionResource, nullptr};

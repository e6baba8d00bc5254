/*
 * Small sprite scripts and generated bitmaps are written into a test environment, loaded through
 * the sprite definition cache and checked for the values they yield. The fixture's load helper
 * starts the engine on its first call and takes a cache reference on each call. The checks follow
 * a definition both ways: down to the picture it took from the image cache, whose key is its load
 * flags, and up to sprites that take their frame, alpha and zoom from it. Malformed scripts are
 * held to the same standard, since they must still give a usable definition.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/resource_cache.h"
#include "engine/foundation/script_document.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "tests/gfx2d/gfx2d_env.h"

namespace {

// Pixels are numbered from 0 and the number becomes the first colour component. An 8 x 32 strip
// has 256 pixels, so each value from 0 to 255 occurs once and the cast loses nothing.
bmpwriter::Picture strip(int w, int h, int bits) {
    bmpwriter::Picture p;
    p.width = w;
    p.height = h;
    p.bitsPerPixel = bits;
    for (int i = 0; i < w * h; ++i) p.pixels.push_back(bmpwriter::Colour{static_cast<uint8_t>(i), 100, 200, 255});
    return p;
}

class SprFiles : public ::testing::Test {
protected:
    void SetUp() override {
        env.putPicture("art/strip24.bmp", strip(8, 32, 24));
        env.putPicture("art/strip32.bmp", strip(8, 32, 32));
        env.put("art/text.bmp", "not a picture");
    }
    // Writes the script and requests it under key 0. The reference taken here stays with the
    // caller, so reference counts in the tests include it. Give each script its own name: a name
    // already in the cache returns the earlier definition, whatever the new text says.
    SpriteDefinition* load(const char* name, const std::string& text) {
        // The environment starts only once, however many scripts a test loads. A test that calls
        // start itself has to set the flag too.
        if (!started) {
            env.start();
            started = true;
        }
        env.put(name, text);
        // Each char is widened on its own, which is right for the ASCII names used here.
        std::u16string wide(name, name + std::char_traits<char>::length(name));
        return static_cast<SpriteDefinition*>(spriteDefinitionCache->getOrLoad(wide.c_str(), 0));
    }
    Gfx2dEnv env;
    bool started = false;
};

TEST_F(SprFiles, OnlyAPictureGivesTheDefaults) {
    // The script spells the path with a backslash while SetUp stored it with a slash, so the
    // lookup has to treat both alike.
    SpriteDefinition* def = load("a.spr", "bmp = \"art\\strip24.bmp\"\n");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->defAlpha, 32);
    EXPECT_EQ(def->defFlags, 0u);
    EXPECT_EQ(def->defRotate, 0);
    // 1024 stands for a zoom of 1.0.
    EXPECT_EQ(def->defZoom, 1024);
    EXPECT_EQ(def->defPhase, 0);
    EXPECT_EQ(def->stripes, 0);
    EXPECT_EQ(def->animationCount, 0);
    ASSERT_EQ(imageCache->count(), 1);
    // Colour correction is requested although the script has no bmpflags line.
    EXPECT_EQ(imageCache->entryAt(0)->key, LOAD_COLORCORRECT);
    EXPECT_EQ(imageCache->resourceAt(0), def->image);

    Sprite s;
    s.setDefinition(u"a.spr");
    EXPECT_EQ(s.definition, def);
    // With Stripes at 0 the whole picture is one frame.
    EXPECT_EQ(s.frameWidth, 8);
    EXPECT_EQ(s.frameHeight, 32);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.alpha, 32);
    EXPECT_EQ(s.zoom, 1024);

    Sprite narrow;
    narrow.setDefinitionNarrow("a.spr");
    EXPECT_EQ(narrow.definition, def);
    // One reference from load and one from each of the two sprites.
    EXPECT_EQ(spriteDefinitionCache->refCount(def), 3);
}

TEST_F(SprFiles, EveryKeyWithNumbersAndSymbols) {
    // The picture comes last here and first in other scripts, so flags and stripes have to take
    // effect in either order.
    SpriteDefinition* def = load("b.spr",
                                 "; every key\n"
                                 "DefAlpha = 20\n"
                                 "DefFlags = TRANS_COLOR | GRAB_CENTER | RZ_ZOOMED | ALPHA_PIXEL\n"
                                 "DefPhase = 2\n"
                                 "DefRotate = 0x5A0000\n"
                                 "DefZoom = 2048\n"
                                 "Stripes = 8\n"
                                 "bmpflags = GRAYSCALE | FLIPHORZ\n"
                                 "bmp = \"art/strip32.bmp\"\n");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->defAlpha, 20);
    EXPECT_EQ(def->defFlags, TRANS_COLOR | GRAB_CENTER | RZ_ZOOMED | ALPHA_PIXEL);
    EXPECT_EQ(def->defPhase, 2);
    EXPECT_EQ(def->defRotate, 0x5A0000);
    EXPECT_EQ(def->defZoom, 2048);
    // Stripes is the height of a frame in rows: 32 rows at 8 each give four frames, 0 to 3.
    EXPECT_EQ(def->stripes, 8);
    ASSERT_EQ(imageCache->count(), 1);
    EXPECT_EQ(imageCache->entryAt(0)->key, LOAD_GRAYSCALE | LOAD_FLIPHORZ | LOAD_COLORCORRECT);
    // Without this plane the ALPHA_PIXEL flag checked above would have been dropped.
    ASSERT_NE(def->image->alpha, nullptr);

    // A sprite shows the start frame with its offset into the picture.
    Sprite s;
    s.setDefinition(u"b.spr");
    EXPECT_EQ(s.frame, 2);
    // Frames lie one below the other, so frame 2 begins after 2 x 8 rows of 8 pixels, at pixel
    // 128.
    EXPECT_EQ(s.frameOffset, 2 * 8 * 8);
    EXPECT_EQ(s.frameHeight, 8);
    EXPECT_EQ(s.angle, 0x5A0000);
    EXPECT_EQ(s.alpha, 20);
}

TEST_F(SprFiles, SymbolNamesAndValues) {
    struct Row {
        const char* name;
        uint32_t value;
    };
    // Combined names are the sum of their parts: GRAB_CENTER is 0x4000000 | 0x8000000. Picture
    // flags share the table with drawing flags and reuse their bits, as GRAYSCALE and
    // FLIP_HORIZONTAL both give 0x10000, so the meaning depends on the key that uses the symbol.
    const Row rows[] = {
        {"ALPHA_NONE", 0},          {"ALPHA_LAYER", 1},         {"ALPHA_PIXEL", 2},
        {"ALPHA_SEMI", 4},          {"ALPHA_AUTO", 8},          {"TRANS_NONE", 0},
        {"TRANS_COLOR", 0x10},      {"RZ_NONE", 0},             {"RZ_ZOOMED", 0x100},
        {"RZ_ROTOZOOMED", 0x200},   {"RZ_HQZOOMED", 0x800},     {"BLT_NORMAL", 0},
        {"BLT_LIGHTEN", 0x1000},    {"BLT_DARKEN", 0x2000},     {"FLIP_NONE", 0},
        {"FLIP_HORIZONTAL", 0x10000}, {"FLIP_VERTICAL", 0x20000}, {"FLIP_BOTH", 0x30000},
        {"ROTATE_NONE", 0},         {"ROTATE_90", 0x100000},    {"ROTATE_180", 0x200000},
        {"ROTATE_270", 0x300000},   {"GRAB_TOP", 0},            {"GRAB_LEFT", 0},
        {"GRAB_BOTTOM", 0x1000000}, {"GRAB_RIGHT", 0x2000000},  {"GRAB_HCENTER", 0x4000000},
        {"GRAB_VCENTER", 0x8000000}, {"GRAB_TOPLEFT", 0},       {"GRAB_CENTER", 0xC000000},
        {"INVISIBLE", 0x80000000u}, {"COLORCORRECT", 0x200000}, {"GRAYSCALE", 0x10000},
        {"FLIPHORZ", 0x10},         {"FLIPVERT", 0x20},
    };
    int i = 0;
    for (const Row& r : rows) {
        const std::string name = "sym" + std::to_string(i++) + ".spr";
        // The 32-bit strip is needed for the ALPHA_PIXEL row, which would read 0 with a picture
        // that has no alpha.
        SpriteDefinition* def = load(name.c_str(), std::string("bmp = \"art/strip32.bmp\"\nDefFlags = ") + r.name + "\n");
        ASSERT_NE(def, nullptr) << r.name;
        EXPECT_EQ(def->defFlags, r.value) << r.name;
    }
    // After the loop i equals the number of rows above, and the engine's table ends with a null
    // name. A symbol added there needs a row here as well.
    EXPECT_EQ(spriteFlagSymbols[i].name, nullptr) << "the table holds more rows than the test knows";
}

TEST_F(SprFiles, AdditiveDrawingSkipsTheCorrectionAndSoTheCacheEntry) {
    SpriteDefinition* normal = load("n.spr", "bmp = \"art/strip24.bmp\"\n");
    SpriteDefinition* light = load("l.spr", "bmp = \"art/strip24.bmp\"\nDefFlags = BLT_LIGHTEN | TRANS_COLOR\n");
    SpriteDefinition* dark = load("d.spr", "bmp = \"art/strip24.bmp\"\nDefFlags = BLT_DARKEN\nbmpflags = 0x40000\n");
    ASSERT_NE(light, nullptr);
    EXPECT_NE(light->image, normal->image);
    // One file gives three pictures because the load flags are part of the cache identity. Entries
    // stand in load order: corrected, uncorrected, and uncorrected without red.
    ASSERT_EQ(imageCache->count(), 3);
    EXPECT_EQ(imageCache->entryAt(1)->key, 0u);
    EXPECT_EQ(imageCache->entryAt(2)->key, LOAD_NO_RED);
    EXPECT_EQ(dark->image->pixels[0] >> 11, 0);  // red removed
}

TEST_F(SprFiles, PixelAlphaNeedsAnAlphaPlane) {
    // Only the flag that cannot work is removed; TRANS_COLOR beside it survives.
    EXPECT_EQ(load("p24.spr", "bmp = \"art/strip24.bmp\"\nDefFlags = ALPHA_PIXEL | TRANS_COLOR\n")->defFlags,
              TRANS_COLOR);
    EXPECT_EQ(load("p32.spr", "bmp = \"art/strip32.bmp\"\nDefFlags = ALPHA_PIXEL\n")->defFlags, ALPHA_PIXEL);
}

TEST_F(SprFiles, AnimationsInFileOrderWithDefaults) {
    // The values after the name are hold, intro, loop and outro, by position. A missing hold
    // becomes 1, and a missing or empty letter string becomes null.
    SpriteDefinition* def = load("anim.spr",
                                 "bmp = \"art/strip24.bmp\"\n"
                                 "Stripes = 8\n"
                                 "Animation = \"run\", 3, \"\", \"ABCB\"\n"
                                 "Animation = \"Idle\"\n"
                                 "Animation = \"words\", 2, ABC, DCB, \"A\"\n"
                                 "Animation = \"full\", 0, \"A\", \"B\", \"CD\"\n");
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->animationCount, 4);
    const SpriteAnimation& run = def->animations[0];
    EXPECT_STREQ(run.name, "run");
    EXPECT_EQ(run.hold, 3);
    EXPECT_EQ(run.intro, nullptr);
    EXPECT_STREQ(run.loop, "ABCB");
    EXPECT_EQ(run.outro, nullptr);
    const SpriteAnimation& idle = def->animations[1];
    EXPECT_STREQ(idle.name, "Idle");
    EXPECT_EQ(idle.hold, 1);
    EXPECT_EQ(idle.intro, nullptr);
    EXPECT_EQ(idle.loop, nullptr);
    EXPECT_EQ(idle.outro, nullptr);
    // Unquoted letters are read as symbols and give no letters.
    const SpriteAnimation& words = def->animations[2];
    EXPECT_EQ(words.intro, nullptr);
    EXPECT_EQ(words.loop, nullptr);
    // The two unquoted values still use up their places, so the quoted one lands in the outro.
    EXPECT_STREQ(words.outro, "A");
    const SpriteAnimation& full = def->animations[3];
    EXPECT_STREQ(full.intro, "A");
    EXPECT_STREQ(full.loop, "B");
    EXPECT_STREQ(full.outro, "CD");
    // The search ignores case and returns the index in file order, or -1 when no name matches.
    EXPECT_EQ(def->findAnimation("IDLE"), 1);
    EXPECT_EQ(def->findAnimation("idle"), 1);
    EXPECT_EQ(def->findAnimation("none"), -1);
}

TEST_F(SprFiles, LoadedOnceAndShared) {
    SpriteDefinition* first = load("s.spr", "bmp = \"art/strip24.bmp\"\n");
    SpriteDefinition* second = static_cast<SpriteDefinition*>(spriteDefinitionCache->getOrLoad(u"s.spr", 0));
    EXPECT_EQ(first, second);
    EXPECT_EQ(spriteDefinitionCache->refCount(first), 2);
    // Two requests need two releases. The last one removes the definition, which in turn lets go
    // of its picture.
    spriteDefinitionCache->release(first);
    spriteDefinitionCache->release(first);
    EXPECT_EQ(spriteDefinitionCache->count(), 0);
    EXPECT_EQ(imageCache->count(), 0) << "the definition releases its picture";
}

TEST_F(SprFiles, PreloadKeepsANamedDefinition) {
    env.put("k.spr", "bmp = \"art/strip24.bmp\"\n");
    env.start();
    started = true;
    // Has to be set before the preload, which leaves no reference behind; the test above shows
    // that an unreferenced definition is otherwise dropped.
    spriteDefinitionCache->keepNamed = 1;
    preloadSpriteDefinition(u"k.spr");
    ASSERT_EQ(spriteDefinitionCache->count(), 1);
    EXPECT_EQ(spriteDefinitionCache->refCount(spriteDefinitionCache->resourceAt(0)), 0);
}

// A script text with the picture size, stripes and alpha it must end up with. A size of 1 x 1
// means that no picture could be loaded and a tiny one took its place.
struct BadSprCase {
    const char* what;
    const char* text;
    int32_t width, height, stripes;
    uint8_t alpha;
};

TEST_F(SprFiles, BadDefinitionsStayUsable) {
    // Stripes outside 0 to the picture's height fall back to 0, so 33 fails on a 32-row picture
    // while 32 passes. Alpha is first reduced to its low 8 bits and then limited to 32: 0x104
    // gives 4, 256 gives 0 and 200 gives 32.
    const BadSprCase cases[] = {
        {"no picture key", "DefAlpha = 5\nStripes = 4\n", 1, 1, 0, 5},
        {"empty picture name", "bmp = \"\"\n", 1, 1, 0, 32},
        {"not a picture", "bmp = \"art/text.bmp\"\nStripes = 2\n", 1, 1, 0, 32},
        {"stripes taller than the picture", "bmp = \"art/strip24.bmp\"\nStripes = 33\n", 8, 32, 0, 32},
        {"negative stripes", "bmp = \"art/strip24.bmp\"\nStripes = -8\n", 8, 32, 0, 32},
        {"stripes as tall as the picture", "bmp = \"art/strip24.bmp\"\nStripes = 32\n", 8, 32, 32, 32},
        {"alpha above 32", "bmp = \"art/strip24.bmp\"\nDefAlpha = 200\n", 8, 32, 0, 32},
        {"alpha by its low 8 bits", "bmp = \"art/strip24.bmp\"\nDefAlpha = 0x104\n", 8, 32, 0, 4},
        {"alpha 256 is 0", "bmp = \"art/strip24.bmp\"\nDefAlpha = 256\n", 8, 32, 0, 0},
    };
    int i = 0;
    for (const BadSprCase& c : cases) {
        const std::string name = "bad" + std::to_string(i++) + ".spr";
        SpriteDefinition* def = load(name.c_str(), c.text);
        ASSERT_NE(def, nullptr) << c.what;
        ASSERT_NE(def->image, nullptr) << c.what;
        EXPECT_EQ(def->image->width, c.width) << c.what;
        EXPECT_EQ(def->image->height, c.height) << c.what;
        EXPECT_EQ(def->stripes, c.stripes) << c.what;
        EXPECT_EQ(def->defAlpha, c.alpha) << c.what;
        // A sprite of it has a frame inside the picture, and every frame
        // request stays inside.
        const std::u16string wide(name.begin(), name.end());
        Sprite s;
        s.setDefinition(wide.c_str());
        EXPECT_LE(s.frameOffset + s.frameWidth * s.frameHeight, def->image->width * def->image->height) << c.what;
        // Each case leaves a single frame as large as the picture, so every request must end at
        // offset 0. Frame 3 of an 8 x 32 picture would otherwise begin at pixel 768 of 256.
        for (int f : {-1, 0, 1, 3, 100}) {
            s.setFrame(f);
            EXPECT_LE(s.frameOffset + s.frameWidth * s.frameHeight, def->image->width * def->image->height)
                << c.what << ", frame " << f;
        }
    }
}

TEST_F(SprFiles, LongLetterStringsAreCutToWhatTheCounterHolds) {
    const std::string letters(200, 'B');
    SpriteDefinition* def =
        load("long.spr", "bmp = \"art/strip24.bmp\"\nStripes = 8\nAnimation = \"long\", 0, \"\", \"" + letters + "A\"\n");
    ASSERT_EQ(def->animationCount, 1);
    // 127 of the 201 letters are kept, so the closing A is lost.
    EXPECT_EQ(std::string(def->animations[0].loop), std::string(127, 'B'));

    Sprite s;
    s.setDefinition(u"long.spr");
    s.playAnimation("long");
    for (int t = 0; t < 127 * 3; ++t) {
        s.tickAnimation();
        // Letter B is frame 1 and A would be frame 0, so a single tick on the cut-off A would fail
        // here.
        ASSERT_EQ(s.frame, 1) << "tick " << t;
        ASSERT_GE(s.letter, 0);
    }
}

}  // namespace

// Fonts: glyph scanning of a strip, and text rendered into pictures with
// wrapping, each alignment, recolouring, outlines and each background mode.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/gfx2d/font.h"
#include "tests/blit/blit_fixture.h"

namespace {

using namespace blittest;
using bmpwriter::Colour;

constexpr uint16_t INK = 0xFFFF;  // glyph pixels of the test strips

// A strip described column by column: '|' is a separator (all key), any
// other character a glyph column whose rows 1 to height - 1 are ink (row 0
// stays key, so the strip's top-left pixel is the key colour).
bmpwriter::Picture stripPicture(const std::string& columns, int32_t height, Colour key, bool withAlpha = false,
                                int32_t frames = 1, Colour ink = Colour{255, 255, 255, 255}) {
    bmpwriter::Picture p;
    p.width = static_cast<int32_t>(columns.size());
    p.height = height * frames;
    p.bitsPerPixel = withAlpha ? 32 : 24;
    key.a = 0;
    p.pixels.assign(static_cast<size_t>(p.width * p.height), key);
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t x = 0; x < p.width; ++x) {
            if (columns[static_cast<size_t>(x)] == '|') continue;
            for (int32_t y = 1; y < height; ++y) {
                Colour c = ink;
                if (f == 1) c = Colour{0, 0, 255, 255};
                c.a = static_cast<uint8_t>(y == 1 ? 120 : 255);  // alpha 15 on the top ink row
                p.pixels[static_cast<size_t>((f * height + y) * p.width + x)] = c;
            }
        }
    return p;
}

struct FontFiles {
    std::string columns = "AAAA|BBBBB||CCC|";
    std::string list = "ABC";
    int32_t height = 6;
    std::string mode = "MAGENTA";
    int32_t charDist = 1;
    std::string extra;  // more .fnt lines
    Colour key{255, 0, 255, 255};
    bool withAlpha = false;
    int32_t frames = 1;
};

void putFont(Gfx2dEnv& env, const std::string& name, const FontFiles& f) {
    env.putPicture("fonts/" + name + ".bmp", stripPicture(f.columns, f.height, f.key, f.withAlpha, f.frames));
    std::string spr = "bmp = \"fonts\\" + name + ".bmp\"\nDefFlags = TRANS_COLOR\n";
    if (f.frames > 1) spr += "Stripes = " + std::to_string(f.height) + "\n";
    env.put("fonts/" + name + ".spr", spr);
    env.put("fonts/" + name + ".txt", f.list);
    env.put("fonts/" + name + ".fnt", "Chars = \"fonts\\" + name + ".txt\"\nSprite = \"fonts\\" + name +
                                          ".spr\"\nMode = " + f.mode + "\nCharDist = " +
                                          std::to_string(f.charDist) + "\n" + f.extra);
}

uint16_t toRgb565ForTest(uint32_t rgb) {
    return static_cast<uint16_t>(((rgb >> 19) & 31) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
}

class FontTest : public ::testing::Test {
protected:
    // Writes the font and starts the engine's file system over the folder.
    Font& load(const FontFiles& files, int32_t* result = nullptr) {
        putFont(env, "test", files);
        env.start();
        const int32_t r = font.load(u"test");
        if (result) *result = r;
        return font;
    }
    // Renders and keeps the sprite; its picture is the result.
    const Image& render(const std::u16string& text, int32_t maxWidth = TEXT_NO_WRAP, int32_t recolour = 0,
                        uint32_t colour = 0, int32_t outline = 0, int32_t align = 0, int32_t lineGap = -1) {
        sprites.emplace_back(font.renderText(text.c_str(), maxWidth, recolour, colour, outline, align, lineGap, 0));
        return *sprites.back()->definition->image;
    }
    void TearDown() override {
        for (Sprite* s : sprites) delete s;
    }

    Gfx2dEnv env;
    Font font;
    std::vector<Sprite*> sprites;
};

// Columns of a picture row that are not the background.
std::string rowPattern(const Image& image, int32_t row, uint16_t background) {
    std::string s;
    for (int32_t x = 0; x < image.width; ++x) s += image.pixels[row * image.width + x] == background ? '.' : '#';
    return s;
}

TEST_F(FontTest, ScanningFindsGlyphsBetweenSeparatorRuns) {
    int32_t result = 0;
    load(FontFiles{}, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(font.glyphs[u'A'], (0u << 16) | 4u);
    EXPECT_EQ(font.glyphs[u'B'], (5u << 16) | 10u);
    EXPECT_EQ(font.glyphs[u'C'], (12u << 16) | 15u);
    EXPECT_EQ(font.glyphs[u'D'], 0u);
    EXPECT_EQ(font.keyColour, COLOUR_KEY);
    EXPECT_EQ(font.mode, FONT_MODE_MAGENTA);
    EXPECT_EQ(font.charDist, 1);
    EXPECT_EQ(font.strip->flags, TRANS_COLOR);
}

TEST(FontScan, SpaceTakesTheLaterOfEAndOneAndShortStripsFail) {
    struct Case {
        const char* what;
        std::string columns, list;
        int32_t result;
        uint32_t space;
    };
    const Case cases[] = {
        {"'e' before '1'", "ee|111|", "e1", 1, (3u << 16) | 6u},
        {"'1' before 'e'", "ee|111|", "1e", 1, (3u << 16) | 6u},
        {"more characters than glyphs", "AA|BB|", "ABC", 0, 0},
        {"strip one column wide", "A", "A", 0, 0},
        {"leading separators make no glyph", "||AA|", "A", 1, 0},
    };
    for (const Case& c : cases) {
        Gfx2dEnv env;
        FontFiles files;
        files.columns = c.columns;
        files.list = c.list;
        putFont(env, "scan", files);
        env.start();
        Font font;
        EXPECT_EQ(font.load(u"scan"), c.result) << c.what;
        EXPECT_EQ(font.glyphs[u' '], c.space) << c.what;
        if (std::string(c.what) == "more characters than glyphs") {
            EXPECT_EQ(font.glyphs[u'B'], (3u << 16) | 5u);
            EXPECT_EQ(font.glyphs[u'C'], 0u);
        }
        if (std::string(c.what) == "leading separators make no glyph") {
            EXPECT_EQ(font.glyphs[u'A'], (2u << 16) | 4u);
        }
    }
}

TEST_F(FontTest, TextIsLaidOutGlyphByGlyph) {
    load(FontFiles{});
    // A (4) + 1 + B (5) + 1 + 2.
    const Image& ab = render(u"AB");
    EXPECT_EQ(ab.width, 13);
    EXPECT_EQ(ab.height, 6);
    EXPECT_EQ(rowPattern(ab, 0, COLOUR_KEY), ".............");
    EXPECT_EQ(rowPattern(ab, 3, COLOUR_KEY), "####.#####...");
    EXPECT_EQ(sprites.back()->flags, TRANS_COLOR);
    EXPECT_EQ(sprites.back()->x, 0);
    // A character without glyph advances by the character distance only.
    const Image& gap = render(u"AzA");
    EXPECT_EQ(rowPattern(gap, 3, COLOUR_KEY), "####..####...");
    // Line gap -1 is 0; a line feed starts a line at the left.
    const Image& two = render(u"B\nA", TEXT_NO_WRAP, 0, 0, 0, 0, -1);
    const Image& same = render(u"B\nA", TEXT_NO_WRAP, 0, 0, 0, 0, 0);
    EXPECT_EQ(two.height, 12);
    EXPECT_EQ(std::vector<uint16_t>(two.pixels, two.pixels + two.width * two.height),
              std::vector<uint16_t>(same.pixels, same.pixels + same.width * same.height));
    EXPECT_EQ(rowPattern(two, 9, COLOUR_KEY), "####....");
    const Image& gapped = render(u"B\nA", TEXT_NO_WRAP, 0, 0, 0, 0, 3);
    EXPECT_EQ(gapped.height, 18);
    EXPECT_EQ(rowPattern(gapped, 12, COLOUR_KEY), "####....");
}

TEST_F(FontTest, WrapsAtSpacesIntoTheCallersTextWhenAsked) {
    FontFiles files;
    files.columns = "AAAA|BBBBB|ee|";
    files.list = "ABe";  // the space is as wide as 'e': 2
    load(files);
    // "A B" is 5 + 3 + 6 = 14 wide; at a wrap width of 10 it breaks at the space.
    std::u16string text = u"A B";
    Sprite* copied = font.renderText(text.c_str(), 10, 0, 0, 0, 0, -1, 0);
    EXPECT_EQ(text, u"A B");
    Sprite* inPlace = font.renderText(text.data(), 10, 0, 0, 0, 0, -1, 1);
    EXPECT_EQ(text, u"A\rB");
    for (Sprite* s : {copied, inPlace}) {
        const Image& image = *s->definition->image;
        EXPECT_EQ(image.height, 12);
        EXPECT_EQ(rowPattern(image, 3, COLOUR_KEY), "####....");
        EXPECT_EQ(rowPattern(image, 9, COLOUR_KEY), "#####...");
    }
    delete copied;
    delete inPlace;

    // A word wider than the wrap width breaks before the character that
    // reaches it, and that line is not justified.
    const Image& word = render(u"ABAB", 12, 0, 0, 0, TEXT_ALIGN_JUSTIFY);
    EXPECT_EQ(word.height, 12);
    EXPECT_EQ(rowPattern(word, 3, COLOUR_KEY).substr(0, 12), "####.#####..");
    EXPECT_EQ(rowPattern(word, 9, COLOUR_KEY).substr(0, 12), "####.#####..");
}

TEST_F(FontTest, JustifiedLinesSpreadTheirSpaces) {
    FontFiles files;
    files.columns = "AAAAAAAAAA|eee|";
    files.list = "Ae";
    files.charDist = 0;
    load(files);
    // "Aee Aee A A" is 61 wide with three spaces; justified to 100 each
    // space widens by 13. The explicit carriage return makes it justified;
    // the last line (ended by the text's end) is not.
    const Image& j = render(u"Aee Aee A A\rA A", 100, 0, 0, 0, TEXT_ALIGN_JUSTIFY);
    EXPECT_EQ(j.width, 103);
    const std::string row = rowPattern(j, 3, COLOUR_KEY);
    auto starts = [](const std::string& r) {
        std::vector<int32_t> s;
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i] == '#' && (i == 0 || r[i - 1] == '.')) s.push_back(static_cast<int32_t>(i));
        return s;
    };
    EXPECT_EQ(starts(row), (std::vector<int32_t>{0, 32, 64, 90}));
    EXPECT_EQ(starts(rowPattern(j, 9, COLOUR_KEY)), (std::vector<int32_t>{0, 13}));
    // Left alignment keeps the plain spacing.
    const Image& left = render(u"Aee Aee A A\rA A", 100);
    EXPECT_EQ(starts(rowPattern(left, 3, COLOUR_KEY)), (std::vector<int32_t>{0, 19, 38, 51}));
}

TEST_F(FontTest, CentredLinesShareTheWidestLinesWidth) {
    load(FontFiles{});
    // Lines "ABC" (4+1+5+1+3+1 = 15) and "A" (5): W = 15, the second line
    // starts at (15 - 5) / 2.
    const Image& c = render(u"ABC\nA", TEXT_NO_WRAP, 0, 0, 0, TEXT_ALIGN_CENTRE);
    EXPECT_EQ(c.width, 17);
    EXPECT_EQ(rowPattern(c, 3, COLOUR_KEY), "####.#####.###...");
    EXPECT_EQ(rowPattern(c, 9, COLOUR_KEY), ".....####........");
}

TEST_F(FontTest, RecolouringUsesTheCallersColourOrTheFontsOwn) {
    load(FontFiles{});
    const Image& own = render(u"A");
    EXPECT_EQ(own.pixels[3 * own.width], INK);
    const Image& green = render(u"A", TEXT_NO_WRAP, 1, 0x00FF00);
    EXPECT_EQ(green.pixels[3 * green.width], 0x07E0);
    const Image& truncated = render(u"A", TEXT_NO_WRAP, 1, 0x80FFFF);  // channels truncated to RGB565
    EXPECT_EQ(truncated.pixels[3 * truncated.width], (16 << 11) | (63 << 5) | 31);
    font.doColor = 1;
    font.color = 0x001F;
    const Image& forced = render(u"A", TEXT_NO_WRAP, 1, 0x00FF00);
    EXPECT_EQ(forced.pixels[3 * forced.width], 0x001F);
}

TEST_F(FontTest, OutlinesGrowTwoPixelsIntoTheKeyBackground) {
    load(FontFiles{});
    struct Case {
        int32_t outline;
        uint32_t colour;
        uint16_t edge;
    };
    const Case cases[] = {{TEXT_OUTLINE_BLACK, 0, 0x0000},
                          {TEXT_OUTLINE_WHITE, 0, 0xFFFF},
                          {TEXT_OUTLINE_CONTRAST, 0x000000, 0xE71C},
                          {TEXT_OUTLINE_CONTRAST, 0xFFFFFF, 0x18E3}};
    for (const Case& c : cases) {
        const Image& plain = render(u"A", TEXT_NO_WRAP, 1, c.colour);
        const Image& o = render(u"A", TEXT_NO_WRAP, 1, c.colour, c.outline);
        EXPECT_EQ(o.width, plain.width + 4 + 2);  // 4 more, and the line starts at 2
        EXPECT_EQ(o.height, plain.height + 4);
        // The glyph covers columns 2-5, rows 1-5; the outline reaches two
        // pixels around it, the rest stays key.
        for (int32_t y = 0; y < o.height; ++y)
            for (int32_t x = 0; x < o.width; ++x) {
                const bool glyph = x >= 2 && x <= 5 && y >= 1 && y <= 5;
                const bool ring = !glyph && x >= 0 && x <= 7 && y >= 0 && y <= 7;
                const uint16_t p = o.pixels[y * o.width + x];
                const uint16_t expected = glyph ? toRgb565ForTest(c.colour) : ring ? c.edge : COLOUR_KEY;
                ASSERT_EQ(p, expected) << "outline " << c.outline << " at " << x << "," << y;
            }
    }
    EXPECT_EQ(contrastingOutline(0x000000), 0xE71C);
    EXPECT_EQ(contrastingOutline(0xFFFFFF), 0x18E3);
    // Lightness 128 takes the dark eighth; lightness 32 adds seven eighths of white.
    EXPECT_EQ(contrastingOutline(0x808080), 0x1082);
    EXPECT_EQ(contrastingOutline(0x202020), 0x0020 | 0xE71C);
}

TEST(FontModes, EachModeFillsTheBackgroundItsWay) {
    struct Case {
        const char* mode;
        bool stripAlpha;
        uint16_t background;
        bool alphaPlane;
    };
    // The strip's key colour is blue here, so every background differs.
    const Case cases[] = {{"NORMAL", false, 0x001F, false},
                          {"LIGHTS", false, 0x0000, false},
                          {"MAGENTA", false, COLOUR_KEY, false},
                          {"ALPHA", true, 0x001F, true},
                          {"ALPHA", false, 0x001F, true},
                          {"7", false, 0x001F, false}};
    for (const Case& c : cases) {
        Gfx2dEnv env;
        FontFiles files;
        files.mode = c.mode;
        files.key = Colour{0, 0, 255, 255};
        files.withAlpha = c.stripAlpha;
        putFont(env, "modes", files);
        env.start();
        Font font;
        ASSERT_EQ(font.load(u"modes"), 1) << c.mode;
        Sprite* sprite = font.renderText(u"AB", TEXT_NO_WRAP, 0, 0, 0, 0, -1, 0);
        const Image& image = *sprite->definition->image;
        const std::string what = std::string(c.mode) + (c.stripAlpha ? " with alpha" : "");
        EXPECT_EQ(image.pixels[0], c.background) << what;
        EXPECT_EQ(image.pixels[3 * image.width + 1], INK) << what;
        ASSERT_EQ(image.alpha != nullptr, c.alphaPlane) << what;
        if (c.alphaPlane) {
            // The glyph box takes the strip's alpha (15 on its top ink row,
            // 32 below, 0 on key pixels); without an alpha plane in the strip
            // ink counts opaque. Outside the glyphs the plane stays 0.
            EXPECT_EQ(image.alpha[1 * image.width + 1], c.stripAlpha ? 15 : 32) << what;
            EXPECT_EQ(image.alpha[3 * image.width + 1], 32) << what;
            EXPECT_EQ(image.alpha[0], 0) << what;
            EXPECT_EQ(image.alpha[3 * image.width + 4], 0) << what;  // the gap after 'A'
            EXPECT_EQ(image.alpha[3 * image.width + 12], 0) << what;
        }
        delete sprite;
    }
}

TEST(FontFrames, RenderingUsesTheStripsCurrentFrame) {
    Gfx2dEnv env;
    FontFiles files;
    files.frames = 2;
    files.withAlpha = true;
    files.mode = "ALPHA";
    putFont(env, "frames", files);
    env.start();
    Font font;
    ASSERT_EQ(font.load(u"frames"), 1);
    ASSERT_EQ(font.strip->definition->frameCount(), 2);
    font.strip->setFrame(1);
    Sprite* dim = font.renderText(u"A", TEXT_NO_WRAP, 0, 0, 0, 0, -1, 0);
    EXPECT_EQ(dim->definition->image->pixels[3 * dim->definition->image->width], 0x001F);
    EXPECT_EQ(dim->definition->image->alpha[1 * dim->definition->image->width], 15);
    delete dim;
}

TEST(FontLimits, LongListsManyLinesAndNegativeSpacingStayInsideTheirBuffers) {
    Gfx2dEnv env;
    FontFiles files;
    files.list = "ABC" + std::string(2000, 'x');
    files.charDist = -3;
    putFont(env, "limits", files);
    env.start();
    Font font;
    // The list is cut to 1023 characters; the strip has three glyphs.
    EXPECT_EQ(font.load(u"limits"), 0);
    EXPECT_EQ(font.glyphs[u'C'], (12u << 16) | 15u);

    // A negative character distance makes glyphs overlap and the last one
    // reach past the measured width: it is cut at the picture's edge.
    Sprite* tight = font.renderText(u"BB", TEXT_NO_WRAP, 0, 0, 0, 0, -1, 0);
    EXPECT_EQ(tight->definition->image->width, 2 + 2 + 2);
    delete tight;
    // A line gap below -1 overlaps lines; the last one is cut at the bottom.
    Sprite* overlapped = font.renderText(u"A\nA\nA", TEXT_NO_WRAP, 0, 0, 0, 0, -4, 0);
    EXPECT_EQ(overlapped->definition->image->height, 3 * 2);
    delete overlapped;
    Sprite* upside = font.renderText(u"A\nA", TEXT_NO_WRAP, 0, 0, 0, 0, -20, 0);
    EXPECT_GE(upside->definition->image->height, 1);
    delete upside;

    // 300 lines: the text stops after the 256th.
    std::u16string many;
    for (int32_t i = 0; i < 300; ++i) many += u"A\n";
    Sprite* tall = font.renderText(many.c_str(), TEXT_NO_WRAP, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(tall->definition->image->height, TEXT_MAX_LINES * 6);
    delete tall;
    // Wrapping word by word into more than 256 lines stops there too.
    std::u16string words;
    for (int32_t i = 0; i < 300; ++i) words += u"AB ";
    Sprite* wrapped = font.renderText(words.c_str(), 3, 0, 0, 0, TEXT_ALIGN_JUSTIFY, 0, 0);
    EXPECT_EQ(wrapped->definition->image->height, TEXT_MAX_LINES * 6);
    delete wrapped;
}

TEST(FontMissing, AMissingFontFileOrCharacterListIsFatal) {
    for (const char* what : {"no font file", "no list", "no Chars value"}) {
        EXPECT_EXIT(
            {
                Gfx2dEnv env;
                FontFiles files;
                if (std::string(what) != "no font file") putFont(env, "gone", files);
                if (std::string(what) == "no Chars value") env.put("fonts/gone.fnt", "Sprite = \"fonts\\gone.spr\"\n");
                if (std::string(what) == "no list") std::remove((env.folder.path() + "/fonts/gone.txt").c_str());
                env.start();
                Font font;
                font.load(u"gone");
                std::exit(3);
            },
            ::testing::ExitedWithCode(0), "")
            << what;
    }
}

}  // namespace

// gen_fonts OUTDIR: the game's bitmap fonts. Each font is a strip of glyphs
// side by side, one column of the key colour between two glyphs, rasterised
// here from a free outline font; beside it its character list, the strip's
// .spr definition and the .fnt file the engine loads by the font's name.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/bmp_writer.h"

namespace {

using bmpwriter::Colour;
using bmpwriter::Picture;

// Every character the game's texts need. Digits come before the letters, so
// the space takes the width of 'e' (the later of 'e' and '1').
const char CHARACTERS[] =
    "0123456789"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "$_.:/()!-,'&<>?+%;=*#@[]";
// The same with the digits after the letters: the space takes the width of
// '1', for a font whose lines must fit the screen's width.
const char CHARACTERS_NARROW_SPACE[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "0123456789"
    "$_.:/()!-,'&<>?+%;=*#@[]";
// What every list must hold.
const char REQUIRED[] = "$_.:/()!-,'&<";

struct Style {
    const char* name;      // the font name the game loads
    const char* face;      // outline font file
    double pixels;         // em size in pixels
    int frames;            // 2: frame 0 for the focused item, 1 for the others
    const char* mode;      // background of rendered text
    bool smooth;           // antialiased with an alpha plane
    Colour top, bottom;    // frame 0's colour at the top and bottom row
    Colour dimTop, dimBottom;  // frame 1
    // Rows only as tall as the list's glyphs reach, not the face's line
    // height: two lines of the race's career header must fit above the
    // first row of its table.
    bool tight = false;
    // A space as narrow as '1': the menu's descriptions are single lines of
    // up to 39 characters centred on the 240-pixel screen.
    bool narrowSpace = false;
};

const Style STYLES[] = {
    // The race's message font and its table font: names, headers and
    // messages stand in places sized for narrow handheld fonts, hence the
    // condensed faces.
    {"arialbk12pt", "DejaVuSansCondensed-Bold.ttf", 11, 1, "MAGENTA", false, {255, 255, 255}, {200, 214, 240}, {}, {}, true},
    {"arialbki11pt", "DejaVuSans-BoldOblique.ttf", 13, 1, "NORMAL", false, {255, 255, 255}, {190, 205, 235}, {}, {}},
    {"arialbki9pt", "DejaVuSansCondensed-BoldOblique.ttf", 11, 1, "MAGENTA", false, {255, 255, 255}, {205, 215, 235}, {}, {}},
    // The menu's small font: descriptions, slot money and dates, help pages.
    {"arialbki9pt_a", "DejaVuSansCondensed-Oblique.ttf", 9, 1, "ALPHA", true, {255, 255, 255}, {215, 225, 245}, {}, {}, true, true},
    {"font1", "DejaVuSans-Bold.ttf", 12, 2, "MAGENTA", false, {255, 250, 200}, {255, 200, 80}, {170, 190, 230}, {120, 140, 190}},
    {"11pt_tahoma", "DejaVuSans.ttf", 13, 1, "NORMAL", false, {255, 255, 255}, {220, 220, 220}, {}, {}},
};

const Colour KEY{0xFF, 0x00, 0xFF, 0};  // decodes to the colour key

std::string outDir;
int failures = 0;

void writeText(const std::string& rel, const std::string& text) {
    if (!bmpwriter::writeFile(outDir + "/" + rel, std::vector<uint8_t>(text.begin(), text.end()))) {
        std::fprintf(stderr, "gen_fonts: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

// One glyph's coverage, 0 to 255, in frame rows.
struct Glyph {
    char c;
    int width;
    std::vector<uint8_t> cover;  // width x frame height
};

Colour mix(Colour a, Colour b, int row, int rows) {
    auto lerp = [&](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(x + (static_cast<int>(y) - x) * row / (rows > 1 ? rows - 1 : 1));
    };
    return Colour{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), 255};
}

bool makeFont(FT_Library library, const Style& s) {
    const std::string path = std::string(QUILLON_FONT_DIR) + "/" + s.face;
    FT_Face face;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "gen_fonts: cannot open %s\n", path.c_str());
        return false;
    }
    // At 72 dots an inch a point is a pixel, so the size may fall between
    // two whole pixels.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(s.pixels * 64.0 + 0.5), 72, 72);
    const char* characters = s.narrowSpace ? CHARACTERS_NARROW_SPACE : CHARACTERS;
    const FT_Int32 flags = s.smooth ? (FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) : (FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
    int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
    if (s.tight) {
        ascender = descender = 0;
        for (const char* p = characters; *p; ++p) {
            if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(*p)), flags) != 0) continue;
            const int top = face->glyph->bitmap_top, rows = static_cast<int>(face->glyph->bitmap.rows);
            ascender = std::max(ascender, top);
            descender = std::max(descender, rows - top);
        }
    }
    // One blank row on top keeps the strip's top-left pixel the key colour.
    const int height = 1 + ascender + descender;
    const int baseline = 1 + ascender;

    std::vector<Glyph> glyphs;
    std::string list;
    for (const char* p = characters; *p; ++p) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(*p)), flags) != 0) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        Glyph g{*p, static_cast<int>(bm.width), {}};
        g.cover.assign(static_cast<size_t>(g.width * height), 0);
        for (unsigned row = 0; row < bm.rows; ++row) {
            const int y = baseline - face->glyph->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= height) continue;
            const unsigned char* line = bm.buffer + static_cast<int>(row) * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                const uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                      ? ((line[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                                      : line[x];
                g.cover[static_cast<size_t>(y * g.width + x)] = v;
            }
        }
        // An empty column inside a glyph would read as a separator, so the
        // glyph closes up over it (its strokes move one pixel nearer).
        std::vector<int> kept;
        for (int x = 0; x < g.width; ++x) {
            bool empty = true;
            for (int y = 0; y < height; ++y) empty = empty && g.cover[static_cast<size_t>(y * g.width + x)] == 0;
            if (!empty) kept.push_back(x);
        }
        if (kept.empty()) continue;
        std::vector<uint8_t> closed(kept.size() * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (size_t i = 0; i < kept.size(); ++i)
                closed[y * kept.size() + i] = g.cover[static_cast<size_t>(y * g.width + kept[i])];
        g.width = static_cast<int>(kept.size());
        g.cover = closed;
        // Money and slot dates join their parts with '_' ("$_3.000",
        // "2031_/_1"): in the narrow font it is a short stroke, so a slot's
        // lines fit beside the longest name the keyboard allows.
        if (s.narrowSpace && *p == '_' && g.width > 3) {
            std::vector<uint8_t> shorter(static_cast<size_t>(3 * height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < 3; ++x) shorter[static_cast<size_t>(y * 3 + x)] = g.cover[static_cast<size_t>(y * g.width + x)];
            g.width = 3;
            g.cover = shorter;
        }
        glyphs.push_back(g);
        list += *p;
    }
    FT_Done_Face(face);
    for (const char* r = REQUIRED; *r; ++r)
        if (list.find(*r) == std::string::npos) {
            std::fprintf(stderr, "gen_fonts: %s has no glyph for '%c'\n", s.name, *r);
            return false;
        }

    int width = 0;
    for (const Glyph& g : glyphs) width += g.width + 1;
    Picture pic;
    pic.width = width;
    pic.height = height * s.frames;
    pic.bitsPerPixel = s.smooth ? 32 : 24;
    pic.pixels.assign(static_cast<size_t>(pic.width * pic.height), KEY);
    for (int frame = 0; frame < s.frames; ++frame) {
        const Colour top = frame == 0 ? s.top : s.dimTop, bottom = frame == 0 ? s.bottom : s.dimBottom;
        int x0 = 0;
        for (const Glyph& g : glyphs) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    const uint8_t v = g.cover[static_cast<size_t>(y * g.width + x)];
                    if (v == 0) continue;
                    Colour c = mix(top, bottom, y, height);
                    c.a = v;
                    pic.pixels[static_cast<size_t>((frame * height + y) * pic.width + x0 + x)] = c;
                }
            x0 += g.width + 1;
        }
    }

    const std::string base = std::string("fonts/") + s.name;
    const std::string winBase = std::string("fonts\\") + s.name;
    if (!bmpwriter::save(outDir + "/" + base + ".bmp", pic)) {
        std::fprintf(stderr, "gen_fonts: cannot write %s.bmp\n", base.c_str());
        return false;
    }
    writeText(base + ".txt", list);
    std::string spr = "; Glyph strip of the font " + std::string(s.name) + "\nbmp = \"" + winBase + ".bmp\"\n";
    spr += std::string("DefFlags = ") + (s.smooth ? "TRANS_COLOR | ALPHA_PIXEL" : "TRANS_COLOR") + "\n";
    if (s.frames > 1) spr += "Stripes = " + std::to_string(height) + "\n";
    writeText(base + ".spr", spr);
    writeText(base + ".fnt", "; " + std::to_string(static_cast<int>(s.pixels)) + " pixel font\nChars = \"" + winBase +
                                 ".txt\"\nSprite = \"" + winBase + ".spr\"\nMode = " + s.mode +
                                 "\nDoColor = 0\nColor = 0\nCharDist = 1\n");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_fonts OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "gen_fonts: FreeType does not start\n");
        return 1;
    }
    for (const Style& s : STYLES)
        if (!makeFont(library, s)) ++failures;
    FT_Done_FreeType(library);
    return failures == 0 ? 0 : 1;
}

// Bitmap fonts: a sprite strip holding the glyphs side by side, separated by
// columns of the strip's key colour, and a character list naming the glyphs
// in strip order. Text reaches the screen only as a picture rendered once
// by Font::renderText and shown as an ordinary sprite.
//
// A .fnt file (script-document text, top-level keys):
//   Chars    = "fonts\name.txt"   the character list: its bytes, in strip order
//   Sprite   = "fonts\name.spr"   the strip's sprite definition
//   Mode     = MAGENTA            background of rendered text (FONT_MODE_*)
//   DoColor  = 0                  not 0: every text is drawn in Color
//   Color    = 0xFFFF             RGB565
//   CharDist = 1                  extra pixels after each glyph, may be negative
#pragma once

#include <cstdint>

class Sprite;

// Background of rendered text: the strip's key colour, black, COLOUR_KEY,
// or the key colour with an alpha plane taken from the strip's.
constexpr int32_t FONT_MODE_NORMAL = 1;
constexpr int32_t FONT_MODE_LIGHTS = 2;
constexpr int32_t FONT_MODE_MAGENTA = 3;
constexpr int32_t FONT_MODE_ALPHA = 4;

// renderText's outline and alignment choices.
constexpr int32_t TEXT_OUTLINE_NONE = 0;
constexpr int32_t TEXT_OUTLINE_BLACK = 1;
constexpr int32_t TEXT_OUTLINE_WHITE = 2;
constexpr int32_t TEXT_OUTLINE_CONTRAST = 3;
constexpr int32_t TEXT_ALIGN_LEFT = 0;
constexpr int32_t TEXT_ALIGN_CENTRE = 1;
constexpr int32_t TEXT_ALIGN_JUSTIFY = 2;
// The wrap width callers pass when they want no wrapping.
constexpr int32_t TEXT_NO_WRAP = 1000;

// Longest character list read from a file; the rest is ignored.
constexpr int32_t FONT_MAX_CHARS = 1023;
// Lines one rendered text may have; text past the last one is not shown.
constexpr int32_t TEXT_MAX_LINES = 256;

class Font {
public:
    Font();
    // Deletes the strip sprite.
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads "fonts\<name>.fnt", its character list and strip. A missing
    // font file, "Chars" value or list file is a fatal file error. 1 when
    // every character of the list got a glyph, else 0.
    int32_t load(const char16_t* name);

    // Makes the strip sprite of the named definition and finds the glyphs
    // of the zero-terminated list in it; 1 when the list was used up.
    int32_t scanGlyphs(const char16_t* stripName, const char16_t* list);

    // Lays the zero-terminated text out into a new picture and returns a new
    // sprite at (0, 0) showing it, with the strip's flags.
    //   maxWidth   wrap width in pixels (TEXT_NO_WRAP for none)
    //   recolour   1: every glyph pixel in colour (0xRRGGBB) instead of its own
    //   outline    TEXT_OUTLINE_*: two pixels around the glyphs, grown into
    //              COLOUR_KEY background
    //   align      TEXT_ALIGN_*
    //   lineGap    pixels between lines; -1 counts as 0
    //   inPlace    1: the line breaks made by wrapping (a space becomes a
    //              carriage return, 13) are written into the caller's text,
    //              which must then be writable; 0: the text is copied first
    // Line feeds (10) and carriage returns (13) break lines; wrapped lines
    // and lines ended by a carriage return are justified, others not.
    Sprite* renderText(const char16_t* text, int32_t maxWidth, int32_t recolour, uint32_t colour, int32_t outline,
                       int32_t align, int32_t lineGap, int32_t inPlace);

    // Columns a character's glyph covers (0 when it has none).
    int32_t glyphWidth(char16_t c) const;
    // Pixels the pen advances after a character.
    int32_t advance(char16_t c) const;

    // Per character code (low byte): (first column << 16) | end column of
    // its glyph in the strip, end exclusive; 0 = no glyph.
    uint32_t glyphs[256];
    uint16_t keyColour = 0;  // the strip's top-left pixel: background
    int32_t mode = 0;
    int32_t doColor = 0;
    int32_t color = 0;       // RGB565
    Sprite* strip = nullptr;
    int32_t charDist = 0;
};

// The outline colour that contrasts with an 0xRRGGBB colour: an eighth of
// it on light colours, that plus seven eighths of white on dark ones.
uint16_t contrastingOutline(uint32_t colour);

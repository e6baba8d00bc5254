/*
 * Loads bitmap fonts and renders text with them into new sprites. Loading reads a script that
 * names a strip picture and a character list, then scans the strip for key-coloured columns to
 * find where each glyph starts and ends. Rendering works in two stages that share one Layout:
 * measuring breaks the text into lines, and drawing walks the same characters again and copies
 * glyph columns from the strip. Both stages step by the same advance, so they must stay in
 * agreement about line breaks and widths. A font has to be loaded before its text shows any
 * glyphs.
 */
#include "engine/gfx2d/font.h"

#include <cstring>

#include "engine/foundation/fatal_error.h"
#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/script_document.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"

namespace {

// A null string counts as empty.
int32_t wideLength(const char16_t* s) {
    int32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

uint16_t toRgb565(uint32_t rgb) {
    return static_cast<uint16_t>((((rgb >> 16) & 0xFF) >> 3) << 11 | (((rgb >> 8) & 0xFF) >> 2) << 5 |
                                 ((rgb & 0xFF) >> 3));
}

// The low bits of each channel stay zero, so white 0xFFFF comes back as 0xF8FCF8.
uint32_t toRgb888(uint16_t p) {
    return (static_cast<uint32_t>(p >> 11) << 19) | (static_cast<uint32_t>((p >> 5) & 63) << 10) |
           (static_cast<uint32_t>(p & 31) << 3);
}

constexpr char16_t LINE_FEED = 10;
constexpr char16_t CARRIAGE_RETURN = 13;

// One laid-out line: its width, the spaces that justification widens, and
// for a line that a word too long for the wrap width starts, the index of
// that word's character where the line begins (else -1).
struct TextLine {
    // Includes the left margin that an outline adds, but not the space at which the line was
    // wrapped.
    int32_t width;
    int32_t spaces;
    int32_t breakAt;
};

// Filled by the measuring loop in renderText and read by its drawing loop.
struct Layout {
    TextLine lines[TEXT_MAX_LINES];
    int32_t count = 0;
    int32_t totalHeight = 0;
    int32_t maxLineWidth = 0;
    int32_t end = 0;  // characters shown: all of them unless lines ran out
};

}  // namespace

// Picks a dark edge for light text and a light edge for dark text, with a faint tint of the colour
// in both. Lightness weighs red, green and blue 5:10:4, and 52 or more counts as light: pure red
// gives 1275 / 19 = 67 and so the dark edge 0x1800. The mask 0xE71C sets the top three bits of
// each channel, which the tint leaves free; black text gets exactly 0xE71C.
uint16_t contrastingOutline(uint32_t colour) {
    const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    const uint32_t lightness = (5 * r + 10 * g + 4 * b) / 19;
    const uint16_t dark = static_cast<uint16_t>((r >> 6) << 11 | (g >> 5) << 5 | (b >> 6));
    return lightness * 100 >= 5120 ? dark : static_cast<uint16_t>(dark | 0xE71C);
}

Font::Font() { std::memset(glyphs, 0, sizeof glyphs); }

Font::~Font() { delete strip; }

// An entry holds the first column in its high half and the column after the last in its low half:
// 5 and 12 make a width of 7. A character without a glyph has entry 0 and width 0. Characters are
// looked up by their low byte alone.
int32_t Font::glyphWidth(char16_t c) const {
    const uint32_t g = glyphs[c & 0xFF];
    return static_cast<int32_t>(g & 0xFFFF) - static_cast<int32_t>(g >> 16);
}

// Never negative, so a negative charDist can overlap glyphs but cannot move the pen back.
int32_t Font::advance(char16_t c) const {
    const int32_t a = glyphWidth(c) + charDist;
    return a > 0 ? a : 0;
}

int32_t Font::load(const char16_t* name) {
    const int32_t nameLength = wideLength(name);
    static const char16_t PREFIX[] = u"fonts\\";
    static const char16_t SUFFIX[] = u".fnt";
    // Prefix, suffix and terminator need 6 + 4 + 1 = 11 units beyond the name; two bytes per unit.
    char16_t* path = static_cast<char16_t*>(heapAlloc((nameLength + 12) * 2));
    int32_t n = 0;
    for (const char16_t* p = PREFIX; *p; ++p) path[n++] = *p;
    for (int32_t i = 0; i < nameLength; ++i) path[n++] = name[i];
    for (const char16_t* p = SUFFIX; *p; ++p) path[n++] = *p;
    path[n] = 0;

    ScriptDocument document;
    document.addSymbol("NORMAL", FONT_MODE_NORMAL);
    document.addSymbol("LIGHTS", FONT_MODE_LIGHTS);
    document.addSymbol("MAGENTA", FONT_MODE_MAGENTA);
    document.addSymbol("ALPHA", FONT_MODE_ALPHA);
    document.loadFile(path);

    const char16_t* charsName = document.getWideString(nullptr, "Chars");
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // A missing, empty or unreadable character list is a fatal error, reported with the path of
    // the font script.
    if (!charsName || !charsName[0] || !fileSystem || fileSystem->readAll(charsName, &bytes, &size) != 0)
        fatalFileError(path);

    // The list ends at the file's end or a zero byte, and holds at most
    // FONT_MAX_CHARS characters; a longer file is cut there.
    char16_t list[FONT_MAX_CHARS + 1];
    int32_t count = 0;
    while (count < FONT_MAX_CHARS && static_cast<uint32_t>(count) < size && bytes[count] != 0) {
        // Each byte becomes one character, with no decoding of multi-byte text.
        list[count] = bytes[count];
        ++count;
    }
    list[count] = 0;
    heapFree(bytes);

    mode = document.getInt(0, "Mode");
    doColor = document.getInt(0, "DoColor");
    color = document.getInt(0, "Color");
    charDist = document.getInt(0, "CharDist");
    // The list gives the order in which glyphs stand in the strip, so the scan pairs the n-th
    // glyph with the n-th character.
    const int32_t result = scanGlyphs(document.getWideString(u"", "Sprite"), list);
    heapFree(path);
    return result;
}

// Walks the strip's first frame from left to right; a column made up of the key colour alone
// separates glyphs. Gives 1 once each listed character has its glyph, 0 if the strip is unusable
// or runs out first. A glyph that touches the right edge has no separator after it and is not
// recorded.
int32_t Font::scanGlyphs(const char16_t* stripName, const char16_t* list) {
    delete strip;
    strip = new Sprite;
    strip->setDefinition(stripName);
    std::memset(glyphs, 0, sizeof glyphs);
    const Image* image = strip->definition ? strip->definition->image : nullptr;
    if (!image || !image->pixels) return 0;
    // The top left pixel of the picture defines the key colour.
    keyColour = image->pixels[0];
    const int32_t width = strip->frameWidth;
    if (width <= 1) return 0;
    // Only rows the picture really holds are tested.
    int32_t height = strip->frameHeight;
    // frameOffset counts pixels, so dividing by the picture width gives the rows before the frame:
    // offset 640 in a picture 32 wide and 64 high leaves 44 rows.
    const int32_t rowsLeft = image->height - strip->frameOffset / image->width;
    if (height > rowsLeft) height = rowsLeft;
    const uint16_t* frame = image->pixels + strip->frameOffset;

    const int32_t length = wideLength(list);
    int32_t next = 0;  // index in the list
    int32_t start = 0;
    bool seen = false;
    bool previousSeparator = false;
    for (int32_t x = 1; x < width; ++x) {
        bool separator = true;
        for (int32_t r = 0; r < height && separator; ++r) separator = frame[r * width + x] == keyColour;
        if (!separator) {
            seen = true;
            previousSeparator = false;
            continue;
        }
        // Only the first separator after a glyph closes it; further ones just move start along.
        // With ink in columns 3 to 7 and column 8 clear, the entry is start 3, end 8. Separators
        // before the first ink close nothing, because seen is still false.
        if (!previousSeparator && seen && next < length) {
            const char16_t c = list[next++];
            const uint32_t entry = (static_cast<uint32_t>(start) << 16) | static_cast<uint32_t>(x);
            glyphs[c & 0xFF] = entry;
            // The space advances by the width of 'e' or '1', whichever comes later.
            if (c == u'e' || c == u'1') glyphs[u' '] = entry;
        }
        start = x + 1;
        previousSeparator = true;
        if (next >= length) return 1;
    }
    return 0;
}

Sprite* Font::renderText(const char16_t* text, int32_t maxWidth, int32_t recolour, uint32_t colour, int32_t outline,
                         int32_t align, int32_t lineGap, int32_t inPlace) {
    const int32_t length = wideLength(text);
    char16_t* buffer;
    if (inPlace) {
        // Wrapping writes carriage returns into the buffer, so with inPlace the caller's text must
        // be writable and comes back changed.
        buffer = const_cast<char16_t*>(text);
    } else {
        buffer = static_cast<char16_t*>(heapAlloc((length + 1) * 2));
        for (int32_t i = 0; i <= length; ++i) buffer[i] = text ? text[i] : 0;
    }

    uint16_t ink = toRgb565(colour);
    bool recolouring = recolour != 0;
    // A font with its own colour recolours even if the caller did not ask for it. Its colour is
    // already RGB565 and needs no conversion.
    if (doColor) {
        recolouring = true;
        ink = static_cast<uint16_t>(color);
    }
    // The contrasting outline follows the colour the glyphs are drawn in.
    const uint16_t contrast =
        contrastingOutline(recolour || !doColor ? colour : toRgb888(static_cast<uint16_t>(color)));

    const int32_t frameHeight = strip ? strip->frameHeight : 0;
    // Any outline value other than 0 indents each line by two pixels and enlarges the picture
    // below.
    const int32_t lineStart = outline ? 2 : 0;
    // A gap of -1 means none; other negative gaps move the lines closer together.
    const int32_t lineHeight = frameHeight + (lineGap == -1 ? 0 : lineGap);

    // Measuring. Wrapping at a space turns it into a carriage return and
    // measures again from the start.
    Layout* layout = new Layout;
    Layout& L = *layout;
    bool again = true;
    // Ends because each repeated pass has turned one more space into a carriage return. With
    // maxWidth 50 and 10 per character, "aaa bbb" reaches 50 at the first b, so its space becomes
    // a return; the second pass finds two lines of 30.
    while (again) {
        again = false;
        L.count = 0;
        L.totalHeight = lineHeight;
        L.maxLineWidth = 0;
        L.end = length;
        int32_t width = lineStart, spaces = 0, lastSpace = -1, breakAt = -1;
        bool linesFull = false;
        // Ends the current line; false when no further line may start.
        auto endLine = [&](int32_t w, int32_t s, int32_t k) {
            L.lines[L.count++] = TextLine{w, s, breakAt};
            if (L.count < TEXT_MAX_LINES) return true;
            L.end = k;
            linesFull = true;
            return false;
        };
        for (int32_t k = 0; k < length; ++k) {
            const char16_t c = buffer[k];
            if (c == LINE_FEED || c == CARRIAGE_RETURN) {
                // A line feed stores no spaces, which keeps the last line of a paragraph from
                // being stretched; a carriage return, as wrapping leaves it, keeps the count for
                // justification.
                if (!endLine(width, c == LINE_FEED ? 0 : spaces, k)) break;
                width = lineStart;
                spaces = 0;
                lastSpace = -1;
                breakAt = -1;
                L.totalHeight += lineHeight;
                continue;
            }
            if (c == u' ') {
                ++spaces;
                lastSpace = k;
            }
            const int32_t adv = advance(c);
            width += adv;
            // A line must stay narrower than maxWidth; reaching it exactly already wraps.
            if (width >= maxWidth) {
                if (lastSpace >= 0) {
                    buffer[lastSpace] = CARRIAGE_RETURN;
                    again = true;
                    break;
                }
                // No space to wrap at, so the word itself is split: the line closes without this
                // character, which opens the next one. The buffer is not changed, so breakAt alone
                // tells the drawing loop about the break.
                if (!endLine(width - adv, spaces, k)) break;
                width = lineStart + adv;
                spaces = 0;
                breakAt = k;
                L.totalHeight += lineHeight;
            }
            if (width > L.maxLineWidth) L.maxLineWidth = width;
        }
        // The text's end closes the last line, even for empty text, with no spaces so that it is
        // not justified.
        if (!again && !linesFull) endLine(width, 0, length);
    }

    // The picture.
    int32_t W = L.maxLineWidth;
    int32_t totalHeight = L.totalHeight;
    // Justified lines reach out to maxWidth, so the picture must be that wide even if the longest
    // measured line is shorter.
    if (align == TEXT_ALIGN_JUSTIFY) W = (W > maxWidth ? W : maxWidth) + 1;
    if (outline) {
        W += 4;
        totalHeight += 4;
    }
    Image* image = new Image;
    const bool withAlpha = mode == FONT_MODE_ALPHA;
    const int32_t imageWidth = W + 2 > 0 ? W + 2 : 1;
    const int32_t imageHeight = totalHeight > 0 ? totalHeight : 1;
    // If the size is refused, a picture of one pixel takes its place; area and the clipping below
    // use its actual size, so drawing still works.
    if (!image->allocate(imageWidth, imageHeight, withAlpha)) image->allocate(1, 1, withAlpha);
    const uint16_t background = mode == FONT_MODE_LIGHTS ? 0 : mode == FONT_MODE_MAGENTA ? COLOUR_KEY : keyColour;
    const int32_t area = image->width * image->height;
    for (int32_t i = 0; i < area; ++i) image->pixels[i] = background;
    if (image->alpha) std::memset(image->alpha, 0, static_cast<size_t>(area));

    // Drawing. Every write is clipped to the picture: a negative character
    // distance or line gap, or a wide justification, would reach past it.
    const Image* stripImage = strip && strip->definition ? strip->definition->image : nullptr;
    const int32_t stripWidth = strip ? strip->frameWidth : 0;
    auto lineX = [&](int32_t line) {
        const int32_t w = line < L.count ? L.lines[line].width : 0;
        return lineStart + (align == TEXT_ALIGN_CENTRE ? (W - w) / 2 : 0);
    };
    int32_t line = 0, y = 0, x = lineX(0), remainder = 0;
    for (int32_t k = 0; k < L.end; ++k) {
        const char16_t c = buffer[k];
        if (c == LINE_FEED || c == CARRIAGE_RETURN) {
            ++line;
            y += lineHeight;
            x = lineX(line);
            remainder = 0;
            continue;
        }
        // A split inside a word has no control character, so it is found by index, and the
        // character at k is then drawn on the new line.
        if (line + 1 < L.count && L.lines[line + 1].breakAt == k) {
            ++line;
            y += lineHeight;
            x = lineX(line);
            remainder = 0;
        }
        if (c == u' ') {
            const int32_t n = line < L.count ? L.lines[line].spaces : 0;
            if (align == TEXT_ALIGN_JUSTIFY && n > 0) {
                const int32_t extra = maxWidth - L.lines[line].width;
                // Counts in hundredths of a pixel and carries the fraction to the next space. With
                // 10 extra pixels over 3 spaces, each adds 333: the pen moves 3, 3 and 3, and 99
                // hundredths are left over.
                remainder += (extra > 0 ? extra : 0) * 100 / n;
                if (remainder > 0) {
                    x += remainder / 100;
                    remainder %= 100;
                }
            }
        } else if (stripImage && stripImage->pixels) {
            const uint32_t g = glyphs[c & 0xFF];
            const int32_t first = static_cast<int32_t>(g >> 16), end = static_cast<int32_t>(g & 0xFFFF);
            for (int32_t r = 0; r < frameHeight; ++r) {
                const int32_t iy = y + r;
                if (iy < 0 || iy >= image->height) continue;
                const int32_t rowOffset = strip->frameOffset + r * stripWidth;
                // Stops at the first row that would read past the strip's pixels.
                if (rowOffset + stripWidth > stripImage->width * stripImage->height) break;
                for (int32_t j = first; j < end && j < stripWidth; ++j) {
                    const int32_t ix = x + j - first;
                    if (ix < 0 || ix >= image->width) continue;
                    const uint16_t p = stripImage->pixels[rowOffset + j];
                    const int32_t at = iy * image->width + ix;
                    // Key-coloured pixels are passed over, so a glyph that overlaps its neighbour
                    // does not erase the neighbour's colour.
                    if (p != keyColour) image->pixels[at] = recolouring ? ink : p;
                    if (image->alpha) {
                        // A strip without alpha plane counts its glyph
                        // pixels opaque and its background clear.
                        image->alpha[at] = stripImage->alpha ? stripImage->alpha[rowOffset + j]
                                                             : (p != keyColour ? ALPHA_OPAQUE : 0);
                    }
                }
            }
        }
        x += advance(c);
    }

    // Runs after the drawing, since the edge is made from the finished glyphs; the second pass
    // works on the result of the first.
    if (outline >= TEXT_OUTLINE_BLACK && outline <= TEXT_OUTLINE_CONTRAST) {
        const uint16_t edge = outline == TEXT_OUTLINE_BLACK ? 0 : outline == TEXT_OUTLINE_WHITE ? 0xFFFF : contrast;
        image->outline(edge);
        image->outline(edge);
    }

    delete layout;
    // Only the private copy is freed; with inPlace the buffer belongs to the caller.
    if (!inPlace) heapFree(buffer);
    Sprite* sprite = new Sprite;
    // The picture is handed to the new sprite and not deleted here; the caller receives the
    // sprite.
    sprite->setImageObject(image);
    sprite->flags = strip ? strip->flags : 0;
    return sprite;
}

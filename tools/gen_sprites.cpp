// gen_sprites OUTDIR: the game's first sprites of our own. Pictures are
// drawn here from a few shapes and a small block font, written as BMPs of
// every depth the engine reads, each with its .spr definition.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/bmp_writer.h"

namespace {

using bmpwriter::Colour;
using bmpwriter::Picture;

// 5 x 7 glyphs, one string per row, '#' set.
struct Glyph {
    // Looked up by exact character: the table holds the digits, ':', '.', the space and only the
    // capitals listed, so a new label may need its missing letters drawn first.
    char c;
    // Each string must be 5 characters long, because the text drawing reads columns 0 to 4 of
    // every row without checking the length.
    const char* rows[7];
};

const Glyph GLYPHS[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {':', {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ### "}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
};

// Linear search that hands back a pointer into the constant table, so the caller owns nothing. A
// character without a glyph gives null, which the text drawing turns into a blank cell.
const Glyph* glyphOf(char c) {
    for (const Glyph& g : GLYPHS)
        if (g.c == c) return &g;
    return nullptr;
}

// A true-colour canvas; 8-bit pictures are made from it by a palette.
struct Canvas {
    int w, h;
    // Row by row from the top: pixel (x, y) stands at y * w + x. The stacked frames of a strip
    // rely on this, frame f starting at row f times the frame height.
    std::vector<Colour> px;
    Canvas(int width, int height, Colour fill) : w(width), h(height), px(static_cast<size_t>(width * height), fill) {}
    // Clips to the canvas, so shapes, shadows and text may run over an edge without writing
    // outside px. It knows nothing of frames: a shape too tall for its frame would run into the
    // next one.
    void set(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = c;
    }
    // The right and bottom edges are exclusive: fillRect(1, 1, 15, 15) covers pixels 1 to 14.
    // Neighbouring font pixels therefore meet without overlapping, and an empty or reversed range
    // draws nothing.
    void fillRect(int x0, int y0, int x1, int y1, Colour c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, c);
    }
    // Text in the block font, each font pixel scale x scale, with a shadow.
    void text(int x, int y, const char* s, int scale, Colour c, Colour shadow) {
        // The whole string's shadow goes down before any ink. Done letter by letter, the shadow of
        // one letter could cover part of its neighbour.
        for (int pass = 0; pass < 2; ++pass) {
            // The shadow falls right and down by 1 pixel at scale 1, 2 at scale 2 and 3 at scale
            // 5. The added 1 keeps it visible at scale 1, where scale / 2 is 0.
            const int off = pass == 0 ? scale / 2 + 1 : 0;
            int cx = x;
            for (const char* p = s; *p; ++p) {
                const Glyph* g = glyphOf(*p);
                if (g)
                    for (int gy = 0; gy < 7; ++gy)
                        for (int gx = 0; gx < 5; ++gx)
                            if (g->rows[gy][gx] == '#')
                                fillRect(cx + gx * scale + off, y + gy * scale + off, cx + (gx + 1) * scale + off,
                                         y + (gy + 1) * scale + off, pass == 0 ? shadow : c);
                // Five glyph columns and one empty one. The step is taken for unknown characters
                // too, which keeps the drawn text in line with textWidth.
                cx += 6 * scale;
            }
        }
    }
    // Width of the ink without the last letter's gap or the shadow, for centring. "QUILLON" at
    // scale 5 gives 7 * 30 - 5 = 205, so on a 240-pixel picture it starts at x = 17. An empty
    // string gives -scale.
    static int textWidth(const char* s, int scale) {
        int n = 0;
        while (s[n]) ++n;
        return n * 6 * scale - scale;
    }
};

// Blends all four channels, alpha included, from a at t = 0 to b at t = 1. The bytes are widened
// to int before subtracting, so a falling channel works; t has to stay within 0 to 1 for the
// result to fit a byte again.
Colour mix(Colour a, Colour b, double t) {
    auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return Colour{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// A loading picture: a vertical sky gradient, the rings of a tube running
// into the distance, and the title.
Canvas loadingPicture(Colour top, Colour bottom, Colour ring, const char* title, const char* subtitle) {
    const int W = 240, H = 320;
    Canvas c(W, H, top);
    for (int y = 0; y < H; ++y) {
        // Dividing by H - 1 makes the last row exactly the bottom colour.
        const Colour row = mix(top, bottom, static_cast<double>(y) / (H - 1));
        for (int x = 0; x < W; ++x) c.set(x, y, row);
    }
    // Rings shrink toward a vanishing point; farther rings are dimmer.
    const double cx = 120, cy = 200;
    // Radii shrink by 0.78 a step, from 150 down to about 6, while the colour fades from the full
    // ring colour to about a fifth of it over the bottom colour. Inner rings are drawn later and
    // win where two overlap.
    for (int i = 0; i < 14; ++i) {
        const double r = 150.0 * std::pow(0.78, i);
        const double fade = 1.0 - i / 16.0;
        const Colour rc = mix(bottom, ring, fade);
        const double thickness = 1.0 + 3.0 * std::pow(0.78, i);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Stretching the vertical distance flattens the rings: the outermost, 150 pixels
                // to each side, reaches only 120 up and down.
                const double d = std::hypot(x - cx, (y - cy) * 1.25);
                // The thickness counts to both sides of the radius, so the outermost band is about
                // 8 pixels wide and the innermost just over 2.
                if (std::fabs(d - r) < thickness) c.set(x, y, rc);
            }
    }
    const Colour white{255, 255, 255, 255};
    const Colour shade{0, 0, 0, 255};
    // The texts come last so that no ring crosses them; the subtitle at y = 300 lies within reach
    // of the outer ring.
    c.text((W - Canvas::textWidth(title, 5)) / 2, 40, title, 5, white, shade);
    c.text((W - Canvas::textWidth(subtitle, 2)) / 2, 300, subtitle, 2, white, shade);
    return c;
}

// Copies the canvas pixels unchanged and only records the wanted depth; packing them into that
// many bits is left to the BMP writer.
Picture trueColour(const Canvas& c, int bits) {
    Picture p;
    p.width = c.w;
    p.height = c.h;
    p.bitsPerPixel = bits;
    p.pixels = c.px;
    return p;
}

// An 8-bit picture of a canvas that uses at most 256 colours.
Picture paletted(const Canvas& c) {
    Picture p;
    p.width = c.w;
    p.height = c.h;
    p.bitsPerPixel = 8;
    // The palette grows in order of first appearance, so the top left pixel's colour becomes index
    // 0. Alpha is not compared: two colours that differ only in it share the entry of the first.
    for (const Colour& px : c.px) {
        size_t i = 0;
        while (i < p.palette.size() &&
               !(p.palette[i].r == px.r && p.palette[i].g == px.g && p.palette[i].b == px.b))
            ++i;
        if (i == p.palette.size()) p.palette.push_back(px);
        // An index is one byte, so a 257th colour would wrap round to entry 0. The strips made
        // this way use flat colours and stay far below that; the gradients and shaded panels go
        // through trueColour instead.
        p.indices.push_back(static_cast<uint8_t>(i));
    }
    return p;
}

// Fills a canvas before drawing, so whatever stays untouched in a TRANS_COLOR sprite is
// see-through. No visible part may use this exact colour.
const Colour KEY{0xFF, 0x00, 0xFF, 255};  // decodes to the colour key

// Set once by main before anything is drawn; both write helpers put it and a '/' in front of their
// relative names.
std::string outDir;
// Counts failed writes instead of stopping at the first, so one run reports every file it could
// not write; main turns the count into the exit status.
int failures = 0;

void writeText(const std::string& rel, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (!bmpwriter::writeFile(outDir + "/" + rel, bytes)) {
        std::fprintf(stderr, "gen_sprites: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

void writePicture(const std::string& rel, const Picture& p) {
    if (!bmpwriter::save(outDir + "/" + rel, p)) {
        std::fprintf(stderr, "gen_sprites: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

// The digit strip of the race clock and tables: frames 0 to 9 the digits,
// 10 ':' and 11 '.', stacked 12 pixels apart.
void digitStrip() {
    // Stripes in the definition is the height of one frame, not the number of frames. Here both
    // happen to be 12, so a change of fh must be carried into the text below by hand.
    const int fw = 10, fh = 12;
    const char* frames = "0123456789:.";
    Canvas c(fw, fh * 12, KEY);
    for (int i = 0; i < 12; ++i) {
        const char s[2] = {frames[i], 0};
        // Starting 2 rows down, the 7-row glyph and its shadow fill rows 2 to 9 of the frame. ':'
        // is frame 10 and starts at y = 122.
        c.text(0, i * fh + 2, s, 1, Colour{255, 230, 90, 255}, Colour{90, 40, 0, 255});
    }
    writePicture("ui/num.bmp", paletted(c));
    writeText("ui/num.spr",
              "; Race clock and table digits: 0-9, then ':' and '.'\n"
              "bmp = \"ui\\num.bmp\"\n"
              "Stripes = 12\n"
              "DefFlags = TRANS_COLOR\n");
}

// Check box and radio button of the menu pages: frame 0 off, frame 1 on.
void toggles() {
    const int s = 16;
    Canvas check(s, 2 * s, KEY);
    Canvas radio(s, 2 * s, KEY);
    const Colour rim{200, 210, 255, 255}, fill{20, 30, 80, 255}, mark{120, 255, 120, 255};
    for (int f = 0; f < 2; ++f) {
        check.fillRect(1, f * s + 1, s - 1, f * s + s - 1, rim);
        check.fillRect(3, f * s + 3, s - 3, f * s + s - 3, fill);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                // The centre of a 16-pixel frame lies between pixels 7 and 8, hence 7.5; a whole
                // number would make the circle lopsided.
                const double d = std::hypot(x - 7.5, y - 7.5);
                if (d < 7.0) radio.set(x, f * s + y, d < 5.0 ? fill : rim);
                // Comes after the ring and fill so that the dot replaces the fill, and only in the
                // frame that shows the button as on.
                if (f == 1 && d < 3.0) radio.set(x, f * s + y, mark);
            }
    }
    for (int i = 0; i < 7; ++i) {  // the tick of the checked box
        // Seven overlapping blocks, 2 wide and 3 high, whose offset runs 0, 1, 2, 2, 1, 0, -1:
        // down the short arm, then up the long one. The leading s puts them in frame 1 and leaves
        // the unticked box alone.
        check.fillRect(4 + i, s + 8 + (i < 3 ? i : 2 - (i - 3)) - 1, 6 + i, s + 10 + (i < 3 ? i : 2 - (i - 3)), mark);
    }
    writePicture("ui/ui_check.bmp", trueColour(check, 16));
    writeText("ui/ui_check.spr", "bmp = \"ui\\ui_check.bmp\"\nStripes = 16\nDefFlags = TRANS_COLOR\n");
    writePicture("ui/ui_radio.bmp", trueColour(radio, 16));
    writeText("ui/ui_radio.spr", "bmp = \"ui\\ui_radio.bmp\"\nStripes = 16\nDefFlags = TRANS_COLOR\n");
}

// The menu cursor: a soft glowing ring with its own alpha, pulsing through
// four frames; "pulse" loops, "appear" grows in first, "vanish" shrinks out.
void cursor() {
    const int s = 24;
    // Starts fully transparent instead of key-coloured, since this sprite is shown by its pixels'
    // own alpha.
    Canvas c(s, 4 * s, Colour{0, 0, 0, 0});
    for (int f = 0; f < 4; ++f) {
        // The four rings have radii 5, 7, 9 and 11. The largest glow reaches past the 24-pixel
        // cell; the loops over x and y cut it there, so it can't spill into the next frame.
        const double r = 5.0 + 2.0 * f;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const double d = std::fabs(std::hypot(x - 11.5, y - 11.5) - r);
                if (d < 2.5) {
                    // Full alpha on the ring's own line, falling evenly to nothing 2.5 pixels away
                    // on either side: at a distance of 1.25 it is 128.
                    const uint8_t a = static_cast<uint8_t>(std::lround(255 * (1.0 - d / 2.5)));
                    c.set(x, f * s + y, Colour{255, 200, 60, a});
                }
            }
    }
    // Needs 32 bits, the only depth used here that has room for the alpha of each pixel.
    writePicture("menu/cursor.bmp", trueColour(c, 32));
    writeText("menu/cursor.spr",
              "; Menu cursor: per-pixel alpha, centred on its point\n"
              "bmp = \"menu\\cursor.bmp\"\n"
              "Stripes = 24\n"
              "DefFlags = ALPHA_PIXEL | GRAB_CENTER\n"
              "Animation = \"pulse\", 2, \"\", \"ABCDCB\", \"\"\n"
              "Animation = \"appear\", 1, \"ABC\", \"DCBC\", \"BA\"\n"
              "Animation = \"vanish\", 0, \"\", \"\", \"DCBA\"\n");
}

// The race's top and bottom panels around the 3D view: brushed metal with
// a bevelled rim, and a key-coloured cut where the view shows through.
void hudPanel(const std::string& name, int h, bool top) {
    const int W = 240;
    Canvas c(W, h, KEY);
    for (int y = 0; y < h; ++y) {
        // The edge toward the 3D view dips in a shallow curve; above it
        // (below it for the bottom panel) the view shows.
        for (int x = 0; x < W; ++x) {
            const double dx = (x - 119.5) / 119.5;
            // A parabola, 0 at both ends and 6 in the middle; at x = 60 it gives 5. In the 45-row
            // top panel the metal thus ends at row 38 in the middle and at row 44 at the sides.
            const int edge = static_cast<int>(std::lround(6.0 * (1.0 - dx * dx)));
            const bool inside = top ? y < h - edge : y >= edge;
            if (!inside) continue;
            // A repeating grain of 0 to 10 over a ramp that brightens toward the 3D view. Blue
            // adds 24 more, so the 95-row panel peaks at 199; a panel taller than about 150 rows
            // would overflow the byte.
            const int shade = 70 + ((x * 7 + y * 3) % 11) + (top ? y : h - y);
            Colour col{static_cast<uint8_t>(shade), static_cast<uint8_t>(shade + 8), static_cast<uint8_t>(shade + 24), 255};
            // The two metal rows next to the cut, following its curve.
            const bool rim = top ? y >= h - edge - 2 : y < edge + 2;
            if (rim) col = Colour{150, 190, 230, 255};
            c.set(x, y, col);
        }
    }
    writePicture("gamescreen/" + name + ".bmp", trueColour(c, 16));
    writeText("gamescreen/" + name + ".spr", "bmp = \"gamescreen\\" + name + ".bmp\"\n");
}

// The race's result table and in-race options: the table's background
// panel and row stripe (centred on their point, zoomed in by the race), a
// smaller digit strip for the table times, a logo per ship, and the
// options overlay with its check box (frame 1 ticked) and five-step slider.
void raceTables() {
    const Colour shade{0, 0, 0, 255};
    const Colour white{255, 255, 255, 255};
    {
        Canvas c(220, 170, Colour{10, 20, 60, 255});
        for (int x = 0; x < c.w; ++x) {
            c.set(x, 0, Colour{120, 200, 255, 255});
            c.set(x, c.h - 1, Colour{120, 200, 255, 255});
        }
        for (int y = 0; y < c.h; ++y) {
            c.set(0, y, Colour{120, 200, 255, 255});
            c.set(c.w - 1, y, Colour{120, 200, 255, 255});
        }
        // A small title along the top edge: below it the career header
        // takes two lines before the first row.
        c.text((c.w - Canvas::textWidth("RESULTS", 1)) / 2, 2, "RESULTS", 1, white, shade);
        writePicture("ui/result_back.bmp", trueColour(c, 16));
        writeText("ui/result_back.spr", "bmp = \"ui\\result_back.bmp\"\nDefFlags = GRAB_CENTER | ALPHA_LAYER\n");
    }
    {
        Canvas c(200, 18, Colour{40, 70, 150, 255});
        c.fillRect(0, 0, 200, 2, Colour{150, 190, 255, 255});
        writePicture("ui/result_stripe.bmp", trueColour(c, 16));
        writeText("ui/result_stripe.spr", "bmp = \"ui\\result_stripe.bmp\"\nDefFlags = GRAB_CENTER | ALPHA_LAYER\n");
    }
    {
        // 3 x 5 figures in 4-pixel frames: the table's time columns stand
        // 7 pixels apart with the strip's gap.
        static const char* const small[12][5] = {
            {"###", "# #", "# #", "# #", "###"}, {" # ", "## ", " # ", " # ", "###"},
            {"###", "  #", "###", "#  ", "###"}, {"###", "  #", " ##", "  #", "###"},
            {"# #", "# #", "###", "  #", "  #"}, {"###", "#  ", "###", "  #", "###"},
            {"###", "#  ", "###", "# #", "###"}, {"###", "  #", "  #", " # ", " # "},
            {"###", "# #", "###", "# #", "###"}, {"###", "# #", "###", "  #", "###"},
            {"   ", " # ", "   ", " # ", "   "}, {"   ", "   ", "   ", "   ", " # "},
        };
        // One column wider and two rows higher than the figures: column 3 and the first and last
        // row stay clear. The frames keep the order of the large strip, ':' as 10 and '.' as 11.
        const int fw = 4, fh = 7;
        Canvas c(fw, fh * 12, KEY);
        for (int i = 0; i < 12; ++i)
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 3; ++x)
                    if (small[i][y][x] == '#') c.set(x, i * fh + 1 + y, Colour{230, 240, 255, 255});
        writePicture("ui/num_small.bmp", paletted(c));
        writeText("ui/num_small.spr", "bmp = \"ui\\num_small.bmp\"\nStripes = 7\nDefFlags = TRANS_COLOR | ALPHA_LAYER\n");
    }
    {
        const int s = 14;
        const Colour tints[6] = {{230, 60, 60, 255},  {60, 200, 90, 255},  {70, 120, 255, 255},
                                 {240, 200, 40, 255}, {200, 80, 220, 255}, {60, 220, 220, 255}};
        Canvas c(s, 6 * s, KEY);
        for (int i = 0; i < 6; ++i) {
            c.fillRect(1, i * s + 1, s - 1, i * s + s - 1, tints[i]);
            // A one-character string for the ship's number, '1' to '6'; more than nine logos would
            // run past the digits.
            const char t[2] = {static_cast<char>('1' + i), 0};
            c.text(4, i * s + 3, t, 1, white, shade);
        }
        writePicture("ui/logos.bmp", paletted(c));
        writeText("ui/logos.spr", "bmp = \"ui\\logos.bmp\"\nStripes = 14\nDefFlags = TRANS_COLOR | GRAB_CENTER | ALPHA_LAYER\n");
    }
    {
        Canvas c(240, 320, Colour{8, 12, 36, 255});
        c.text((240 - Canvas::textWidth("SETTINGS", 2)) / 2, 20, "SETTINGS", 2, white, shade);
        const char* labels[] = {"TUNES", "SOUNDS", "QUALITY"};  // letters of the block font
        // Fixed positions: the labels stand at y = 62, 92 and 122, the check box captions from 142
        // to 232 in steps of 15. Controls laid over this picture have to follow the same steps.
        for (int i = 0; i < 3; ++i) c.text(10, 62 + 30 * i, labels[i], 1, white, shade);
        const char* checks[] = {"INSIDE", "LARGE", "SOLID", "DETAIL", "TRAILS", "INPUT 1", "INPUT 2"};
        for (int i = 0; i < 7; ++i) c.text(68, 142 + 15 * i, checks[i], 1, white, shade);
        writePicture("menu/settings_bg.bmp", trueColour(c, 16));
        writeText("menu/settings_bg.spr", "bmp = \"menu\\settings_bg.bmp\"\n");
    }
    {
        const int s = 12;
        Canvas c(s, 2 * s, KEY);
        for (int f = 0; f < 2; ++f) {
            c.fillRect(0, f * s, s, f * s + s, Colour{200, 210, 255, 255});
            c.fillRect(1, f * s + 1, s - 1, f * s + s - 1, Colour{20, 30, 80, 255});
            // Only frame 1 gets here, so its offset is written as s instead of f * s.
            if (f) c.fillRect(3, s + 3, s - 3, 2 * s - 3, Colour{120, 255, 120, 255});
        }
        writePicture("menu/check.bmp", paletted(c));
        writeText("menu/check.spr", "bmp = \"menu\\check.bmp\"\nStripes = 12\nDefFlags = TRANS_COLOR\n");
    }
    {
        const int w = 100, h = 12, n = 5;
        Canvas c(w, n * h, KEY);
        for (int f = 0; f < n; ++f) {
            c.fillRect(0, f * h + 5, w, f * h + 7, Colour{120, 140, 200, 255});
            // The travel is the width less the 8-pixel knob, giving 0, 23, 46, 69 and 92, so the
            // last knob ends flush with the right edge. It is drawn after the rail to cover it.
            const int knob = f * (w - 8) / (n - 1);
            c.fillRect(knob, f * h, knob + 8, f * h + h, Colour{255, 210, 60, 255});
        }
        writePicture("menu/slider1.bmp", paletted(c));
        writeText("menu/slider1.spr", "bmp = \"menu\\slider1.bmp\"\nStripes = 12\nDefFlags = TRANS_COLOR\n");
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_sprites OUTDIR\n");
        return 2;
    }
    // Must come before the first write, as the helpers read it. The drawing calls below write
    // separate files and can stand in any order.
    outDir = argv[1];

    writePicture("load/load1.bmp", trueColour(loadingPicture(Colour{8, 10, 40, 255}, Colour{60, 20, 90, 255},
                                                             Colour{120, 220, 255, 255}, "QUILLON", "LOADING"),
                                              24));
    writeText("load/load1.spr", "; First loading picture\nbmp = \"load\\load1.bmp\"\n");
    writePicture("load/load2.bmp", trueColour(loadingPicture(Colour{40, 8, 10, 255}, Colour{90, 60, 20, 255},
                                                             Colour{255, 200, 90, 255}, "QUILLON", "GET READY"),
                                              24));
    writeText("load/load2.spr", "; Second loading picture\nbmp = \"load\\load2.bmp\"\n");
    writePicture("load/load3.bmp", trueColour(loadingPicture(Colour{0, 0, 0, 255}, Colour{10, 40, 60, 255},
                                                             Colour{140, 140, 160, 255}, "QUILLON", "THANKS"),
                                              24));
    writeText("load/load3.spr", "; Exit picture\nbmp = \"load\\load3.bmp\"\n");

    digitStrip();
    toggles();
    raceTables();
    cursor();
    hudPanel("display1", 45, true);
    hudPanel("display2", 95, false);
    hudPanel("display2a", 35, false);
    // Status 1 means at least one file is missing from the set, though the others were still
    // written; a missing argument returned 2 above.
    return failures == 0 ? 0 : 1;
}

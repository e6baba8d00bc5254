// Writes the pictures of the menu screen's pages: the page backdrop, the
// two button sizes with their pressed frames, and the five focus frames
// the menu puts over a focused widget (each the size of its widget, open
// in the middle so the widget shows through).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/bmp_writer.h"

namespace {

using bmpwriter::Colour;
using bmpwriter::Picture;
using bmpwriter::mixOpaque;
using bmpwriter::plot;
using bmpwriter::solidPicture;

const Colour KEY{0xFF, 0x00, 0xFF, 255};  // decodes to the colour key

std::string outDir;
int failures = 0;

void save(const std::string& base, const Picture& p, const std::string& spr) {
    std::string bmp = base + ".bmp";
    if (!bmpwriter::save(outDir + "/" + bmp, p)) ++failures;
    std::string gameName = bmp;
    for (char& c : gameName)
        if (c == '/') c = '\\';
    const std::string text = "bmp = \"" + gameName + "\"\n" + spr;
    if (!bmpwriter::writeFile(outDir + "/" + base + ".spr", std::vector<uint8_t>(text.begin(), text.end())))
        ++failures;
}

// Night sky over the mouth of a tube: a gradient with faint rings.
Picture backdropPicture() {
    const int W = 240, H = 320;
    const Colour top{6, 10, 34, 255}, bottom{30, 12, 60, 255}, ring{70, 120, 190, 255};
    Picture p = solidPicture(W, H, top);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Colour c = mixOpaque(top, bottom, static_cast<double>(y) / (H - 1));
            const double d = std::hypot(x - 120.0, (y - 250.0) * 1.3);
            for (int i = 0; i < 9; ++i) {
                const double r = 210.0 * std::pow(0.72, i);
                if (std::fabs(d - r) < 1.2) c = mixOpaque(c, ring, 0.55 - i * 0.05);
            }
            plot(p, x, y, c);
        }
    return p;
}

void backdrop() { save("menu/back", backdropPicture(), "; Menu page backdrop\n"); }

// A bevelled bar with rounded corners; frame 1 is the pressed look.
void button(const std::string& name, int w, int h, Colour face) {
    Picture p = solidPicture(w, 2 * h, KEY);
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int cx = x < 4 ? 4 - x : (x >= w - 4 ? x - (w - 5) : 0);
                const int cy = y < 4 ? 4 - y : (y >= h - 4 ? y - (h - 5) : 0);
                if (cx * cx + cy * cy > 16) continue;
                const double shade = f == 0 ? 1.15 - 0.5 * y / h : 0.55 + 0.4 * y / h;
                Colour c{static_cast<uint8_t>(std::min(255.0, face.r * shade)),
                         static_cast<uint8_t>(std::min(255.0, face.g * shade)),
                         static_cast<uint8_t>(std::min(255.0, face.b * shade)), 255};
                if (y == 0 || y == h - 1 || x == 0 || x == w - 1) c = Colour{170, 200, 255, 255};
                plot(p, x, f * h + y, c);
            }
    save("menu/" + name, p, "Stripes = " + std::to_string(h) + "\nDefFlags = TRANS_COLOR\n");
}

// A glowing rim of the widget's size, open inside.
void focusFrame(const std::string& name, int w, int h) {
    Picture p = solidPicture(w, h, KEY);
    const Colour glow{255, 210, 70, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) plot(p, x, y, glow);
    save("menu/" + name, p, "DefFlags = TRANS_COLOR\n");
}

// A triangle pointing up or down, drawn with its alpha, so a list's arrow
// can fade out at the list's end.
void arrow(const std::string& name, bool up) {
    const int w = 24, h = 16;
    Picture p = solidPicture(w, h, KEY);
    for (int y = 0; y < h; ++y) {
        const int row = up ? y : h - 1 - y;
        const int half = row * w / (2 * h);
        for (int x = w / 2 - half; x <= w / 2 + half; ++x) plot(p, x, y, Colour{255, 210, 70, 255});
    }
    save("menu/" + name, p, "DefFlags = TRANS_COLOR | ALPHA_LAYER\n");
}

// A stepped bar of `steps` frames: frame k lights k of its steps - 1
// segments, so frame 0 is empty and the last one full.
void steppedSlider(const std::string& name, int steps) {
    const int w = 100, fh = 12;
    Picture p = solidPicture(w, fh * steps, KEY);
    for (int f = 0; f < steps; ++f)
        for (int y = 2; y < fh - 2; ++y)
            for (int x = 0; x < w; ++x) {
                const int segment = x * (steps - 1) / w;
                const bool gap = x % (w / (steps - 1)) < 2;
                Colour c = Colour{30, 40, 80, 255};
                if (!gap && segment < f) c = Colour{90, 220, 120, 255};
                plot(p, x, f * fh + y, c);
            }
    save("menu/" + name, p, "Stripes = " + std::to_string(fh) + "\nDefFlags = TRANS_COLOR\n");
}

// Letters of the name keyboard, 3 x 5 cells each, drawn twice the size.
const char* glyph(char c) {
    static const char* const letters[26] = {
        "010101111101101", "110101110101110", "011100100100011", "110101101101110", "111100110100111",
        "111100110100100", "011100101101011", "101101111101101", "111010010010111", "001001001101010",
        "101101110101101", "100100100100111", "101111111101101", "110101101101101", "010101101101010",
        "110101110100100", "010101101110011", "110101110101101", "011100010001110", "111010010010010",
        "101101101101111", "101101101101010", "101101111111101", "101101010101101", "101101010010010",
        "111001010100111"};
    if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
    if (c == '<') return "001010100010001";
    if (c == '.') return "000000000000010";
    if (c == '_') return "000000000000111";  // the space key shows a bar
    return "000000000000000";
}

// Text in the keyboard's letters at twice their size ('_' is a bar).
void letters(Picture& p, int x, int y, const std::string& text, Colour ink) {
    for (char c : text) {
        const char* g = glyph(c);
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx)
                if (g[gy * 3 + gx] == '1')
                    for (int d = 0; d < 4; ++d) plot(p, x + 2 * gx + d % 2, y + 2 * gy + d / 2, ink);
        x += 8;
    }
}

// The name keyboard: three rows of 24-pixel cells, the middle row set in
// by half a cell, each cell with its letter.
void keyboard() {
    const char* rows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM <."};
    const Colour face{20, 30, 70, 255}, rim{90, 130, 210, 255}, ink{235, 240, 255, 255};
    Picture p = solidPicture(240, 72, KEY);
    for (int r = 0; r < 3; ++r) {
        const int left = r == 1 ? 12 : 0;
        for (int k = 0; rows[r][k]; ++k) {
            const int cx = left + 24 * k, cy = 24 * r;
            for (int y = 1; y < 23; ++y)
                for (int x = 1; x < 23; ++x)
                    plot(p, cx + x, cy + y, (x == 1 || y == 1 || x == 22 || y == 22) ? rim : face);
            letters(p, cx + 9, cy + 7, std::string(1, rows[r][k] == ' ' ? '_' : rows[r][k]), ink);
        }
    }
    save("menu/keyboard", p, "DefFlags = TRANS_COLOR | ALPHA_LAYER\n");
}

// A plain bar of two frames, frame 1 the lit one; a mark in its middle.
void markedButton(const std::string& name, int w, int h, char mark) {
    const Colour face[2] = {{50, 60, 110, 255}, {230, 170, 40, 255}};
    Picture p = solidPicture(w, 2 * h, KEY);
    for (int f = 0; f < 2; ++f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) plot(p, x, f * h + y, face[f]);
        letters(p, w / 2 - 3, f * h + h / 2 - 5, std::string(1, mark), Colour{255, 255, 255, 255});
    }
    save("menu/" + name, p, "Stripes = " + std::to_string(h) + "\nDefFlags = TRANS_COLOR\n");
}

// Two frames of one picture: frame 0 see-through, frame 1 the shape, so
// setting the frame switches it on and off.
void blinker(const std::string& name, int w, int h, bool rimOnly, Colour c) {
    Picture p = solidPicture(w, 2 * h, KEY);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!rimOnly || x < 2 || y < 2 || x >= w - 2 || y >= h - 2) plot(p, x, h + y, c);
    save("menu/" + name, p, "Stripes = " + std::to_string(h) + "\nDefFlags = TRANS_COLOR\n");
}

// The list pages' backdrop, shown with their header: the page backdrop
// with a dark band across the top behind the title and the calendar line.
void headerBand() {
    Picture p = backdropPicture();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 240; ++x) plot(p, x, y, y == 49 ? Colour{90, 130, 210, 255} : Colour{8, 12, 40, 255});
    save("menu/back2", p, "DefFlags = TRANS_COLOR\n");
}

// A field of the key page, the size of the highlight that walks over the
// fields: a dark inset bar with a thin rim.
void keyField() {
    const int w = 130, h = 26;
    Picture p = solidPicture(w, h, KEY);
    for (int y = 2; y < h - 2; ++y)
        for (int x = 0; x < w; ++x)
            plot(p, x, y, (y == 2 || y == h - 3 || x == 0 || x == w - 1) ? Colour{90, 130, 210, 255} : Colour{14, 20, 54, 255});
    save("menu/key_field", p, "DefFlags = TRANS_COLOR\n");
}

void title(const std::string& name, const std::string& text) {
    Picture p = solidPicture(static_cast<int>(text.size()) * 8, 10, KEY);
    letters(p, 0, 0, text, Colour{255, 210, 70, 255});
    save("menu/" + name, p, "DefFlags = TRANS_COLOR\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_menu_screen OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    backdrop();
    button("button", 180, 26, Colour{40, 70, 150, 255});
    button("button_small", 90, 24, Colour{110, 40, 60, 255});
    // The rows of the pages with the 3D inset stand right of it.
    button("button_side", 130, 26, Colour{40, 70, 150, 255});
    focusFrame("focus_button", 180, 26);
    focusFrame("focus_long", 130, 26);
    focusFrame("focus_check", 16, 16);
    focusFrame("focus_slider", 100, 8);
    focusFrame("focus_slider2", 100, 8);
    steppedSlider("slider_volume", 5);
    steppedSlider("slider_quality", 3);
    arrow("arrow_up", true);
    arrow("arrow_down", false);
    keyboard();
    headerBand();
    title("tit_practice", "PRACTICE");
    title("tit_ttrial", "TIME TRIAL");
    title("tit_career", "CAREER");
    markedButton("button_ren", 26, 18, 'R');
    markedButton("button_del", 26, 18, 'X');
    markedButton("button_yes", 60, 22, 'Y');
    markedButton("button_no", 60, 22, 'N');
    blinker("char_select", 28, 26, true, Colour{255, 210, 70, 255});
    // The time-trial race list's button that deletes a recording.
    markedButton("button_delghost", 30, 20, 'X');
    keyField();
    // The field a name is typed into: as wide as the keys may fill.
    {
        Picture field = solidPicture(94, 18, KEY);
        for (int x = 0; x < 94; ++x) plot(field, x, 17, Colour{90, 130, 210, 255});
        save("menu/charfield", field, "DefFlags = TRANS_COLOR | ALPHA_LAYER\n");
    }
    // The anchor of a page's plain texts: one see-through pixel.
    save("menu/dot", solidPicture(1, 1, KEY), "DefFlags = TRANS_COLOR\n");
    return failures == 0 ? 0 : 1;
}

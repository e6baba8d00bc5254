// gen_menu OUTDIR: the pictures of the menu pages read from .def files: the
// ruler line, the slider strip, the arrow buttons of the ship market, a
// status lamp, the option previews and a page background.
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

void fillRect(Picture& p, int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) plot(p, x, y, c);
}

void writeText(const std::string& rel, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (!bmpwriter::writeFile(outDir + "/" + rel, bytes)) {
        std::fprintf(stderr, "gen_menu: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

void writePicture(const std::string& rel, const Picture& p) {
    if (!bmpwriter::save(outDir + "/" + rel, p)) {
        std::fprintf(stderr, "gen_menu: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

// The separator line of the "RULER" tag: bright in the middle, fading out
// toward both ends, with a dark shadow row. A BMP under its own extension.
void ruler() {
    const int w = 230, h = 3;
    Picture p = solidPicture(w, h, Colour{0, 0, 0, 255});
    for (int x = 0; x < w; ++x) {
        const double t = 1.0 - std::fabs(x - (w - 1) / 2.0) / ((w - 1) / 2.0);
        plot(p, x, 0, mixOpaque(Colour{20, 30, 60, 255}, Colour{150, 220, 255, 255}, t));
        plot(p, x, 1, mixOpaque(Colour{10, 20, 40, 255}, Colour{90, 150, 210, 255}, t));
        plot(p, x, 2, Colour{5, 8, 20, 255});
    }
    writePicture("ruler.zbm", p);
}

// Eleven frames of a 100 x 12 bar: frame k fills k tenths of it.
void slider() {
    const int w = 100, fh = 12, frames = 11;
    Picture p = solidPicture(w, fh * frames, KEY);
    for (int f = 0; f < frames; ++f) {
        const int top = f * fh;
        fillRect(p, 0, top + 2, w, top + fh - 2, Colour{30, 40, 80, 255});
        fillRect(p, 1, top + 3, 1 + (w - 2) * f / 10, top + fh - 3, Colour{90, 220, 120, 255});
        for (int k = 0; k <= 10; ++k) plot(p, k * (w - 1) / 10, top + 1, Colour{200, 210, 255, 255});
    }
    writePicture("ui/ui_slider.bmp", p);
    writeText("ui/ui_slider.spr",
              "; Slider of the menu pages: frame k shows k tenths\n"
              "bmp = \"ui\\ui_slider.bmp\"\nStripes = 12\nDefFlags = TRANS_COLOR\n");
}

// A 28 x 28 arrow button pointing left or right: frame 0 normal, 1 with the
// focus, 2 disabled.
void arrow(const std::string& name, bool right) {
    const int s = 28;
    Picture p = solidPicture(s, 3 * s, KEY);
    const Colour faces[3] = {Colour{70, 140, 230, 255}, Colour{255, 210, 80, 255}, Colour{90, 90, 100, 255}};
    for (int f = 0; f < 3; ++f) {
        for (int y = 0; y < s; ++y) {
            // The arrow's half height shrinks toward its tip.
            for (int x = 0; x < s; ++x) {
                const int along = right ? x : s - 1 - x;
                const int half = (s - 2 - along) / 2;
                const int dy = y - s / 2;
                if (along >= 2 && dy >= -half && dy <= half)
                    plot(p, x, f * s + y, std::abs(dy) >= half - 1 ? Colour{250, 250, 255, 255} : faces[f]);
            }
        }
    }
    writePicture("gamescreen/" + name + ".bmp", p);
    writeText("gamescreen/" + name + ".spr",
              "; Market arrow: 0 normal, 1 focused, 2 disabled\n"
              "bmp = \"gamescreen\\" + name + ".bmp\"\nStripes = 28\nDefFlags = TRANS_COLOR\n");
}

// A 14 x 14 lamp in three states: off, amber, green.
void lamp() {
    const int s = 14;
    Picture p = solidPicture(s, 3 * s, KEY);
    const Colour colours[3] = {Colour{60, 60, 70, 255}, Colour{255, 170, 40, 255}, Colour{80, 240, 100, 255}};
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const double d = std::hypot(x - 6.5, y - 6.5);
                if (d < 6.5) plot(p, x, f * s + y, d > 5.0 ? Colour{220, 220, 230, 255} : colours[f]);
            }
    writePicture("ui/ui_lamp.bmp", p);
    writeText("ui/ui_lamp.spr", "; Status lamp: 0 off, 1 amber, 2 green\n"
                                "bmp = \"ui\\ui_lamp.bmp\"\nStripes = 14\nDefFlags = TRANS_COLOR\n");
}

// Pictures shown after a selection's options: a striped badge each.
void previews() {
    const Colour tints[3] = {Colour{200, 60, 60, 255}, Colour{60, 180, 80, 255}, Colour{60, 110, 220, 255}};
    for (int i = 0; i < 3; ++i) {
        Picture p = solidPicture(64, 24, tints[i]);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 64; ++x)
                if (((x + y) / 6 + i) % 3 == 0) plot(p, x, y, mixOpaque(tints[i], Colour{255, 255, 255, 255}, 0.4));
        fillRect(p, 0, 0, 64, 1, Colour{255, 255, 255, 255});
        fillRect(p, 0, 23, 64, 24, Colour{0, 0, 0, 255});
        writePicture("gamescreen/preview" + std::to_string(i + 1) + ".bmp", p);
    }
}

// A dark full-screen page background with a faint grid.
void background() {
    const int w = 240, h = 320;
    Picture p = solidPicture(w, h, Colour{0, 0, 0, 255});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour c = mixOpaque(Colour{10, 14, 40, 255}, Colour{30, 10, 50, 255}, static_cast<double>(y) / (h - 1));
            if (x % 20 == 0 || y % 20 == 0) c = mixOpaque(c, Colour{70, 90, 160, 255}, 0.35);
            plot(p, x, y, c);
        }
    writePicture("gamescreen/showcase.bmp", p);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_menu OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    ruler();
    slider();
    arrow("arrow_left", false);
    arrow("arrow_right", true);
    lamp();
    previews();
    background();
    return failures == 0 ? 0 : 1;
}

// gen_hud OUTDIR: the race HUD's own sprites besides its panels and digits:
//   gamescreen/dir.spr         the turn arrow, pointing right (turned by code)
//   gamescreen/tvlogo.spr      the broadcaster's corner logo of the cup race
//   ui/boost.spr               the boost gauge, frame n = n boosts in store
//   ui/speed_slider.spr        the needle of the speed scale
//   ui/speed_cover.spr, speed_covera.spr  the scale's glass for both views
//   ui/butt_boost(a).spr       boost button: normal, in use, paused
//   ui/butt_freeze(a).spr      pause button: normal, paused, finished, career
//   ui/playerspot.spr, aispot.spr  the racers' spots on the progress bar
//   ui/lapline.spr, checkline.spr  the lap and checkpoint marks on it
#include "tools/common/bmp_writer.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bmpwriter::Colour;
using bmpwriter::Picture;

const Colour KEY{255, 0, 255, 255};

std::string outDir;
int failures = 0;

struct Canvas {
    int w, h;
    std::vector<Colour> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), KEY) {}
    void set(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = c;
    }
    void fill(int x0, int y0, int x1, int y1, Colour c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, Colour c) {
        fill(x0, y0, x1, y0 + 1, c);
        fill(x0, y1 - 1, x1, y1, c);
        fill(x0, y0, x0 + 1, y1, c);
        fill(x1 - 1, y0, x1, y1, c);
    }
};

void writeText(const std::string& rel, const std::string& text) {
    if (!bmpwriter::writeFile(outDir + "/" + rel, std::vector<uint8_t>(text.begin(), text.end()))) {
        std::fprintf(stderr, "gen_hud: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

// The picture as 16-bit and its definition; stripes 0 for one frame.
void writeSprite(const std::string& base, const Canvas& c, int stripes, const std::string& flags) {
    Picture p;
    p.width = c.w;
    p.height = c.h;
    p.bitsPerPixel = 16;
    p.pixels = c.px;
    if (!bmpwriter::save(outDir + "/" + base + ".bmp", p)) {
        std::fprintf(stderr, "gen_hud: cannot write %s.bmp\n", base.c_str());
        ++failures;
    }
    std::string win = base;
    for (char& ch : win)
        if (ch == '/') ch = '\\';
    std::string def = "bmp = \"" + win + ".bmp\"\n";
    if (stripes > 0) def += "Stripes = " + std::to_string(stripes) + "\n";
    if (!flags.empty()) def += "DefFlags = " + flags + "\n";
    writeText(base + ".spr", def);
}

// A right-pointing chevron arrow, drawn about its centre so it can turn.
void turnArrow() {
    const int s = 31;
    Canvas c(s, s);
    const Colour body{255, 210, 40, 255}, rim{120, 50, 0, 255};
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            const int dy = std::abs(y - s / 2);
            const bool head = x >= 14 && x <= 28 - dy && dy <= 14;
            const bool shaft = x >= 3 && x < 15 && dy <= 5;
            if (head || shaft) c.set(x, y, body);
        }
    for (int y = 1; y < s - 1; ++y)
        for (int x = 1; x < s - 1; ++x) {
            auto in = [&](int px, int py) { return !(c.px[static_cast<size_t>(py * s + px)].r == 255 &&
                                                      c.px[static_cast<size_t>(py * s + px)].b == 255); };
            if (in(x, y) && (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1)))
                c.set(x, y, rim);
        }
    writeSprite("gamescreen/dir", c, 0, "TRANS_COLOR | RZ_ROTOZOOMED | GRAB_CENTER");
}

void tvLogo() {
    Canvas c(20, 14);
    c.fill(0, 0, 20, 14, Colour{230, 230, 240, 255});
    c.fill(2, 2, 18, 12, Colour{200, 30, 40, 255});
    // "T" and "V" in two strokes each.
    c.fill(4, 4, 9, 5, Colour{255, 255, 255, 255});
    c.fill(6, 4, 7, 10, Colour{255, 255, 255, 255});
    for (int y = 4; y < 10; ++y) {
        c.set(10 + (y - 4) / 2, y, Colour{255, 255, 255, 255});
        c.set(16 - (y - 4) / 2, y, Colour{255, 255, 255, 255});
    }
    writeSprite("gamescreen/tvlogo", c, 0, "TRANS_COLOR");
}

// Eight frames: n lit cells of seven.
void boostGauge() {
    // Eight rows high, so that in the large view it ends where the boost
    // button begins.
    const int w = 64, h = 8;
    Canvas c(w, h * 8);
    for (int f = 0; f < 8; ++f) {
        const int top = f * h;
        c.fill(0, top, w, top + h, Colour{20, 24, 40, 255});
        c.frame(0, top, w, top + h, Colour{150, 190, 230, 255});
        for (int i = 0; i < 7; ++i) {
            const Colour lit{static_cast<uint8_t>(60 + i * 25), 230, 80, 255};
            c.fill(3 + i * 8 + 1, top + 2, 3 + i * 8 + 7, top + h - 2, i < f ? lit : Colour{40, 60, 50, 255});
        }
    }
    writeSprite("ui/boost", c, h, "TRANS_COLOR");
}

void speedScale() {
    Canvas needle(5, 14);
    needle.fill(1, 0, 4, 14, Colour{255, 60, 40, 255});
    needle.fill(2, 0, 3, 14, Colour{255, 220, 200, 255});
    writeSprite("ui/speed_slider", needle, 0, "TRANS_COLOR");
    // The glass: a rim with ticks, open in the middle so the needle shows.
    for (const char* name : {"ui/speed_cover", "ui/speed_covera"}) {
        Canvas cover(64, 18);
        cover.frame(0, 0, 64, 18, Colour{150, 190, 230, 255});
        cover.frame(1, 1, 63, 17, Colour{60, 80, 110, 255});
        for (int x = 8; x < 60; x += 8) cover.fill(x, 14, x + 1, 17, Colour{220, 230, 250, 255});
        writeSprite(name, cover, 0, "TRANS_COLOR");
    }
}

// A round-cornered button with a symbol, one frame per state.
void button(const std::string& name, int w, int h, int frames, bool boost) {
    Canvas c(w, h * frames);
    const Colour faces[] = {{40, 70, 140, 255}, {60, 200, 90, 255}, {90, 90, 100, 255}, {160, 120, 40, 255}};
    for (int f = 0; f < frames; ++f) {
        const int top = f * h;
        c.fill(2, top + 1, w - 2, top + h - 1, faces[f]);
        c.fill(1, top + 2, w - 1, top + h - 2, faces[f]);
        c.frame(1, top + 1, w - 1, top + h - 1, Colour{200, 220, 255, 255});
        const int cx = w / 2, cy = top + h / 2, r = (h < w ? h : w) / 4;
        const Colour mark{255, 255, 255, 255};
        if (boost) {
            for (int i = -r; i <= r; ++i) {  // two chevrons: ">>"
                const int dx = r - std::abs(i);
                c.fill(cx - r + dx, cy + i, cx - r + dx + 2, cy + i + 1, mark);
                c.fill(cx + dx, cy + i, cx + dx + 2, cy + i + 1, mark);
            }
        } else {  // pause bars
            c.fill(cx - r, cy - r, cx - r / 3, cy + r, mark);
            c.fill(cx + r / 3, cy - r, cx + r, cy + r, mark);
        }
    }
    writeSprite(name, c, h, "TRANS_COLOR");
}

void progressMarks() {
    Canvas player(3, 3);
    player.fill(0, 0, 3, 3, Colour{255, 240, 60, 255});
    writeSprite("ui/playerspot", player, 0, "TRANS_COLOR");
    Canvas ai(3, 3);
    ai.fill(0, 0, 3, 3, Colour{255, 80, 60, 255});
    writeSprite("ui/aispot", ai, 0, "TRANS_COLOR");
    Canvas lap(2, 10);
    lap.fill(0, 0, 2, 10, Colour{255, 255, 255, 255});
    writeSprite("ui/lapline", lap, 0, "TRANS_COLOR");
    Canvas check(1, 10);
    check.fill(0, 0, 1, 10, Colour{110, 200, 255, 255});
    writeSprite("ui/checkline", check, 0, "TRANS_COLOR");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_hud OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    turnArrow();
    tvLogo();
    boostGauge();
    speedScale();
    button("ui/butt_boost", 60, 56, 3, true);
    button("ui/butt_boosta", 60, 22, 3, true);
    button("ui/butt_freeze", 60, 56, 4, false);
    button("ui/butt_freezea", 60, 22, 4, false);
    progressMarks();
    return failures == 0 ? 0 : 1;
}

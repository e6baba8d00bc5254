// gen_race OUTDIR: the race's own pictures beside the track and the HUD:
//   gamescreen/flames/06_*.spr, 02_*.spr  engine flames behind the ships
//                              (a warm one for ships 1 to 3, a blue one for
//                              4 to 6), each in the three sizes 64, 32, 16
//   gamescreen/nitro_*.spr     the fuel pickup in the same three sizes
//   gamescreen/countdown.spr   the start lamps: frame 0 red, frame 1 amber
//   materials/arrow_on.bmp, arrow_off.bmp  the lit and dark chevrons that
//                              arrow pieces alternate
#include "tools/common/bmp_writer.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using bmpwriter::Colour;
using bmpwriter::Picture;
using bmpwriter::mixOpaque;
using bmpwriter::plot;
using bmpwriter::solidPicture;

std::string outDir;
int failures = 0;

const Colour KEY{255, 0, 255, 255};

void writeText(const std::string& rel, const std::string& text) {
    const std::string path = outDir + "/" + rel;
    if (!bmpwriter::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()))) {
        std::fprintf(stderr, "gen_race: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

void writePicture(const std::string& rel, const Picture& p) {
    if (!bmpwriter::save(outDir + "/" + rel, p)) {
        std::fprintf(stderr, "gen_race: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

// A glowing disc on the colour key: `core` at the centre fading to `rim`.
void glowSet(const std::string& base, Colour core, Colour rim) {
    for (int side : {64, 32, 16}) {
        Picture p;
        p.width = side;
        p.height = side;
        p.bitsPerPixel = 24;
        p.pixels.assign(static_cast<size_t>(side) * side, KEY);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const double dx = (x + 0.5 - side / 2.0) / (side / 2.0), dy = (y + 0.5 - side / 2.0) / (side / 2.0);
                const double r = std::sqrt(dx * dx + dy * dy);
                if (r > 1.0) continue;
                p.pixels[static_cast<size_t>(y) * side + x] = mixOpaque(core, rim, r);
            }
        }
        const std::string name = base + "_" + std::to_string(side);
        writePicture(name + ".bmp", p);
        std::string winName = name;
        for (char& c : winName)
            if (c == '/') c = '\\';
        writeText(name + ".spr", "bmp = \"" + winName + ".bmp\"\nDefFlags = TRANS_COLOR | RZ_ZOOMED | GRAB_CENTER\n");
    }
}

// Three lamps on a dark plaque, two frames stacked.
void countdown() {
    const int W = 120, H = 36;
    Picture p;
    p.width = W;
    p.height = H * 2;
    p.bitsPerPixel = 24;
    p.pixels.assign(static_cast<size_t>(W) * H * 2, KEY);
    const Colour lamps[2] = {{230, 30, 20, 255}, {255, 190, 30, 255}};
    for (int f = 0; f < 2; ++f) {
        for (int y = 2; y < H - 2; ++y)
            for (int x = 2; x < W - 2; ++x) {
                const bool rim = y < 4 || y >= H - 4 || x < 4 || x >= W - 4;
                p.pixels[static_cast<size_t>(f * H + y) * W + x] = rim ? Colour{150, 190, 230, 255} : Colour{20, 24, 40, 255};
            }
        for (int lamp = 0; lamp < 3; ++lamp) {
            const double cx = 22 + lamp * 38, cy = H / 2.0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / 12.0;
                    if (r > 1.0) continue;
                    p.pixels[static_cast<size_t>(f * H + y) * W + x] = mixOpaque(Colour{255, 255, 255, 255}, lamps[f], r * 0.8 + 0.2);
                }
        }
    }
    writePicture("gamescreen/countdown.bmp", p);
    writeText("gamescreen/countdown.spr",
              "bmp = \"gamescreen\\countdown.bmp\"\nStripes = 36\nDefFlags = TRANS_COLOR | GRAB_CENTER\n");
}

// A 64 x 64 paletted texture: a chevron pointing along +v over a plain
// ground; `lit` picks the bright pair of colours.
void arrowTexture(const std::string& rel, bool lit) {
    Picture p;
    p.width = 64;
    p.height = 64;
    p.bitsPerPixel = 8;
    p.palette = {lit ? Colour{40, 60, 20, 255} : Colour{30, 34, 40, 255},
                 lit ? Colour{250, 240, 60, 255} : Colour{80, 84, 96, 255}};
    p.palette.resize(256, Colour{0, 0, 0, 255});
    p.indices.assign(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int d = (y + std::abs(x - 32)) % 32;
            p.indices[static_cast<size_t>(y) * 64 + x] = d < 10 ? 1 : 0;
        }
    writePicture(rel, p);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_race OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    glowSet("gamescreen/flames/06", Colour{255, 250, 200, 255}, Colour{230, 90, 10, 255});
    glowSet("gamescreen/flames/02", Colour{230, 250, 255, 255}, Colour{30, 90, 240, 255});
    glowSet("gamescreen/nitro", Colour{255, 255, 255, 255}, Colour{40, 200, 255, 255});
    countdown();
    arrowTexture("materials/arrow_on.bmp", true);
    arrowTexture("materials/arrow_off.bmp", false);
    return failures == 0 ? 0 : 1;
}

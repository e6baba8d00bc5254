// gen_market OUTDIR: the ship market's showroom:
//   models/select.g3d         a round stand under the ship inside a closed
//                             room, so the room covers every pixel of the
//                             3D view each frame (the view is not cleared)
//   materials/showroom.bmp    its texture: floor tiles, wall panels, the
//                             lit top of the stand
//   gamescreen/menu2.spr      the panel under the 3D view (240 x 80)
//   sprites/knotrace.spr      a faint noise laid over the 3D view
// Faces are wound so that (b - a) x (c - a) points toward the side that
// shows, the winding the renderer keeps.
#include "tools/common/bmp_writer.h"
#include "tools/common/g3d_writer.h"
#include "tools/common/space3.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bmpwriter::Colour;
using bmpwriter::Picture;

std::string outDir;
int failures = 0;

using namespace space3;

class Builder {
public:
    uint16_t point(P3 p) {
        model.vertices.push_back(filePoint(p));
        points.push_back(p);
        return static_cast<uint16_t>(points.size() - 1);
    }
    // Corners in order round the edge, texture square (u0, v0)-(u1, v1).
    void quad(P3 a, P3 b, P3 c, P3 d, P3 facing, uint16_t u0, uint16_t v0, uint16_t u1, uint16_t v1) {
        uint16_t v[4] = {point(a), point(b), point(c), point(d)};
        const uint16_t uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
        int order[4] = {0, 1, 2, 3};
        if (dot(cross(b - a, c - a), facing) < 0) {
            order[1] = 3;
            order[3] = 1;
        }
        g3dwriter::Quad q;
        q.flags = 0;
        for (int i = 0; i < 4; ++i) {
            q.vertex[i] = v[order[i]];
            q.u[i] = uv[2 * order[i]];
            q.v[i] = uv[2 * order[i] + 1];
        }
        model.quads.push_back(q);
    }
    void triangle(P3 a, P3 b, P3 c, P3 facing, uint16_t u, uint16_t v) {
        g3dwriter::Triangle t;
        uint16_t idx[3] = {point(a), point(b), point(c)};
        if (dot(cross(b - a, c - a), facing) < 0) std::swap(idx[1], idx[2]);
        for (int i = 0; i < 3; ++i) {
            t.vertex[i] = idx[i];
            t.u[i] = static_cast<uint16_t>(u + (i == 1 ? 60 : 0));
            t.v[i] = static_cast<uint16_t>(v + (i == 2 ? 60 : 0));
        }
        model.triangles.push_back(t);
    }
    g3dwriter::Model model;
    std::vector<P3> points;
};

// Texture quarters (u, v in 1/256 of a side): floor top-left, walls
// top-right, stand side bottom-left, stand top bottom-right.
constexpr uint16_t Q = 128;

bool writeShowroom() {
    Builder b;
    // y grows downward: the floor lies below the ship, the ceiling above.
    const double h = 4.0, floorY = 0.35, ceilY = -2.5;
    // The room, seen from inside, split into tiles so no face gets large
    // enough on the screen to lose precision.
    const int n = 4;
    const double step = 2 * h / n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double a0 = -h + i * step, a1 = a0 + step, c0 = -h + j * step, c1 = c0 + step;
            b.quad({a0, floorY, c0}, {a1, floorY, c0}, {a1, floorY, c1}, {a0, floorY, c1}, {0, -1, 0}, 0, 0, Q - 1,
                   Q - 1);
            b.quad({a0, ceilY, c0}, {a1, ceilY, c0}, {a1, ceilY, c1}, {a0, ceilY, c1}, {0, 1, 0}, Q, 0, 255, Q - 1);
        }
    const int rows = 2;
    const double rowH = (floorY - ceilY) / rows;
    for (int i = 0; i < n; ++i)
        for (int r = 0; r < rows; ++r) {
            const double a0 = -h + i * step, a1 = a0 + step, y0 = ceilY + r * rowH, y1 = y0 + rowH;
            b.quad({a0, y0, h}, {a1, y0, h}, {a1, y1, h}, {a0, y1, h}, {0, 0, -1}, Q, 0, 255, Q - 1);
            b.quad({a0, y0, -h}, {a1, y0, -h}, {a1, y1, -h}, {a0, y1, -h}, {0, 0, 1}, Q, 0, 255, Q - 1);
            b.quad({h, y0, a0}, {h, y0, a1}, {h, y1, a1}, {h, y1, a0}, {-1, 0, 0}, Q, 0, 255, Q - 1);
            b.quad({-h, y0, a0}, {-h, y0, a1}, {-h, y1, a1}, {-h, y1, a0}, {1, 0, 0}, Q, 0, 255, Q - 1);
        }
    // The stand: a low disc of 12 sides under the ship.
    const int sides = 12;
    const double radius = 0.45, top = 0.2;
    for (int s = 0; s < sides; ++s) {
        const double p0 = 2 * PI * s / sides, p1 = 2 * PI * (s + 1) / sides;
        const P3 t0{radius * std::cos(p0), top, radius * std::sin(p0)};
        const P3 t1{radius * std::cos(p1), top, radius * std::sin(p1)};
        const P3 f0{t0.x, floorY, t0.z}, f1{t1.x, floorY, t1.z};
        const double pm = (p0 + p1) / 2;
        b.quad(t0, t1, f1, f0, {std::cos(pm), 0, std::sin(pm)}, 0, Q, Q - 1, 255);
        b.triangle({0, top, 0}, t0, t1, {0, -1, 0}, Q + 30, Q + 30);
    }
    b.model.materials = {"showroom.bmp"};
    return g3dwriter::save(outDir + "/models/select.g3d", b.model);
}

uint32_t hash(int x, int y) {
    uint32_t v = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    v = (v ^ (v >> 13)) * 1274126177u;
    return v ^ (v >> 16);
}

bool writeShowroomTexture() {
    Picture p;
    p.width = p.height = 64;
    p.bitsPerPixel = 8;
    p.palette.resize(256);
    // 0..63 floor greys, 64..127 wall blues, 128..191 stand steel, 192..255 glow.
    for (int i = 0; i < 64; ++i) {
        const uint8_t t = static_cast<uint8_t>(i);
        p.palette[i] = {static_cast<uint8_t>(30 + t), static_cast<uint8_t>(30 + t), static_cast<uint8_t>(36 + t), 0};
        p.palette[64 + i] = {static_cast<uint8_t>(10 + t / 2), static_cast<uint8_t>(20 + t), static_cast<uint8_t>(60 + 2 * t), 0};
        p.palette[128 + i] = {static_cast<uint8_t>(80 + 2 * t), static_cast<uint8_t>(80 + 2 * t), static_cast<uint8_t>(90 + 2 * t), 0};
        p.palette[192 + i] = {static_cast<uint8_t>(60 + 3 * t), static_cast<uint8_t>(160 + t), static_cast<uint8_t>(190 + t), 0};
    }
    p.indices.resize(64 * 64);
    // Texture row 0 is the picture's bottom row: v counts from there.
    for (int row = 0; row < 64; ++row)
        for (int x = 0; x < 64; ++x) {
            const int y = 63 - row;
            const int lx = x % 32, ly = y % 32, g = static_cast<int>(hash(x, y) & 7);
            int v;
            if (y < 32 && x < 32) v = (lx < 1 || ly < 1) ? 4 : 28 + g + ((lx / 8 + ly / 8) % 2) * 8;  // floor tiles
            else if (y < 32) v = ly == 8 ? 200 + g : 64 + 20 + g + (lx < 2 ? -12 : 0);            // wall panels
            else if (x < 32) v = 128 + 20 + g + (ly < 3 ? 30 : 0);                                 // stand side
            else v = 192 + 10 + g + ((lx - 16) * (lx - 16) + (ly - 16) * (ly - 16) < 100 ? 40 : 0); // stand top
            p.indices[row * 64 + x] = static_cast<uint8_t>(v);
        }
    return bmpwriter::save(outDir + "/materials/showroom.bmp", p);
}

void writeText(const std::string& rel, const std::string& text) {
    if (!bmpwriter::writeFile(outDir + "/" + rel, std::vector<uint8_t>(text.begin(), text.end()))) {
        std::fprintf(stderr, "gen_market: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

void writeSprite(const std::string& base, const Picture& p, const std::string& flags) {
    if (!bmpwriter::save(outDir + "/" + base + ".bmp", p)) {
        std::fprintf(stderr, "gen_market: cannot write %s.bmp\n", base.c_str());
        ++failures;
    }
    std::string win = base;
    for (char& ch : win)
        if (ch == '/') ch = '\\';
    std::string def = "bmp = \"" + win + ".bmp\"\n";
    if (!flags.empty()) def += "DefFlags = " + flags + "\n";
    writeText(base + ".spr", def);
}

// The bottom panel: a dark gradient with a bright rim along its top.
void writePanel() {
    Picture p;
    p.width = 240;
    p.height = 80;
    p.bitsPerPixel = 16;
    p.pixels.resize(240 * 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 240; ++x) {
            Colour c{static_cast<uint8_t>(8 + y / 4), static_cast<uint8_t>(16 + y / 3), static_cast<uint8_t>(40 + y), 255};
            if (y < 2) c = {90, 200, 230, 255};
            else if (y == 2) c = {20, 60, 90, 255};
            p.pixels[y * 240 + x] = c;
        }
    writeSprite("gamescreen/menu2", p, "");
}

// Grey grain, blended faintly over the 3D view by the screen.
void writeNoise() {
    Picture p;
    p.width = p.height = 240;
    p.bitsPerPixel = 16;
    p.pixels.resize(240 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) {
            // Dark grain, every fourth row darker still: the scan lines of
            // a monitor, dimming the view a little.
            const uint8_t v = static_cast<uint8_t>(hash(x, y) & 0x3F);
            const uint8_t s = y % 4 == 0 ? static_cast<uint8_t>(v / 4) : v;
            p.pixels[y * 240 + x] = {s, s, s, 255};
        }
    writeSprite("sprites/knotrace", p, "ALPHA_LAYER");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_market OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    if (!writeShowroom()) ++failures;
    if (!writeShowroomTexture()) ++failures;
    writePanel();
    writeNoise();
    return failures ? 1 : 0;
}

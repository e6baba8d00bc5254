// gen_menu_models OUTDIR: the models and textures of the menu's 3D inset.
//   models/menu/zaszlo00.g3d .. zaszlo19.g3d  a chequered flag on its pole,
//                              one frame of its wave each (material flag.bmp)
//   models/menu/icontime1.g3d  a stopwatch (stopwatch.bmp); icontime2.g3d its
//                              hands, drawn in stop2.bmp
//   models/menu/coins.g3d      a small stack of coins (coin.bmp)
//   models/menu/iconcareer.g3d a five-pointed star plate (szlap1.bmp)
//   models/menu/iconcog1.g3d, iconcog2.g3d  a big and a small cog meshing
//                              side by side (cog.bmp)
//   models/menu/kerdojel.g3d   a question mark (kerdojel.bmp)
//   models/menu/iconcredits.g3d, npa.g3d  plain plates (credits.bmp, npa.bmp)
//   models/preview_straight.g3d, preview_bend.g3d  the track preview's
//                              pieces: a square tube seen from outside, one
//                              preview segment (100 units) long or bending
//                              over one segment's radius from +z to +x
//   materials/deep0.bmp .. deep8.bmp  the preview's shades, deep1 bright to
//                              deep8 dark (deep0 the darkest); red.bmp the
//                              start piece
// The icons are modelled lying flat with their face toward -y (up); the
// menu turns them a quarter about x to face its camera. Every solid is
// closed, so it shows from any side the camera circles to. Sizes are in
// world units: the inset's camera stands half a unit off.
#include "tools/common/bmp_writer.h"
#include "tools/common/g3d_writer.h"
#include "tools/common/space3.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bmpwriter::Colour;

std::string outDir;
int failures = 0;

using namespace space3;

// Texture coordinates are 256 per texture side; a spot is one texel area
// of the texture that a face takes its colour from.
struct UV {
    int u, v;
};

class Builder {
public:
    explicit Builder(double scale = 1.0) : scale_(scale) {}
    uint16_t point(P3 p) {
        p = p * scale_;
        model.vertices.push_back(filePoint(p));
        points_.push_back(p);
        return static_cast<uint16_t>(points_.size() - 1);
    }
    // Wound so that (b - a) x (c - a) points toward `facing`: the side the
    // renderer keeps.
    void triangle(uint16_t a, uint16_t b, uint16_t c, UV ta, UV tb, UV tc, P3 facing) {
        const P3 n = cross(points_[b] - points_[a], points_[c] - points_[a]);
        if (dot(n, facing) < 0) {
            std::swap(b, c);
            std::swap(tb, tc);
        }
        g3dwriter::Triangle t;
        t.flags = g3dwriter::TRI_TEXTURED;
        const uint16_t v[3] = {a, b, c};
        const UV uv[3] = {ta, tb, tc};
        for (int i = 0; i < 3; ++i) {
            t.vertex[i] = v[i];
            t.u[i] = static_cast<uint16_t>(uv[i].u);
            t.v[i] = static_cast<uint16_t>(uv[i].v);
        }
        model.triangles.push_back(t);
    }
    // Both windings: a sheet seen from either side.
    void sheet(uint16_t a, uint16_t b, uint16_t c, UV ta, UV tb, UV tc) {
        const P3 n = cross(points_[b] - points_[a], points_[c] - points_[a]);
        triangle(a, b, c, ta, tb, tc, n);
        triangle(a, b, c, ta, tb, tc, n * -1.0);
    }
    void quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, UV ta, UV tb, UV tc, UV td, P3 facing) {
        triangle(a, b, c, ta, tb, tc, facing);
        triangle(a, c, d, ta, tc, td, facing);
    }
    const P3& at(uint16_t i) const { return points_[i]; }

    g3dwriter::Model model;

private:
    double scale_;
    std::vector<P3> points_;
};

// The icons and the flag are drawn at these fractions of the sizes they
// are laid out in below, so that they fit left of the page's buttons.
constexpr double ICON_SIZE = 0.65;
constexpr double FLAG_SIZE = 0.7;

// Planar texture coordinates of a point in the x-z plane over a square of
// half side `half` around the origin.
UV planar(double x, double z, double half) {
    auto c = [half](double t) {
        const int v = static_cast<int>(std::lround((t / half * 0.5 + 0.5) * 255.0));
        return v < 0 ? 0 : v > 255 ? 255 : v;
    };
    return {c(x), c(z)};
}

// A closed slab over an outline in the x-z plane (star-shaped around
// `centre`), from y = y0 to y = y1: two caps mapped by `half` and the sides
// in the colour at `side`.
void slab(Builder& b, const std::vector<P3>& outline, P3 centre, double y0, double y1, double half, UV side) {
    const size_t n = outline.size();
    std::vector<uint16_t> top(n), bottom(n);
    for (size_t i = 0; i < n; ++i) {
        top[i] = b.point({outline[i].x, y0, outline[i].z});
        bottom[i] = b.point({outline[i].x, y1, outline[i].z});
    }
    const uint16_t ct = b.point({centre.x, y0, centre.z}), cb = b.point({centre.x, y1, centre.z});
    const UV cuv = planar(centre.x, centre.z, half);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const UV ui = planar(outline[i].x, outline[i].z, half), uj = planar(outline[j].x, outline[j].z, half);
        b.triangle(ct, top[i], top[j], cuv, ui, uj, {0, y0 - y1, 0});
        b.triangle(cb, bottom[i], bottom[j], cuv, ui, uj, {0, y1 - y0, 0});
        const P3 mid = (outline[i] + outline[j]) * 0.5;
        P3 out = mid - centre;
        out.y = 0;
        b.quad(top[i], top[j], bottom[j], bottom[i], side, side, side, side, out);
    }
}

std::vector<P3> circle(P3 c, double r, int steps) {
    std::vector<P3> v;
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * PI * i / steps;
        v.push_back({c.x + r * std::cos(a), 0, c.z + r * std::sin(a)});
    }
    return v;
}

// A box from lo to hi, every face in one colour spot.
void box(Builder& b, P3 lo, P3 hi, UV spot) {
    const std::vector<P3> outline = {{lo.x, 0, lo.z}, {hi.x, 0, lo.z}, {hi.x, 0, hi.z}, {lo.x, 0, hi.z}};
    slab(b, outline, {(lo.x + hi.x) / 2, 0, (lo.z + hi.z) / 2}, lo.y, hi.y, 1.0, spot);
    // The caps take the spot too: planar coordinates over a huge square
    // all land near the texture's centre, so use the spot's colour there.
    for (size_t i = b.model.triangles.size() - outline.size() * 4; i < b.model.triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            b.model.triangles[i].u[k] = static_cast<uint16_t>(spot.u);
            b.model.triangles[i].v[k] = static_cast<uint16_t>(spot.v);
        }
}

void saveModel(const std::string& rel, Builder& b, const char* material) {
    if (material) b.model.materials = {material};
    if (!g3dwriter::save(outDir + "/models/" + rel, b.model)) {
        std::fprintf(stderr, "gen_menu_models: cannot write %s\n", rel.c_str());
        ++failures;
    }
}

// A 64 x 64 paletted texture: palette entries by index, a pattern giving
// an index per texel.
template <class Pattern>
void texture(const std::string& name, const std::vector<Colour>& colours, Pattern pattern) {
    bmpwriter::Picture p;
    p.width = p.height = 64;
    p.bitsPerPixel = 8;
    p.palette.assign(256, Colour{0, 0, 0, 0});
    for (size_t i = 0; i < colours.size() && i < 256; ++i) p.palette[i] = colours[i];
    p.indices.resize(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) p.indices[y * 64 + x] = static_cast<uint8_t>(pattern(x, y));
    if (!bmpwriter::save(outDir + "/materials/" + name, p)) {
        std::fprintf(stderr, "gen_menu_models: cannot write %s\n", name.c_str());
        ++failures;
    }
}

// A palette ramp of n entries from a to b.
std::vector<Colour> ramp(Colour a, Colour b, int n) {
    std::vector<Colour> v;
    for (int i = 0; i < n; ++i) v.push_back(bmpwriter::mixOpaque(a, b, n > 1 ? static_cast<double>(i) / (n - 1) : 0));
    return v;
}

// --- The flag: a chequered cloth on a pole, waving in 20 frames.

constexpr UV POLE_SPOT{252, 128};

void flagFrame(int frame) {
    Builder b(FLAG_SIZE);
    const int cols = 8, rows = 5;
    const double w = 0.30, h = 0.18, left = -0.19, top = -0.17;
    std::vector<uint16_t> grid;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            const double t = static_cast<double>(c) / cols;
            const double wave = 0.035 * t * std::sin(2 * PI * (1.3 * t - frame / 20.0));
            const double sag = 0.012 * t * t * std::cos(2 * PI * (t - frame / 20.0));
            grid.push_back(b.point({left + w * t, top + h * r / rows + sag, wave}));
        }
    auto uv = [&](int r, int c) { return UV{c * 224 / cols, r * 255 / rows}; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const uint16_t a = grid[r * (cols + 1) + c], bb = grid[r * (cols + 1) + c + 1];
            const uint16_t cc = grid[(r + 1) * (cols + 1) + c + 1], d = grid[(r + 1) * (cols + 1) + c];
            b.sheet(a, bb, cc, uv(r, c), uv(r, c + 1), uv(r + 1, c + 1));
            b.sheet(a, cc, d, uv(r, c), uv(r + 1, c + 1), uv(r + 1, c));
        }
    box(b, {left - 0.012, top - 0.02, -0.006}, {left, 0.2, 0.006}, POLE_SPOT);
    char name[32];
    std::snprintf(name, sizeof name, "menu/zaszlo%02d.g3d", frame);
    saveModel(name, b, "flag.bmp");
}

// --- The icons

void stopwatch() {
    Builder body(ICON_SIZE);
    slab(body, circle({0, 0, 0}, 0.13, 20), {0, 0, 0}, -0.015, 0.015, 0.13, UV{8, 8});
    box(body, {-0.02, -0.012, -0.175}, {0.02, 0.012, -0.13}, UV{8, 8});
    box(body, {-0.035, -0.012, -0.195}, {0.035, 0.012, -0.175}, UV{8, 8});
    saveModel("menu/icontime1.g3d", body, "stopwatch.bmp");

    // The hands stand just above the face, on the side the camera sees.
    Builder hands(ICON_SIZE);
    box(hands, {-0.006, -0.026, -0.105}, {0.006, -0.016, 0.01}, UV{128, 128});
    box(hands, {-0.006, -0.026, -0.006}, {0.07, -0.016, 0.006}, UV{128, 128});
    saveModel("menu/icontime2.g3d", hands, nullptr);
}

void coins() {
    Builder b(ICON_SIZE);
    const P3 centres[3] = {{-0.05, 0, 0.03}, {0.05, 0, 0.02}, {0.0, 0, -0.05}};
    for (int i = 0; i < 3; ++i) {
        const double y = -0.012 - 0.026 * i;
        slab(b, circle(centres[i], 0.085, 16), centres[i], y - 0.022, y, 0.2, UV{60, 200});
    }
    saveModel("menu/coins.g3d", b, nullptr);
}

void star() {
    Builder b(ICON_SIZE);
    std::vector<P3> outline;
    for (int i = 0; i < 10; ++i) {
        const double a = -PI / 2 + PI * i / 5;
        const double r = i % 2 == 0 ? 0.15 : 0.065;
        outline.push_back({r * std::cos(a), 0, r * std::sin(a)});
    }
    slab(b, outline, {0, 0, 0}, -0.012, 0.012, 0.15, UV{240, 240});
    saveModel("menu/iconcareer.g3d", b, nullptr);
}

std::vector<P3> gear(double inner, double outer, int teeth) {
    std::vector<P3> v;
    for (int i = 0; i < teeth; ++i) {
        const double a0 = 2 * PI * i / teeth, step = 2 * PI / teeth;
        const double corners[4][2] = {{a0, inner}, {a0 + step * 0.15, outer}, {a0 + step * 0.45, outer}, {a0 + step * 0.6, inner}};
        for (const auto& c : corners) v.push_back({c[1] * std::cos(c[0]), 0, c[1] * std::sin(c[0])});
    }
    return v;
}

void cogs() {
    Builder big(ICON_SIZE);
    slab(big, gear(0.105, 0.13, 12), {0, 0, 0}, -0.02, 0.02, 0.13, UV{200, 60});
    saveModel("menu/iconcog1.g3d", big, "cog.bmp");
    Builder small(ICON_SIZE);
    slab(small, gear(0.07, 0.095, 9), {0, 0, 0}, -0.02, 0.02, 0.095, UV{200, 60});
    saveModel("menu/iconcog2.g3d", small, "cog.bmp");
}

void questionMark() {
    Builder b(ICON_SIZE);
    // Laid out upside down and mirrored (x and z negated), as the quarter
    // turn about x shows it the right way up: the hook, a thick arc from
    // the left round over the top to the right and down toward the middle,
    // then the stem and the dot.
    const double rIn = 0.045, rOut = 0.075, cz = 0.06;
    const int steps = 10;
    for (int i = 0; i < steps; ++i) {
        const double a0 = PI * (1.0 - 1.4 * i / steps), a1 = PI * (1.0 - 1.4 * (i + 1) / steps);
        const std::vector<P3> o = {{-rOut * std::cos(a0), 0, cz + rOut * std::sin(a0)},
                                   {-rOut * std::cos(a1), 0, cz + rOut * std::sin(a1)},
                                   {-rIn * std::cos(a1), 0, cz + rIn * std::sin(a1)},
                                   {-rIn * std::cos(a0), 0, cz + rIn * std::sin(a0)}};
        const P3 mid = (o[0] + o[2]) * 0.5;
        slab(b, o, mid, -0.015, 0.015, 1.0, UV{128, 128});
    }
    box(b, {-0.015, -0.015, -0.06}, {0.015, 0.015, 0.005}, UV{128, 128});
    slab(b, circle({0, 0, -0.1}, 0.02, 10), {0, 0, -0.1}, -0.015, 0.015, 1.0, UV{128, 128});
    saveModel("menu/kerdojel.g3d", b, nullptr);
}

void plates() {
    Builder credits(ICON_SIZE);
    slab(credits, circle({0, 0, 0}, 0.12, 6), {0, 0, 0}, -0.015, 0.015, 0.12, UV{128, 128});
    saveModel("menu/iconcredits.g3d", credits, "credits.bmp");
    Builder npa(ICON_SIZE);
    slab(npa, {{-0.12, 0, -0.08}, {0.12, 0, -0.08}, {0.12, 0, 0.08}, {-0.12, 0, 0.08}}, {0, 0, 0}, -0.01, 0.01, 0.12,
         UV{128, 128});
    saveModel("menu/npa.g3d", npa, nullptr);
}

// --- The preview's pieces: a square tube along a centre line, faces
// outward.

template <class Frame>
void previewTube(const std::string& rel, int steps, Frame frame) {
    Builder b;
    const double r = 11.0;
    std::vector<uint16_t> rings;
    for (int s = 0; s <= steps; ++s) {
        P3 c, side, up;
        frame(static_cast<double>(s) / steps, c, side, up);
        for (int k = 0; k < 4; ++k) {
            const double a = PI / 4 + PI / 2 * k;
            rings.push_back(b.point(c + side * (r * std::cos(a)) + up * (r * std::sin(a))));
        }
    }
    for (int s = 0; s < steps; ++s)
        for (int k = 0; k < 4; ++k) {
            const int k1 = (k + 1) % 4;
            const uint16_t a = rings[s * 4 + k], bb = rings[s * 4 + k1], c = rings[(s + 1) * 4 + k1], d = rings[(s + 1) * 4 + k];
            P3 centre, side, up;
            frame((s + 0.5) / steps, centre, side, up);
            const P3 mid = (b.at(a) + b.at(c)) * 0.5;
            const UV t0{32, 32}, t1{224, 32}, t2{224, 224}, t3{32, 224};
            b.quad(a, bb, c, d, t0, t1, t2, t3, mid - centre);
        }
    saveModel(rel, b, "deep8.bmp");
}

void previewPieces() {
    const double segment = 75.0;
    previewTube("preview_straight.g3d", 1, [&](double t, P3& c, P3& side, P3& up) {
        c = {0, 0, segment * t};
        side = {1, 0, 0};
        up = {0, -1, 0};
    });
    previewTube("preview_bend.g3d", 6, [&](double t, P3& c, P3& side, P3& up) {
        const double th = t * PI / 2;
        c = {segment - segment * std::cos(th), 0, segment * std::sin(th)};
        side = {std::cos(th), 0, -std::sin(th)};
        up = {0, -1, 0};
    });
}

// --- Textures

void textures() {
    // The flag: black and white checks over the cloth, a grey pole strip at
    // the right edge.
    texture("flag.bmp", {{20, 20, 24, 0}, {240, 240, 240, 0}, {150, 150, 160, 0}}, [](int x, int y) {
        if (x >= 58) return 2;
        return ((x / 7) + (y / 13)) % 2;
    });
    // Stopwatch face: silver with a dark rim ring and twelve tick marks.
    texture("stopwatch.bmp", {{200, 205, 215, 0}, {40, 45, 60, 0}, {250, 250, 250, 0}}, [](int x, int y) {
        const double dx = x - 31.5, dy = y - 31.5, r = std::sqrt(dx * dx + dy * dy);
        if (r > 27) return 1;
        const double a = std::atan2(dy, dx) / (2 * PI) * 12;
        if (r > 21 && std::fabs(a - std::round(a)) < 0.12) return 1;
        return r < 24 ? 2 : 0;
    });
    texture("stop2.bmp", {{210, 30, 30, 0}}, [](int, int) { return 0; });
    const auto gold = ramp({150, 100, 20, 0}, {255, 225, 90, 0}, 16);
    texture("coin.bmp", gold, [](int x, int y) { return (x + y) / 8 % 16; });
    texture("szlap1.bmp", gold, [](int x, int y) {
        const double dx = x - 31.5, dy = y - 31.5;
        return std::min(15, static_cast<int>(15 - std::sqrt(dx * dx + dy * dy) / 3));
    });
    texture("cog.bmp", ramp({70, 80, 95, 0}, {190, 200, 215, 0}, 16), [](int x, int y) { return (x * 3 + y) / 16 % 16; });
    texture("kerdojel.bmp", ramp({30, 110, 220, 0}, {140, 200, 255, 0}, 16), [](int x, int y) { return (x + 2 * y) / 12 % 16; });
    texture("credits.bmp", ramp({40, 140, 70, 0}, {150, 230, 160, 0}, 16), [](int x, int y) { return (x ^ y) % 16; });
    texture("npa.bmp", ramp({120, 40, 140, 0}, {220, 160, 240, 0}, 16), [](int x, int y) { return (x + y) / 8 % 16; });

    // The preview's shades: deep1 a bright cyan down to deep8 a dark blue,
    // deep0 darker still; a faint line pattern keeps the pieces readable.
    for (int i = 0; i <= 8; ++i) {
        const double t = i == 0 ? 1.15 : (i - 1) / 7.0;
        auto channel = [t](double near, double far) {
            const double v = near + (far - near) * t;
            return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        };
        const Colour base{channel(120, 10), channel(240, 40), channel(255, 110), 0};
        const Colour edge{channel(200, 30), channel(255, 70), channel(255, 150), 0};
        texture("deep" + std::to_string(i) + ".bmp", {base, edge}, [](int x, int y) {
            return x < 6 || x > 57 || y < 6 || y > 57 ? 1 : 0;
        });
    }
    texture("red.bmp", {{230, 40, 30, 0}, {255, 150, 120, 0}}, [](int x, int y) {
        return x < 6 || x > 57 || y < 6 || y > 57 ? 1 : 0;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_menu_models OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    for (int frame = 0; frame < 20; ++frame) flagFrame(frame);
    stopwatch();
    coins();
    star();
    cogs();
    questionMark();
    plates();
    previewPieces();
    textures();
    return failures == 0 ? 0 : 1;
}

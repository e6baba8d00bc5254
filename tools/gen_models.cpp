// Writes the first procedural models of the demo world and their textures:
//   models/cube.g3d           a crate, 2 units on a side, centred
//   models/tube_straight.g3d  a 10-unit straight tube piece along +z, radius 3
//   models/tube_bend.g3d      a quarter bend from +z to +x, 10 units of radius
//                             (also as tube_bend_0, _2, _4 and _5)
//   models/ship.g3d           a small wedge ship flying along +z (up is -y)
//   models/racer.g3d          the same ship at a fifth of the size, for races
//   materials/crate.bmp, materials/tube.bmp, materials/ship.bmp
//   materials/ship_N_S.bmp    skin S (1..5) of ship N (1..6): the ship
//                             texture's layout in the ship's own paint
// Faces are wound counter-clockwise as seen from the side that shows
// (screen y growing downward), so (b - a) x (c - a) points toward that
// side: the winding the renderer's back-face test keeps.
// Textures are 64 x 64, 8-bit with a full palette; texture coordinates
// count 256 per texture side.
#include "tools/common/bmp_writer.h"
#include "tools/common/g3d_writer.h"
#include "tools/common/space3.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace space3;

class Builder {
public:
    uint16_t point(P3 p) {
        model.vertices.push_back(filePoint(p));
        points_.push_back(p);
        return static_cast<uint16_t>(points_.size() - 1);
    }

    // A quad over the corners a, b, c, d (in order round its edge) showing
    // toward `facing`; uv pairs per corner.
    void quad(const uint16_t (&v)[4], const uint16_t (&uv)[8], P3 facing) {
        g3dwriter::Quad q;
        int order[4] = {0, 1, 2, 3};
        if (showsToward(v[0], v[1], v[2], facing) == false) {
            order[1] = 3;
            order[3] = 1;
        }
        for (int i = 0; i < 4; ++i) {
            q.vertex[i] = v[order[i]];
            q.u[i] = uv[2 * order[i]];
            q.v[i] = uv[2 * order[i] + 1];
        }
        model.quads.push_back(q);
    }

    void triangle(uint16_t a, uint16_t b, uint16_t c, const uint16_t* uv, P3 facing) {
        g3dwriter::Triangle t;
        t.flags = uv ? g3dwriter::TRI_TEXTURED : 0;
        uint16_t v[3] = {a, b, c};
        int order[3] = {0, 1, 2};
        if (!showsToward(a, b, c, facing)) {
            order[1] = 2;
            order[2] = 1;
        }
        for (int i = 0; i < 3; ++i) {
            t.vertex[i] = v[order[i]];
            if (uv) {
                t.u[i] = uv[2 * order[i]];
                t.v[i] = uv[2 * order[i] + 1];
            }
        }
        model.triangles.push_back(t);
    }

    const P3& at(uint16_t i) const { return points_[i]; }

    g3dwriter::Model model;

private:
    bool showsToward(uint16_t a, uint16_t b, uint16_t c, P3 facing) const {
        P3 n = cross(points_[b] - points_[a], points_[c] - points_[a]);
        return dot(n, facing) > 0;
    }
    std::vector<P3> points_;
};

bool saveModel(const std::string& out, const char* name, Builder& b, const char* material) {
    b.model.materials = {material};
    return g3dwriter::save(out + "/models/" + name, b.model);
}

g3dwriter::Point fileVector(P3 n) {
    return {static_cast<int32_t>(std::lround(n.x * 65536)), static_cast<int32_t>(std::lround(n.y * 65536)),
            static_cast<int32_t>(std::lround(n.z * 65536))};
}

bool writeCube(const std::string& out) {
    Builder b;
    uint16_t c[8];
    for (int i = 0; i < 8; ++i) c[i] = b.point({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
    for (int i = 0; i < 8; ++i) {
        P3 p = b.at(c[i]);
        b.model.normals.push_back(fileVector(p * (1 / std::sqrt(3.0))));
    }
    const uint16_t uv[8] = {0, 0, 256, 0, 256, 256, 0, 256};
    // Each face: the axis it lies across and its side; corners go round it.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            int bit = 1 << axis, u = 1 << ((axis + 1) % 3), w = 1 << ((axis + 2) % 3);
            int base = side ? bit : 0;
            uint16_t v[4] = {c[base], c[base | u], c[base | u | w], c[base | w]};
            P3 facing{0, 0, 0};
            (axis == 0 ? facing.x : axis == 1 ? facing.y : facing.z) = side ? 1 : -1;
            b.quad(v, uv, facing);
        }
    }
    return saveModel(out, "cube.g3d", b, "crate.bmp");
}

// Rings of `around` vertices along a centre line; faces show inward.
bool writeTube(const std::string& out, const char* name, int steps, const std::function<void(double, P3&, P3&, P3&)>& frame) {
    const int around = 12;
    const double radius = 3.0;
    Builder b;
    std::vector<uint16_t> ring;
    for (int s = 0; s <= steps; ++s) {
        P3 centre, side, up;
        frame(static_cast<double>(s) / steps, centre, side, up);
        for (int a = 0; a < around; ++a) {
            double phi = 2 * PI * a / around;
            ring.push_back(b.point(centre + side * (radius * std::cos(phi)) + up * (radius * std::sin(phi))));
        }
    }
    for (int s = 0; s < steps; ++s) {
        for (int a = 0; a < around; ++a) {
            int a1 = (a + 1) % around;
            uint16_t v[4] = {ring[s * around + a], ring[s * around + a1], ring[(s + 1) * around + a1],
                             ring[(s + 1) * around + a]};
            // The texture repeats three times round the tube and once per step along it.
            const uint16_t u0 = static_cast<uint16_t>((a % 4) * 64), u1 = static_cast<uint16_t>(u0 + 64);
            const uint16_t uv[8] = {u0, 0, u1, 0, u1, 256, u0, 256};
            P3 mid = (b.at(v[0]) + b.at(v[2])) * 0.5;
            P3 centre, side, up;
            frame((s + 0.5) / steps, centre, side, up);
            b.quad(v, uv, centre - mid);
        }
    }
    return saveModel(out, name, b, "tube.bmp");
}

bool writeShip(const std::string& out, const char* name = "ship.g3d", double scale = 1.0) {
    Builder b;
    auto at = [scale](double x, double y, double z) { return P3{x * scale, y * scale, z * scale}; };
    uint16_t nose = b.point(at(0, 0, 2.0));
    uint16_t left = b.point(at(-1.5, 0.3, -1.5));
    uint16_t right = b.point(at(1.5, 0.3, -1.5));
    uint16_t top = b.point(at(0, -0.6, -1.2));
    uint16_t belly = b.point(at(0, 0.4, -1.5));
    const uint16_t wingL[6] = {128, 0, 0, 256, 128, 200};
    const uint16_t wingR[6] = {128, 0, 256, 256, 128, 200};
    b.triangle(nose, left, top, wingL, {-1, -1, 0.3});
    b.triangle(nose, top, right, wingR, {1, -1, 0.3});
    b.triangle(nose, belly, left, wingL, {-0.3, 1, 0});
    b.triangle(nose, right, belly, wingR, {0.3, 1, 0});
    // The tail plates carry no texture coordinates: they take texel 0,
    // the dark exhaust colour of the skin.
    b.triangle(left, belly, top, nullptr, {0, 0, -1});
    b.triangle(right, top, belly, nullptr, {0, 0, -1});
    return saveModel(out, name, b, "ship.bmp");
}

// A 64 x 64 texture from a palette ramp between two colours (plus a
// highlight ramp in the upper half) and a pattern giving an index per texel.
bool writeTexture(const std::string& out, const char* name, bmpwriter::Colour dark, bmpwriter::Colour light,
                  bmpwriter::Colour glow, const std::function<int(int, int)>& pattern) {
    bmpwriter::Picture p;
    p.width = p.height = 64;
    p.bitsPerPixel = 8;
    p.palette.resize(256);
    auto mix = [](bmpwriter::Colour a, bmpwriter::Colour c, int t, int n) {
        return bmpwriter::Colour{static_cast<uint8_t>(a.r + (c.r - a.r) * t / n),
                                 static_cast<uint8_t>(a.g + (c.g - a.g) * t / n),
                                 static_cast<uint8_t>(a.b + (c.b - a.b) * t / n), 0};
    };
    for (int i = 0; i < 128; ++i) p.palette[i] = mix(dark, light, i, 127);
    for (int i = 0; i < 128; ++i) p.palette[128 + i] = mix(light, glow, i, 127);
    p.indices.resize(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int v = pattern(x, y);
            p.indices[y * 64 + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return bmpwriter::save(out + "/materials/" + name, p);
}

// A small repeatable noise in 0..15.
int grain(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h >> 16) & 15);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_models OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = writeCube(out);
    ok &= writeTube(out, "tube_straight.g3d", 2, [](double t, P3& c, P3& side, P3& up) {
        c = {0, 0, 10.0 * t};
        side = {1, 0, 0};
        up = {0, -1, 0};
    });
    // The track turns one bend shape every way; the numbered names are the
    // variants a track asks for by the side it enters from.
    for (const char* name : {"tube_bend.g3d", "tube_bend_0.g3d", "tube_bend_2.g3d", "tube_bend_4.g3d", "tube_bend_5.g3d"})
        ok &= writeTube(out, name, 6, [](double t, P3& c, P3& side, P3& up) {
            const double bend = 10.0, th = t * PI / 2;
            c = {bend - bend * std::cos(th), 0, bend * std::sin(th)};
            side = {std::cos(th), 0, -std::sin(th)};
            up = {0, -1, 0};
        });
    ok &= writeShip(out);
    // The same wedge at racing size: about a unit long once the race
    // scales ships up, so five fit side by side in a tube.
    ok &= writeShip(out, "racer.g3d", 0.2);

    // Crate: planks with a frame and a cross brace.
    ok &= writeTexture(out, "crate.bmp", {40, 24, 10, 0}, {170, 120, 60, 0}, {230, 200, 140, 0}, [](int x, int y) {
        bool frame = x < 5 || x > 58 || y < 5 || y > 58;
        bool brace = std::abs(x - y) < 4 || std::abs(x + y - 63) < 4;
        int plank = (y / 9) % 2 ? 70 : 90;
        return frame ? 150 + grain(x, y) : brace ? 110 + grain(x, y) : plank + grain(x, y) - (x % 16 == 0 ? 40 : 0);
    });
    // Tube: steel panels with dark seams and a glowing guide stripe.
    ok &= writeTexture(out, "tube.bmp", {10, 14, 30, 0}, {90, 110, 150, 0}, {140, 240, 255, 0}, [](int x, int y) {
        if (x < 2 || y < 2) return 5;
        if (x >= 28 && x < 36) return 200 + (std::abs(y % 16 - 8) * 6);
        return 60 + grain(x / 2, y / 2) + (y < 8 ? 30 : 0);
    });
    // Ship: red paint with a white stripe; texel 0 (bottom-left) is the exhaust black.
    ok &= writeTexture(out, "ship.bmp", {0, 0, 0, 0}, {200, 30, 20, 0}, {255, 255, 255, 0}, [](int x, int y) {
        if (y == 63 && x == 0) return 0;
        if (std::abs(x - 32) < 5) return 250;
        return 90 + grain(x, y) + (y < 20 ? 30 : 0);
    });
    // Ship skins: one paint colour per ship, and per skin a stripe colour
    // and a lighter or darker coat.
    static const bmpwriter::Colour paints[6] = {{200, 30, 20, 0},  {30, 90, 210, 0},  {230, 180, 20, 0},
                                                {40, 170, 60, 0},  {150, 40, 190, 0}, {220, 220, 230, 0}};
    static const bmpwriter::Colour stripes[5] = {
        {255, 255, 255, 0}, {20, 20, 20, 0}, {255, 140, 0, 0}, {0, 220, 255, 0}, {255, 40, 120, 0}};
    for (int ship = 1; ship <= 6; ++ship) {
        for (int skin = 1; skin <= 5; ++skin) {
            const bmpwriter::Colour& paint = paints[ship - 1];
            const int coat = 70 + skin * 8;
            const std::string name = "ship_" + std::to_string(ship) + "_" + std::to_string(skin) + ".bmp";
            ok &= writeTexture(out, name.c_str(), {0, 0, 0, 0}, paint, stripes[skin - 1], [coat](int x, int y) {
                if (y == 63 && x == 0) return 0;
                if (std::abs(x - 32) < 5) return 250;
                return coat + grain(x, y) + (y < 20 ? 30 : 0);
            });
        }
    }
    if (!ok) {
        std::fprintf(stderr, "gen_models: could not write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}

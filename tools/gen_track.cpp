// Writes what every demo track needs beside its tube pieces:
//   models/objects/gamename.g3d  the title board over the piece after the
//                                start line: 12 x 3 units, showing both ways
//   materials/names/race01.bmp .. race24.bmp  the board's picture per race
//                                (named after the race's sound file)
// The board stands across its local z axis; the track turns it with the
// piece it stands on.
#include "tools/common/bmp_writer.h"
#include "tools/common/g3d_writer.h"

#include <cstdio>
#include <string>

namespace {

bool writeBoard(const std::string& out) {
    g3dwriter::Model m;
    const double hx = 6.0, hy = 1.5;
    const double corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    for (const auto& c : corners)
        m.vertices.push_back({g3dwriter::fileUnits(c[0]), g3dwriter::fileUnits(c[1]), 0});
    // Corner order a, b, c, d shows toward +z; a, d, c, b toward -z (the
    // side an oncoming ship sees). The picture reads left to right from -z.
    g3dwriter::Quad front, back;
    const uint16_t frontOrder[4] = {0, 3, 2, 1}, backOrder[4] = {0, 1, 2, 3};
    const uint16_t u[4] = {0, 256, 256, 0}, v[4] = {0, 0, 256, 256};
    for (int i = 0; i < 4; ++i) {
        front.vertex[i] = frontOrder[i];
        front.u[i] = u[frontOrder[i]];
        front.v[i] = v[frontOrder[i]];
        back.vertex[i] = backOrder[i];
        back.u[i] = static_cast<uint16_t>(256 - u[backOrder[i]]);
        back.v[i] = v[backOrder[i]];
    }
    m.quads = {front, back};
    m.materials = {"crate.bmp"};
    return g3dwriter::save(out + "/models/objects/gamename.g3d", m);
}

// A dark board with a light frame and one lit block per race number
// (tens as tall blocks, units as short ones), so each race's board differs.
bool writeNamePicture(const std::string& out, int race) {
    bmpwriter::Picture p;
    p.width = p.height = 64;
    p.bitsPerPixel = 8;
    // Textures are read with a full 256-entry palette.
    p.palette.assign(256, {20, 20, 40, 0});
    p.palette[1] = {230, 230, 250, 0};
    p.palette[2] = {255, 190, 40, 0};
    p.indices.assign(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < 3 || x > 60 || y < 3 || y > 60) p.indices[y * 64 + x] = 1;
    const int tens = race / 10, units = race % 10;
    for (int b = 0; b < tens + units; ++b) {
        const bool tall = b < tens;
        const int x0 = 6 + b * 5;
        for (int y = tall ? 16 : 26; y < 48; ++y)
            for (int x = x0; x < x0 + 3 && x < 60; ++x) p.indices[y * 64 + x] = 2;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "race%02d.bmp", race);
    return bmpwriter::save(out + "/materials/names/" + name, p);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_track OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = writeBoard(out);
    for (int race = 1; race <= 24; ++race) ok &= writeNamePicture(out, race);
    return ok ? 0 : 1;
}

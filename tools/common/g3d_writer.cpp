/*
 * Serialises a Model into one byte vector, chunk after chunk, and hands it to the BMP writer's
 * file routine to store. Empty lists leave out their chunk, while the magic and HEAD are always
 * written, so even an empty model gives 16 bytes. Chunk heads carry a count of entries and no byte
 * length, so the record layouts in encode have to match what a reader expects exactly.
 */
#include "tools/common/g3d_writer.h"

#include "tools/common/bmp_writer.h"

#include <cmath>

namespace g3dwriter {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

// The tag must have at least four characters, as exactly four are copied without a terminator.
void putChunkHead(std::vector<uint8_t>& out, const char* tag, uint32_t count) {
    out.insert(out.end(), tag, tag + 4);
    put32(out, 0);
    put32(out, count);
}

// 1.0 becomes 655360, so the 32-bit result holds lengths up to roughly 3276 units either way.
int32_t fileUnits(double units) { return static_cast<int32_t>(std::lround(units * 65536.0 * 10.0)); }

namespace {

void putPoints(std::vector<uint8_t>& out, const std::vector<Point>& points) {
    for (const Point& p : points) {
        put32(out, static_cast<uint32_t>(p.x));
        put32(out, static_cast<uint32_t>(p.y));
        put32(out, static_cast<uint32_t>(p.z));
    }
}

}  // namespace

std::vector<uint8_t> encode(const Model& m) {
    std::vector<uint8_t> out = {'G', '3', 'D', 'M'};
    putChunkHead(out, "HEAD", 7);
    if (!m.vertices.empty()) {
        putChunkHead(out, "COOR", static_cast<uint32_t>(m.vertices.size()));
        // COOR has one extra word between its head and the points; NORM has none.
        put32(out, 0);
        putPoints(out, m.vertices);
    }
    if (!m.normals.empty()) {
        putChunkHead(out, "NORM", static_cast<uint32_t>(m.normals.size()));
        putPoints(out, m.normals);
    }
    if (!m.triangles.empty()) {
        putChunkHead(out, "G3PF", static_cast<uint32_t>(m.triangles.size()));
        for (const Triangle& t : m.triangles) {
            out.push_back(t.flags);
            put16(out, 0);
            for (uint16_t v : t.vertex) put16(out, v);
            put16(out, 0);
            // The flags decide the record length: 11 bytes at least, 4 more for the spare word and
            // 12 for texture coordinates, in that order.
            if (t.flags & TRI_SPARE) put32(out, 0);
            if (t.flags & TRI_TEXTURED)
                for (int i = 0; i < 3; ++i) {
                    put16(out, t.u[i]);
                    put16(out, t.v[i]);
                }
        }
    }
    if (!m.quads.empty()) {
        putChunkHead(out, "G4PF", static_cast<uint32_t>(m.quads.size()));
        for (const Quad& q : m.quads) {
            out.push_back(q.flags);
            put16(out, 0);
            for (uint16_t v : q.vertex) put16(out, v);
            put16(out, 0);
            // Unlike triangles, quads store their coordinates whatever the flags say, so each
            // record is 29 bytes.
            for (int i = 0; i < 4; ++i) {
                put16(out, q.u[i]);
                put16(out, q.v[i]);
            }
        }
    }
    if (!m.materials.empty()) {
        putChunkHead(out, "TMAP", static_cast<uint32_t>(m.materials.size()));
        for (const std::string& name : m.materials) {
            put32(out, 0);
            // The name field is always 20 bytes, filled up with spaces and without a terminating
            // zero.
            for (size_t i = 0; i < 20; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : ' ');
        }
    }
    return out;
}

bool save(const std::string& path, const Model& model) { return bmpwriter::writeFile(path, encode(model)); }

}  // namespace g3dwriter

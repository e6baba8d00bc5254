// Writes .g3d models for the data generators and the tests: the magic,
// a HEAD chunk of version 7, then COOR, NORM, G3PF, G4PF and TMAP chunks
// for whatever the model holds, every field little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace g3dwriter {

// Coordinates as the file stores them: ten times the 16.16 value.
struct Point {
    int32_t x = 0, y = 0, z = 0;
};

// Triangle flags: bit 0 adds four spare bytes, bit 1 stores texture
// coordinates.
constexpr uint8_t TRI_SPARE = 1;
constexpr uint8_t TRI_TEXTURED = 2;

struct Triangle {
    uint8_t flags = TRI_TEXTURED;
    uint16_t vertex[3] = {};
    uint16_t u[3] = {}, v[3] = {};  // 256 = one texture side
};

struct Quad {
    uint8_t flags = 0;
    uint16_t vertex[4] = {};
    uint16_t u[4] = {}, v[4] = {};
};

struct Model {
    std::vector<Point> vertices;
    std::vector<Point> normals;
    std::vector<Triangle> triangles;
    std::vector<Quad> quads;
    // Every name goes into the TMAP chunk (the last one counts); none
    // writes no TMAP chunk. Longer than 20 characters is cut.
    std::vector<std::string> materials;
};

// The file coordinate of a length in world units (1.0 = 0x10000).
int32_t fileUnits(double units);

std::vector<uint8_t> encode(const Model& model);

// Creates the parent folders and writes the file; false on failure.
bool save(const std::string& path, const Model& model);

// Chunk head: tag, a skipped word, the count.
void putChunkHead(std::vector<uint8_t>& out, const char* tag, uint32_t count);
void put16(std::vector<uint8_t>& out, uint32_t v);
void put32(std::vector<uint8_t>& out, uint32_t v);

}  // namespace g3dwriter

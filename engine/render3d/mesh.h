// Meshes: the parsed form of a .g3d model, shared through meshCache.
#pragma once

#include "engine/render3d/fixed_math.h"

#include <cstdint>

// One corner of a face: texture u and v in 1/256 of the texture side, and
// the index of its vertex.
struct FaceCorner {
    int32_t u, v, vertex;
};

// Sixteen words: the kind word, four corners (a triangle leaves the fourth
// unset) and three spare words.
struct MeshFace {
    int32_t kind;  // the file's flag byte << 8 | the corner count (3 or 4)
    FaceCorner corners[4];
    int32_t spare[3];

    int32_t cornerCount() const { return kind & 0xFF; }
    int32_t flags() const { return (kind >> 8) & 0xFF; }
};
static_assert(sizeof(MeshFace) == 16 * sizeof(int32_t));

struct Mesh {
    char* material = nullptr;  // texture file name, trailing blanks removed
    int32_t vertexCount = 0;
    int32_t normalCount = 0;
    int32_t faceCount = 0;  // triangles first, then quads
    Vec3* vertices = nullptr;
    Vec3* normals = nullptr;  // as stored in the file; unused by the renderer
    MeshFace* faces = nullptr;
    int32_t radius = 0;  // half the diagonal of the box
    Vec3 boxMin{0, 0, 0};
    Vec3 boxMax{0, 0, 0};

    // A new mesh owning copies of the name and the three arrays.
    Mesh* clone() const;
    // Frees the name and the arrays (each when present) and clears them.
    void freeArrays();
};

// Builds a mesh from a whole .g3d file in memory (the buffer stays the
// caller's). Null when the magic is not "G3DM" or a HEAD chunk gives a
// version other than 7. The reader never reads past the buffer: a chunk
// that runs past the end keeps the records that fit whole and ends the
// file there; faces that index a missing vertex are dropped.
Mesh* parseG3d(const uint8_t* data, uint32_t length);

// freeArrays, then the record.
void freeMesh(Mesh* mesh);

/*
 * Turns the bytes of a model file into a heap-owned Mesh, and copies and frees such meshes.
 * parseG3d walks the buffer with one position, matches four-byte tags and limits each chunk's
 * record count to what the remaining bytes can hold. Chunks may come in any order, so face corners
 * are checked against the vertices only after the walk. A parse that fails midway frees the
 * half-built mesh, which works because each array is its own heap block or null.
 */
#include "engine/render3d/mesh.h"

#include "engine/foundation/heap.h"
#include "engine/render3d/asset_bytes.h"

#include <cstring>

namespace {

int32_t readI32(const uint8_t* p) { return static_cast<int32_t>(readLe32(p)); }

bool tagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Zero-filled heap array; null when the size does not fit the heap's
// 32-bit request.
template <typename T>
T* allocArray(uint64_t count) {
    // The product is taken in 64 bits so that a huge count fails the test below instead of
    // wrapping to a small size.
    uint64_t bytes = count * sizeof(T);
    if (bytes > 0x7FFFFFFF)
        return nullptr;
    void* p = heapAlloc(static_cast<int32_t>(bytes));
    std::memset(p, 0, static_cast<size_t>(bytes));
    return static_cast<T*>(p);
}

template <typename T>
T* copyArray(const T* src, int32_t count) {
    if (src == nullptr)
        return nullptr;
    T* dst = allocArray<T>(static_cast<uint64_t>(count));
    std::memcpy(dst, src, sizeof(T) * static_cast<size_t>(count));
    return dst;
}

char* copyName(const char* s, size_t n) {
    char* d = static_cast<char*>(heapAlloc(static_cast<int32_t>(n + 1)));
    std::memcpy(d, s, n);
    d[n] = 0;
    return d;
}

constexpr uint32_t CHUNK_HEAD = 12;
constexpr uint32_t VERTEX_BYTES = 12;
constexpr uint32_t TRIANGLE_MIN_BYTES = 11;
constexpr uint32_t QUAD_BYTES = 29;
constexpr uint32_t MATERIAL_BYTES = 24;
constexpr int32_t BOX_START = 0x75300000;  // 30000.0

bool readVertices(Mesh& m, const uint8_t* p, uint32_t n) {
    // A later COOR chunk replaces the earlier points. If the allocation fails the pointer is null,
    // so freeMesh does not meet the freed block again.
    heapFree(m.vertices);
    m.vertices = allocArray<Vec3>(n);
    if (m.vertices == nullptr)
        return false;
    m.vertexCount = static_cast<int32_t>(n);
    // The box starts inside out. Coordinates divided by 10 stay within about 3277 units of zero,
    // so the first vertex replaces all six bounds.
    Vec3 lo{BOX_START, BOX_START, BOX_START}, hi{-BOX_START, -BOX_START, -BOX_START};
    for (uint32_t i = 0; i < n; ++i, p += VERTEX_BYTES) {
        // The file holds ten times the 16.16 value: 655360 becomes 65536, or 1.0. The division
        // truncates toward zero.
        Vec3 v{readI32(p) / 10, readI32(p + 4) / 10, readI32(p + 8) / 10};
        m.vertices[i] = v;
        if (v.x < lo.x) lo.x = v.x;
        if (v.y < lo.y) lo.y = v.y;
        if (v.z < lo.z) lo.z = v.z;
        if (v.x > hi.x) hi.x = v.x;
        if (v.y > hi.y) hi.y = v.y;
        if (v.z > hi.z) hi.z = v.z;
    }
    if (n == 0) {
        // No points, no box: the start values would give a nonsense radius.
        m.boxMin = m.boxMax = Vec3{0, 0, 0};
        m.radius = 0;
        return true;
    }
    m.boxMin = lo;
    m.boxMax = hi;
    // With 8 fraction bits left, the squares carry 16, which is the format sqrt16 takes. A box of
    // 6 by 2 by 3 units gives 1536, 512 and 768, a sum of 49.0, a diagonal of 7.0 and a radius of
    // 3.5.
    uint32_t dx = static_cast<uint32_t>(wrapSub(hi.x, lo.x) >> 8);
    uint32_t dy = static_cast<uint32_t>(wrapSub(hi.y, lo.y) >> 8);
    uint32_t dz = static_cast<uint32_t>(wrapSub(hi.z, lo.z) >> 8);
    m.radius = sqrt16(dx * dx + dy * dy + dz * dz) >> 1;
    return true;
}

// Reads up to count triangle records; returns the bytes used and sets
// *done to the records read whole.
uint32_t readTriangles(MeshFace* faces, const uint8_t* p, uint32_t avail, uint32_t count, uint32_t* done) {
    uint32_t used = 0, i = 0;
    for (; i < count; ++i) {
        // The flag byte has to be readable before it can tell the full size, hence two tests. used
        // never exceeds avail, so the subtraction cannot wrap.
        if (avail - used < TRIANGLE_MIN_BYTES)
            break;
        const uint8_t* r = p + used;
        uint8_t flags = r[0];
        // Bit 0 adds 4 bytes and bit 1 adds 12, so a record takes 11, 15, 23 or 27 bytes.
        uint32_t size = TRIANGLE_MIN_BYTES + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 12 : 0);
        if (avail - used < size)
            break;
        MeshFace& f = faces[i];
        f.kind = (flags << 8) | 3;
        for (int c = 0; c < 3; ++c)
            f.corners[c].vertex = readLe16(r + 3 + 2 * c);
        // Without bit 1 the corners keep u and v at the 0 that allocArray left.
        if (flags & 2) {
            const uint8_t* uv = r + TRIANGLE_MIN_BYTES + ((flags & 1) ? 4 : 0);
            for (int c = 0; c < 3; ++c) {
                f.corners[c].u = readLe16(uv + 4 * c);
                f.corners[c].v = readLe16(uv + 4 * c + 2);
            }
        }
        used += size;
    }
    *done = i;
    return used;
}

void readQuads(MeshFace* faces, const uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += QUAD_BYTES) {
        MeshFace& f = faces[i];
        f.kind = (p[0] << 8) | 4;
        for (int c = 0; c < 4; ++c) {
            f.corners[c].vertex = readLe16(p + 3 + 2 * c);
            f.corners[c].u = readLe16(p + 13 + 4 * c);
            f.corners[c].v = readLe16(p + 15 + 4 * c);
        }
    }
}

// Called once for each TMAP record, so the last one decides the material, and an empty last name
// clears it.
void setMaterial(Mesh& m, const uint8_t* name20) {
    size_t n = 0;
    while (n < 20 && name20[n] != 0) ++n;
    if (n == 0) {
        // An empty name names no file: the mesh has no material.
        heapFree(m.material);
        m.material = nullptr;
        return;
    }
    // end stops at 1, so a name made only of blanks is kept as a single blank.
    size_t end = n;
    while (end > 1 && name20[end - 1] == ' ') --end;
    heapFree(m.material);
    m.material = copyName(reinterpret_cast<const char*>(name20), end);
}

// Faces whose corners index missing vertices are dropped, keeping order.
void dropBrokenFaces(Mesh& m) {
    // kept never passes i, so the copy overwrites only faces already tested. With no vertices
    // every face goes.
    int32_t kept = 0;
    for (int32_t i = 0; i < m.faceCount; ++i) {
        const MeshFace& f = m.faces[i];
        bool ok = true;
        for (int c = 0; c < f.cornerCount(); ++c)
            ok &= f.corners[c].vertex < m.vertexCount;
        if (ok)
            m.faces[kept++] = f;
    }
    m.faceCount = kept;
}

}  // namespace

Mesh* parseG3d(const uint8_t* data, uint32_t length) {
    if (data == nullptr || length < 4 || !tagIs(data, "G3DM"))
        return nullptr;
    Mesh* m = new Mesh;
    uint32_t pos = 4;
    bool cut = false;  // a chunk ran past the end: nothing after it is read
    // pos can pass length only when a COOR chunk has fewer than 4 bytes left, and that sets cut;
    // otherwise it goes no further than length, so length - pos does not wrap.
    while (pos != length && !cut) {
        if (length - pos < 4)
            break;
        const uint8_t* tag = data + pos;
        bool known = tagIs(tag, "HEAD") || tagIs(tag, "COOR") || tagIs(tag, "NORM") || tagIs(tag, "G3PF") ||
                     tagIs(tag, "G4PF") || tagIs(tag, "TMAP");
        if (!known) {
            // Unrecognised data is skipped four bytes at a time, so a tag is found only at a
            // multiple of four from where the last chunk ended.
            pos += 4;
            continue;
        }
        if (length - pos < CHUNK_HEAD)
            break;
        uint32_t count = readLe32(tag + 8);
        uint32_t start = pos + CHUNK_HEAD;
        uint32_t avail = length - start;
        const uint8_t* body = data + start;

        if (tagIs(tag, "HEAD")) {
            if (count != 7) {
                freeMesh(m);
                return nullptr;
            }
            pos = start;
        } else if (tagIs(tag, "COOR")) {
            uint32_t room = avail < 4 ? 0 : (avail - 4) / VERTEX_BYTES;
            uint32_t n = count < room ? count : room;
            if (!readVertices(*m, body + 4, n)) {
                freeMesh(m);
                return nullptr;
            }
            cut = n < count || avail < 4;
            pos = start + 4 + n * VERTEX_BYTES;
        } else if (tagIs(tag, "NORM")) {
            uint32_t room = avail / VERTEX_BYTES;
            uint32_t n = count < room ? count : room;
            heapFree(m->normals);
            m->normals = allocArray<Vec3>(n);
            if (m->normals == nullptr) {
                freeMesh(m);
                return nullptr;
            }
            m->normalCount = static_cast<int32_t>(n);
            for (uint32_t i = 0; i < n; ++i) {
                const uint8_t* p = body + i * VERTEX_BYTES;
                m->normals[i] = Vec3{readI32(p), readI32(p + 4), readI32(p + 8)};
            }
            cut = n < count;
            pos = start + n * VERTEX_BYTES;
        } else if (tagIs(tag, "G3PF")) {
            // The smallest record size only bounds the array; readTriangles finds how many records
            // fit. With 50 bytes left and a count of 4, room is 4, yet 27-byte records yield 1
            // face and set cut.
            uint32_t room = avail / TRIANGLE_MIN_BYTES;
            uint32_t cap = count < room ? count : room;
            // This replaces all faces read so far, quads included, whereas G4PF appends.
            heapFree(m->faces);
            m->faces = allocArray<MeshFace>(cap);
            if (m->faces == nullptr) {
                freeMesh(m);
                return nullptr;
            }
            uint32_t done = 0;
            pos = start + readTriangles(m->faces, body, avail, cap, &done);
            m->faceCount = static_cast<int32_t>(done);
            cut = done < count;
        } else if (tagIs(tag, "G4PF")) {
            uint32_t room = avail / QUAD_BYTES;
            uint32_t n = count < room ? count : room;
            uint64_t total = static_cast<uint64_t>(m->faceCount) + n;
            MeshFace* grown = allocArray<MeshFace>(total);
            if (grown == nullptr) {
                freeMesh(m);
                return nullptr;
            }
            // faces is still null when no face chunk came before, and memcpy must not be given
            // null even for 0 bytes.
            if (m->faceCount > 0)
                std::memcpy(grown, m->faces, sizeof(MeshFace) * static_cast<size_t>(m->faceCount));
            heapFree(m->faces);
            m->faces = grown;
            readQuads(m->faces + m->faceCount, body, n);
            m->faceCount = static_cast<int32_t>(total);
            cut = n < count;
            pos = start + n * QUAD_BYTES;
        } else {  // TMAP
            uint32_t room = avail / MATERIAL_BYTES;
            uint32_t n = count < room ? count : room;
            for (uint32_t i = 0; i < n; ++i)
                setMaterial(*m, body + i * MATERIAL_BYTES + 4);
            cut = n < count;
            pos = start + n * MATERIAL_BYTES;
        }
    }
    // Waits until here because a COOR chunk may follow the faces or replace the vertices they
    // index.
    dropBrokenFaces(*m);
    return m;
}

Mesh* Mesh::clone() const {
    Mesh* c = new Mesh;
    c->material = material ? copyName(material, std::strlen(material)) : nullptr;
    c->vertexCount = vertexCount;
    c->normalCount = normalCount;
    c->faceCount = faceCount;
    c->vertices = copyArray(vertices, vertexCount);
    c->normals = copyArray(normals, normalCount);
    c->faces = copyArray(faces, faceCount);
    c->radius = radius;
    c->boxMin = boxMin;
    c->boxMax = boxMax;
    return c;
}

void Mesh::freeArrays() {
    heapFree(material);
    heapFree(vertices);
    heapFree(normals);
    heapFree(faces);
    // Clearing the pointers keeps a second call from freeing the blocks again. The counts stay as
    // they were, so they no longer describe any array.
    material = nullptr;
    vertices = nullptr;
    normals = nullptr;
    faces = nullptr;
}

void freeMesh(Mesh* mesh) {
    if (mesh == nullptr)
        return;
    mesh->freeArrays();
    delete mesh;
}

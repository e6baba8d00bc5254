/*
 * Builds small models in memory, encodes them with g3dwriter, parses the bytes back and compares
 * the mesh with what went in. Several tests first patch, cut or extend the encoded bytes, so they
 * depend on the encoder's layout: 4 bytes of magic, 12 bytes of HEAD, further chunks from offset
 * 16, and a material name in the last 20 bytes. A null result means the bytes were refused
 * outright; damage after the header still gives a mesh, holding what could be read.
 */
#include "engine/render3d/fixed_math.h"
#include "engine/render3d/mesh.h"
#include "tools/common/g3d_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Lets a unique_ptr release a mesh through freeMesh instead of delete. unique_ptr does not call it
// for null, so a refused parse needs no special case.
struct MeshDeleter {
    void operator()(Mesh* m) const { freeMesh(m); }
};
using MeshPtr = std::unique_ptr<Mesh, MeshDeleter>;

// Takes ownership of the parser's raw pointer. Callers often pass a temporary vector that dies
// with the statement, so the checks after it need a mesh that holds its own data.
MeshPtr parse(const std::vector<uint8_t>& bytes) {
    return MeshPtr(parseG3d(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// A square with sides of one unit at z = 0: 655360 is 10 * 65536, and the parser divides by ten,
// leaving 1.0 in 16.16 fixed point. Indices 0 to 3 are the valid ones.
g3dwriter::Model unitSquare() {
    g3dwriter::Model m;
    m.vertices = {{0, 0, 0}, {655360, 0, 0}, {655360, 655360, 0}, {0, 655360, 0}};
    return m;
}

class G3dTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite parses a model or calls sqrt16.
    static void SetUpTestSuite() { initMathTables(); }
};

TEST_F(G3dTest, RoundTripTrianglesWithAndWithoutTextureCoordinates) {
    g3dwriter::Model m = unitSquare();
    g3dwriter::Triangle textured;
    textured.flags = g3dwriter::TRI_TEXTURED;
    textured.vertex[0] = 0; textured.vertex[1] = 1; textured.vertex[2] = 2;
    textured.u[0] = 0; textured.v[0] = 256; textured.u[1] = 255; textured.v[1] = 7;
    // 65535 has to come back as it is and not as -1, so the coordinate must be read as unsigned 16
    // bits.
    textured.u[2] = 65535; textured.v[2] = 128;
    g3dwriter::Triangle plain;
    plain.flags = 0x40;  // no coordinates; other flag bits are kept
    plain.vertex[0] = 3; plain.vertex[1] = 2; plain.vertex[2] = 0;
    // The spare bytes are tried both with and without texture coordinates. This record is not the
    // last one, so failing to skip its spare bytes would also shift the triangle after it.
    g3dwriter::Triangle spare = textured;
    spare.flags = g3dwriter::TRI_TEXTURED | g3dwriter::TRI_SPARE;
    g3dwriter::Triangle spareOnly = plain;
    spareOnly.flags = g3dwriter::TRI_SPARE;
    m.triangles = {textured, plain, spare, spareOnly};
    m.materials = {"rock.bmp"};

    MeshPtr mesh = parse(g3dwriter::encode(m));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->faceCount, 4);
    const MeshFace& f0 = mesh->faces[0];
    // kind holds the flags above the low byte and the corner count in it: flags 2 with 3 corners
    // give 515.
    EXPECT_EQ(f0.kind, (2 << 8) | 3);
    EXPECT_EQ(f0.cornerCount(), 3);
    const int32_t u[3] = {0, 255, 65535}, v[3] = {256, 7, 128};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(f0.corners[c].vertex, c);
        EXPECT_EQ(f0.corners[c].u, u[c]);
        EXPECT_EQ(f0.corners[c].v, v[c]);
        EXPECT_EQ(mesh->faces[2].corners[c].u, u[c]);  // the spare bytes are skipped
        EXPECT_EQ(mesh->faces[2].corners[c].v, v[c]);
        EXPECT_EQ(mesh->faces[1].corners[c].u, 0);
        EXPECT_EQ(mesh->faces[1].corners[c].v, 0);
    }
    EXPECT_EQ(mesh->faces[1].kind, (0x40 << 8) | 3);
    EXPECT_EQ(mesh->faces[1].flags(), 0x40);
    EXPECT_EQ(mesh->faces[1].corners[0].vertex, 3);
    EXPECT_EQ(mesh->faces[2].kind, (3 << 8) | 3);
    EXPECT_EQ(mesh->faces[3].kind, (1 << 8) | 3);
    EXPECT_EQ(mesh->faces[3].corners[1].vertex, 2);
    EXPECT_STREQ(mesh->material, "rock.bmp");
}

// Triangles fill the front of the face array and quads follow, so quad i is face 10 + i and ends
// its kind in 4 instead of 3.
TEST_F(G3dTest, RoundTripQuadsAfterTriangles) {
    g3dwriter::Model m = unitSquare();
    for (int i = 0; i < 10; ++i) {
        g3dwriter::Triangle t;
        t.vertex[0] = 0; t.vertex[1] = 1; t.vertex[2] = static_cast<uint16_t>(2 + i % 2);
        m.triangles.push_back(t);
    }
    for (int i = 0; i < 5; ++i) {
        // A quad keeps its coordinates whatever its flags: 0x10 lacks the textured bit, yet u and
        // v are expected back. For i = 1 and c = 3 the vertex is 0, u is 193 and v is 64.
        g3dwriter::Quad q;
        q.flags = static_cast<uint8_t>(0x10 + i);
        for (int c = 0; c < 4; ++c) {
            q.vertex[c] = static_cast<uint16_t>((c + i) % 4);
            q.u[c] = static_cast<uint16_t>(c * 64 + i);
            q.v[c] = static_cast<uint16_t>(256 - c * 64);
        }
        m.quads.push_back(q);
    }
    MeshPtr mesh = parse(g3dwriter::encode(m));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->faceCount, 15);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(mesh->faces[i].cornerCount(), 3);
    for (int i = 0; i < 5; ++i) {
        const MeshFace& f = mesh->faces[10 + i];
        EXPECT_EQ(f.kind, ((0x10 + i) << 8) | 4);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(f.corners[c].vertex, (c + i) % 4);
            EXPECT_EQ(f.corners[c].u, c * 64 + i);
            EXPECT_EQ(f.corners[c].v, 256 - c * 64);
        }
    }
}

TEST_F(G3dTest, CoordinatesScaleByTenBoxAndRadius) {
    g3dwriter::Model m;
    // The odd values show the rounding of the division by ten: -655365 gives -65536, not -65537,
    // and 19 and -19 give 1 and -1.
    m.vertices = {{655360, -655365, 19}, {-6553600, 1310720, -19}, {0, 0, 6553600}};
    m.normals = {{1, -2, 3}, {0x7FFFFFFF, 0, -0x7FFFFFFF}};
    MeshPtr mesh = parse(g3dwriter::encode(m));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->vertices[0].x, 0x10000);
    EXPECT_EQ(mesh->vertices[0].y, -0x10000);  // truncates toward zero
    EXPECT_EQ(mesh->vertices[0].z, 1);
    EXPECT_EQ(mesh->vertices[1].x, -0xA0000);
    EXPECT_EQ(mesh->vertices[1].z, -1);
    EXPECT_EQ(mesh->boxMin.x, -0xA0000);
    EXPECT_EQ(mesh->boxMax.x, 0x10000);
    EXPECT_EQ(mesh->boxMin.y, -0x10000);
    EXPECT_EQ(mesh->boxMax.y, 0x20000);
    EXPECT_EQ(mesh->boxMin.z, -1);
    EXPECT_EQ(mesh->boxMax.z, 0xA0000);
    // Box 11 x 3 x 10: half of sqrt(121 + 9 + 100) = 7.58...
    int32_t dx = 0xB0000 >> 8, dy = 0x30000 >> 8, dz = 0xA0001 >> 8;
    // Shifting each side right by 8 leaves 8 fraction bits, so the squares carry 16 and their sum
    // fits in 32 bits: 2816, 768 and 2560 give 15073280, which is 230.0 in 16.16. The final shift
    // halves the diagonal.
    EXPECT_EQ(mesh->radius, sqrt16(static_cast<uint32_t>(dx * dx + dy * dy + dz * dz)) >> 1);
    EXPECT_NEAR(mesh->radius / 65536.0, 7.58, 0.01);
    // Normals are not divided by ten: -2 stays -2 and the largest value survives whole.
    ASSERT_EQ(mesh->normalCount, 2);
    EXPECT_EQ(mesh->normals[0].y, -2);
    EXPECT_EQ(mesh->normals[1].x, 0x7FFFFFFF);
    EXPECT_EQ(mesh->material, nullptr);
    EXPECT_EQ(mesh->faceCount, 0);

    // With a single vertex both box corners fall on it, negative coordinates included, and the
    // radius is 0.
    g3dwriter::Model one;
    one.vertices = {{6553600, -3276800, 12345}};
    mesh = parse(g3dwriter::encode(one));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->boxMin.x, mesh->boxMax.x);
    EXPECT_EQ(mesh->boxMin.y, -0x50000);
    EXPECT_EQ(mesh->boxMax.y, -0x50000);
    EXPECT_EQ(mesh->boxMax.z, 1234);
    EXPECT_EQ(mesh->radius, 0);
}

// The last of several names wins, and trailing spaces are trimmed, but never the first character:
// five spaces leave one. The 19-character name leaves just one byte of the 20-byte field.
TEST_F(G3dTest, MaterialNames) {
    struct { std::vector<std::string> names; const char* want; } cases[] = {
        {{"rock"}, "rock"},
        {{"first.bmp", "second.bmp"}, "second.bmp"},
        {{"twenty_characters_x"}, "twenty_characters_x"},
        {{"a b  "}, "a b"},
        {{"     "}, " "},
    };
    for (auto& c : cases) {
        g3dwriter::Model m = unitSquare();
        m.materials = c.names;
        MeshPtr mesh = parse(g3dwriter::encode(m));
        ASSERT_TRUE(mesh);
        ASSERT_NE(mesh->material, nullptr);
        EXPECT_STREQ(mesh->material, c.want);
    }
    // A terminating zero inside the 20 bytes ends the name; a zero first byte means no name.
    g3dwriter::Model m = unitSquare();
    m.materials = {"abc"};
    std::vector<uint8_t> bytes = g3dwriter::encode(m);
    // The material name is the last thing in the file, so its field starts 20 bytes before the
    // end. The 'z' behind the zero must not show up in the name.
    size_t name = bytes.size() - 20;
    bytes[name + 3] = 0;
    bytes[name + 5] = 'z';
    MeshPtr mesh = parse(bytes);
    ASSERT_TRUE(mesh);
    EXPECT_STREQ(mesh->material, "abc");
    bytes[name] = 0;
    mesh = parse(bytes);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->material, nullptr);
}

// The magic alone is enough for an empty mesh, while a wrong magic, a wrong version, fewer than 4
// bytes or no data give null. The good bytes are copied afresh so that each case has one fault
// only.
TEST_F(G3dTest, MagicVersionAndEmptyFile) {
    const uint8_t justMagic[] = {'G', '3', 'D', 'M'};
    MeshPtr mesh(parseG3d(justMagic, 4));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->faceCount, 0);
    EXPECT_EQ(mesh->material, nullptr);

    std::vector<uint8_t> good = g3dwriter::encode(unitSquare());
    std::vector<uint8_t> bad = good;
    bad[3] = 'X';
    EXPECT_FALSE(parse(bad));
    bad = good;
    bad[12] = 6;  // HEAD version
    EXPECT_FALSE(parse(bad));
    EXPECT_FALSE(parse(std::vector<uint8_t>{'G', '3', 'D'}));
    EXPECT_EQ(parseG3d(nullptr, 0), nullptr);
}

TEST_F(G3dTest, UnknownChunksAreSkippedWordByWord) {
    g3dwriter::Model m = unitSquare();
    m.materials = {"tile"};
    std::vector<uint8_t> bytes = g3dwriter::encode(m);
    // An unknown chunk of 12 + 8 bytes between HEAD and COOR.
    std::vector<uint8_t> extra;
    g3dwriter::putChunkHead(extra, "XTRA", 2);
    g3dwriter::put32(extra, 0x12345678);
    g3dwriter::put32(extra, 0x9ABCDEF0);
    // Offset 16 is just past the magic and HEAD. The 20 bytes added are a multiple of 4, so COOR
    // moves from 16 to 36 and a walk in 4-byte steps still lands on its tag.
    bytes.insert(bytes.begin() + 16, extra.begin(), extra.end());
    MeshPtr mesh = parse(bytes);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount, 4);
    EXPECT_STREQ(mesh->material, "tile");

    // Of odd length: the word-by-word walk misses the tags that follow and
    // ends at the end of the file without reading past it.
    bytes.insert(bytes.begin() + 16, static_cast<uint8_t>(0xAA));
    // HEAD stands before the inserted byte and still passes, so the result is an empty mesh and
    // not null.
    mesh = parse(bytes);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->material, nullptr);
}

// Encodes the unit square with count triangles that share a and b, while the third corner runs
// from c to c + count - 1.
std::vector<uint8_t> triangleFile(uint16_t a, uint16_t b, uint16_t c, int count) {
    g3dwriter::Model m = unitSquare();
    for (int i = 0; i < count; ++i) {
        g3dwriter::Triangle t;
        t.vertex[0] = a; t.vertex[1] = b; t.vertex[2] = static_cast<uint16_t>(c + i);
        m.triangles.push_back(t);
    }
    m.materials = {"m"};
    return g3dwriter::encode(m);
}

// Triangles ending in 4 and 5 point past the four vertices and are left out, so faceCount is 3 and
// not the 5 stored in the file.
TEST_F(G3dTest, FacesIndexingMissingVerticesAreDropped) {
    // Vertices 0..3 exist; the triangles use c = 1, 2, 3, 4, 5.
    MeshPtr mesh = parse(triangleFile(0, 1, 1, 5));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->faceCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh->faces[i].corners[2].vertex, 1 + i);

    g3dwriter::Model q = unitSquare();
    g3dwriter::Quad quad;
    // One bad corner out of four is enough to drop the whole quad.
    quad.vertex[0] = 0; quad.vertex[1] = 1; quad.vertex[2] = 2; quad.vertex[3] = 0xFFFF;
    q.quads = {quad};
    mesh = parse(g3dwriter::encode(q));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->faceCount, 0);
}

// The later chunk takes over and does not append: three triangles followed by one leave one. Its
// vertex 3 is valid only because the vertices of the first model are still in place.
TEST_F(G3dTest, SecondTriangleChunkReplacesTheFirst) {
    g3dwriter::Model m = unitSquare();
    g3dwriter::Triangle t;
    t.vertex[0] = 0; t.vertex[1] = 1; t.vertex[2] = 2;
    m.triangles = {t, t, t};
    std::vector<uint8_t> bytes = g3dwriter::encode(m);
    g3dwriter::Model again;
    t.vertex[2] = 3;
    again.triangles = {t};
    std::vector<uint8_t> more = g3dwriter::encode(again);
    bytes.insert(bytes.end(), more.begin() + 16, more.end());  // its G3PF chunk only
    MeshPtr mesh = parse(bytes);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->faceCount, 1);
    EXPECT_EQ(mesh->faces[0].corners[2].vertex, 3);
}

TEST_F(G3dTest, ChunksRunningPastTheEnd) {
    g3dwriter::Model m = unitSquare();
    g3dwriter::Triangle t;
    t.vertex[0] = 0; t.vertex[1] = 1; t.vertex[2] = 2;
    m.triangles = {t, t, t};
    m.materials = {"late"};
    const std::vector<uint8_t> whole = g3dwriter::encode(m);
    // Every cut of the file parses without reading past it (the sanitizer
    // run checks the reads); what was read whole is kept.
    for (size_t len = 4; len < whole.size(); ++len) {
        // Each cut gets its own vector of exactly len bytes, so a read past the end leaves the
        // allocation, where the sanitizer can see it. Cuts below 16 bytes split HEAD and must
        // still give a mesh.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(len));
        MeshPtr mesh = parse(cut);
        ASSERT_TRUE(mesh) << len;
        EXPECT_LE(mesh->vertexCount, 4);
        EXPECT_LE(mesh->faceCount, 3);
        EXPECT_EQ(mesh->material, nullptr) << len;  // the TMAP chunk is never whole
    }
    // Counts beyond the data: the records present are read.
    const size_t coorCount = 16 + 8;
    std::vector<uint8_t> bytes = whole;
    bytes[coorCount] = 200;
    MeshPtr mesh = parse(bytes);
    ASSERT_TRUE(mesh);
    EXPECT_LE(mesh->vertexCount, 200);
    std::vector<uint8_t> huge = whole;
    huge[coorCount + 3] = 0xFF;  // about 4 billion vertices
    mesh = parse(huge);
    ASSERT_TRUE(mesh);
    // The count is now 0xFF000004. Vertex records then use up the rest of the file, the triangle
    // chunk included, which is why no faces remain.
    EXPECT_LT(mesh->vertexCount, 20);
    EXPECT_EQ(mesh->faceCount, 0);

    // A triangle count far beyond the data keeps the three triangles.
    size_t g3pf = 16 + 12 + 4 + 4 * 12;
    // Confirms the computed offset, 80, before a byte is patched there; a changed encoder layout
    // stops the test here.
    ASSERT_EQ(std::memcmp(&whole[g3pf], "G3PF", 4), 0);
    bytes = whole;
    // Sets the high byte of the little-endian count, turning 3 into 0x7F000003.
    bytes[g3pf + 11] = 0x7F;
    mesh = parse(bytes);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount, 4);
    EXPECT_EQ(mesh->faceCount, 3);
}

// The contents must match while the pointers differ, since the two meshes are freed separately and
// a change to one must not reach the other.
TEST_F(G3dTest, CloneCopiesEverything) {
    g3dwriter::Model m = unitSquare();
    g3dwriter::Quad q;
    q.vertex[0] = 0; q.vertex[1] = 1; q.vertex[2] = 2; q.vertex[3] = 3;
    q.u[2] = 99;
    m.quads = {q};
    m.normals = {{1, 2, 3}};
    m.materials = {"skin"};
    MeshPtr mesh = parse(g3dwriter::encode(m));
    ASSERT_TRUE(mesh);
    MeshPtr copy(mesh->clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->material, mesh->material);
    EXPECT_STREQ(copy->material, "skin");
    EXPECT_NE(copy->vertices, mesh->vertices);
    EXPECT_NE(copy->faces, mesh->faces);
    EXPECT_EQ(copy->vertexCount, 4);
    EXPECT_EQ(copy->normalCount, 1);
    EXPECT_EQ(copy->faceCount, 1);
    EXPECT_EQ(copy->radius, mesh->radius);
    EXPECT_EQ(copy->boxMax.x, mesh->boxMax.x);
    EXPECT_EQ(std::memcmp(copy->vertices, mesh->vertices, 4 * sizeof(Vec3)), 0);
    EXPECT_EQ(copy->faces[0].corners[2].u, 99);
    EXPECT_EQ(copy->normals[0].z, 3);
    copy->vertices[0].x = 12345;  // the copy is its own
    EXPECT_EQ(mesh->vertices[0].x, 0);

    // Null members have to clone to null. This mesh lives on the stack and must not go into a
    // MeshPtr; only its clone does.
    Mesh empty;
    MeshPtr e(empty.clone());
    EXPECT_EQ(e->material, nullptr);
    EXPECT_EQ(e->vertices, nullptr);
    EXPECT_EQ(e->faces, nullptr);
}

}  // namespace

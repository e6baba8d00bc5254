// The camera and viewport of one 3D view: projection from camera space to
// back-buffer pixels, the view frustum with its sphere test and polygon
// clipping, the depth buffer and the per-frame clear.
//
// Camera space has x to the right, y down the screen and z forward, all
// 16.16. The depth buffer holds camera-space z >> 9 per pixel (0xFFFF
// empty, smaller nearer).
#pragma once

#include <cstdint>

#include "engine/render3d/fixed_math.h"
#include "engine/render3d/scene_node.h"

struct Texture;

constexpr uint32_t RENDERER_CLEAR_COLOUR = 1;
constexpr int32_t VERTEX_POOL_SIZE = 3000;
constexpr int32_t MAX_POLYGON_VERTICES = 10;
constexpr int32_t DEFAULT_NEAR_Z = 0x2000;  // 0.125
constexpr uint16_t DEPTH_EMPTY = 0xFFFF;

// What the fill routines draw into.
struct RenderTarget {
    int32_t pitch = 0;  // pixels per row of the colour and depth buffers
    int32_t rect[4] = {0, 0, 0, 0};  // left, top, right, bottom cleared each frame
    uint16_t* colourBuffer = nullptr;  // row 0, column 0 of the frame
    uint16_t* depthBuffer = nullptr;   // owned; pitch x viewBottom cells
};

struct ScreenVertex {
    int32_t x, y, z;  // camera space, 16.16
    int32_t screenX, screenY;
    int32_t projected;  // bit 0 set once screenX and screenY are filled
};

struct PolygonVertex {
    ScreenVertex* vertex;
    int32_t u, v;        // 16.16 texels
    int32_t w, uw, vw;   // written by the perspective fill routines
};

struct ScreenPolygon {
    int32_t count;
    const Texture* texture;
    uint16_t tintMask, tintColour;
    PolygonVertex vertices[MAX_POLYGON_VERTICES];
};

class Renderer : public SceneNode {
public:
    // The edges are taken as 16-bit unsigned values, as the views store
    // them.
    Renderer(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right, int32_t pitch, int32_t fov);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    int32_t prepare() override { return 1; }

    // Recomputes centre and slopes from the edges and replaces the depth
    // buffer; called again after the edges change.
    void setup(int32_t pitch, int32_t fov);
    // forward and up are unit vectors.
    void setCamera(const Vec3& forward, const Vec3& up);

    // A vertex from the pool for clipping; null when the pool is full.
    ScreenVertex* newVertex();

    RenderTarget target;
    ScreenVertex vertexPool[VERTEX_POOL_SIZE];
    int32_t vertexCount = 0;
    // The clipCode of each transformed vertex of the object being drawn,
    // written by an object draw that clips.
    uint8_t vertexCodes[VERTEX_POOL_SIZE];
    Mat3 cameraMatrix{};
    int32_t viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
    int32_t centreX = 0, centreY = 0;
    uint32_t flags = 0;
    int32_t nearZ = DEFAULT_NEAR_Z;
    int32_t slopeX = 0, slopeY = 0;
    int32_t fov = 0;
};

// Fills screenX and screenY without clamping.
void project(const Renderer* renderer, ScreenVertex* vertex);
// As project, then clamps into the viewport and marks the vertex.
void projectClamped(const Renderer* renderer, ScreenVertex* vertex);
// The same, inline, for the object draw's loop over a face's corners.
inline void projectVertexClamped(const Renderer* renderer, ScreenVertex* vertex);

// With a positive radius: the sphere lies inside every plane. With a
// negative radius: the sphere is not wholly outside any plane.
bool sphereInsideFrustum(const Vec3& centre, int32_t radius, const Renderer* renderer);

enum ClipPlane { CLIP_NEAR, CLIP_RIGHT, CLIP_LEFT, CLIP_BOTTOM, CLIP_TOP };

// Bit k (1 << ClipPlane) set: the vertex lies outside plane k. A point on
// a plane counts as outside.
inline uint32_t clipCode(const Renderer* renderer, const ScreenVertex* vertex);

// Clips *polygon against one plane into *spare and swaps the pointers;
// false when nothing remains.
bool clipAgainstPlane(ScreenPolygon*& polygon, ScreenPolygon*& spare, Renderer* renderer, ClipPlane plane);
// Near, right, left, bottom, top in turn; false as soon as nothing
// remains. On true, polygon designates the result.
bool clipPolygonToFrustum(ScreenPolygon*& polygon, ScreenPolygon*& spare, Renderer* renderer);
// The same for a caller that has the clipCode of every vertex already
// (codes[i] for vertex i): each vertex is tested against the planes once.
bool clipClassifiedPolygon(ScreenPolygon*& polygon, ScreenPolygon*& spare, Renderer* renderer, const uint32_t* codes);
// The same for a polygon of 3 to MAX_POLYGON_VERTICES vertices whose
// codes' union, outside, is known and not 0; codes (room for
// MAX_POLYGON_VERTICES) is the clip's to overwrite.
bool clipCodedPolygon(ScreenPolygon*& polygon, ScreenPolygon*& spare, Renderer* renderer, uint32_t* codes, uint32_t outside);

// Removes coincident screen vertices; true when more than 2 remain.
bool removeDuplicateVertices(ScreenPolygon* polygon);

// The frame-start clear of the depth buffer (and, with
// RENDERER_CLEAR_COLOUR, of the viewport's colour pixels).
void clearRendererBuffers(Renderer* renderer);

// The bits of clipCode for the planes in Planes (a mask of their bits:
// all planes from one of them to the top plane, or none), of camera-space
// (x, y, z) for the given slopes and near plane, for a caller that holds
// them in registers.
template <uint32_t Planes>
inline uint32_t clipCodeFor(int32_t x, int32_t y, int32_t z, int32_t slopeX, int32_t slopeY, int32_t nearZ) {
    // The products are taken in 64 bits and cut to 32, as the plane tests
    // of the clip are. The bits are gathered from the last plane down,
    // each step doubling the code and adding a plane's bit.
    uint32_t code = 0;
    const auto push = [&code](ClipPlane plane, bool outside) {
        if ((Planes & (1u << plane)) != 0) code = code * 2 + static_cast<uint32_t>(outside);
    };
    push(CLIP_TOP, !(static_cast<int32_t>((-int64_t{slopeY} * z) >> 16) < y));
    push(CLIP_BOTTOM, !(y < static_cast<int32_t>((int64_t{slopeY} * z) >> 16)));
    push(CLIP_LEFT, !(static_cast<int32_t>((-int64_t{slopeX} * z) >> 16) < x));
    push(CLIP_RIGHT, !(x < static_cast<int32_t>((int64_t{slopeX} * z) >> 16)));
    push(CLIP_NEAR, !(z > nearZ));
    // The planes asked for run from one plane up to the last, so the
    // code's lowest bit belongs at the first of them.
    constexpr uint32_t low = Planes & (0u - Planes);
    static_assert(Planes == 0 || Planes + low == 1u << (CLIP_TOP + 1));
    return code * low;
}

inline uint32_t clipCodeOf(int32_t x, int32_t y, int32_t z, int32_t slopeX, int32_t slopeY, int32_t nearZ) {
    return clipCodeFor<0x1F>(x, y, z, slopeX, slopeY, nearZ);
}

inline uint32_t clipCode(const Renderer* r, const ScreenVertex* v) {
    return clipCodeOf(v->x, v->y, v->z, r->slopeX, r->slopeY, r->nearZ);
}

// centre + (10 c + 2048) / (z >> 4). A vertex that reaches projection
// with z below 16 (only possible when an object's radius understates its
// mesh, so that it skipped clipping) divides by 1 instead of 0; it then
// lands far outside and is clamped.
inline int64_t projectedAxis(int32_t centre, int32_t c, int64_t divisor) {
    return centre + (10 * static_cast<int64_t>(c) + 2048) / divisor;
}

inline int64_t projectionDivisor(int32_t z) {
    const int64_t divisor = z >> 4;
    return divisor <= 0 ? 1 : divisor;
}

inline void projectVertexClamped(const Renderer* r, ScreenVertex* v) {
    // The 64-bit quotient is clamped into the viewport straight away: a
    // value past the 32-bit range lies outside it anyway, and is clamped
    // to the same edge.
    const int64_t divisor = projectionDivisor(v->z);
    const int64_t x = projectedAxis(r->centreX, v->x, divisor);
    const int64_t y = projectedAxis(r->centreY, v->y, divisor);
    v->screenX = static_cast<int32_t>(x >= r->viewRight ? r->viewRight - 1 : x < r->viewLeft ? r->viewLeft : x);
    v->screenY = static_cast<int32_t>(y >= r->viewBottom ? r->viewBottom - 1 : y < r->viewTop ? r->viewTop : y);
    v->projected |= 1;
}

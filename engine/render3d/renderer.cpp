#include "engine/render3d/renderer.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "engine/foundation/block_ops.h"
#include "engine/foundation/heap.h"

Renderer::Renderer(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right, int32_t pitch, int32_t fov) {
    viewTop = top;
    viewBottom = bottom;
    viewLeft = left;
    viewRight = right;
    nearZ = DEFAULT_NEAR_Z;
    flags = 0;
    setup(pitch, fov);
}

Renderer::~Renderer() { heapFree(target.depthBuffer); }

void Renderer::setup(int32_t pitch, int32_t fovFactor) {
    fov = fovFactor;
    centreX = (viewRight + viewLeft) >> 1;
    centreY = (viewBottom + viewTop) >> 1;
    // A fov of 0 would divide by zero; such a view has no frustum at all.
    const int32_t divisor = 10 * fovFactor != 0 ? 10 * fovFactor : 1;
    slopeY = static_cast<int32_t>((static_cast<int64_t>(viewBottom - centreY + 2) << 16) / divisor);
    slopeX = static_cast<int32_t>((static_cast<int64_t>(viewRight - centreX + 2) << 16) / divisor);
    prepare();
    target.pitch = pitch;
    target.colourBuffer = nullptr;
    heapFree(target.depthBuffer);
    target.depthBuffer = nullptr;
    const int64_t cells = static_cast<int64_t>(pitch) * viewBottom;
    if (cells > 0 && cells < 0x40000000) {
        target.depthBuffer = static_cast<uint16_t*>(heapAlloc(static_cast<int32_t>(cells * 2)));
        std::memset(target.depthBuffer, 0xFF, static_cast<size_t>(cells) * 2);
    }
    target.rect[0] = viewLeft;
    target.rect[1] = viewTop;
    target.rect[2] = viewRight;
    target.rect[3] = viewBottom;
}

void Renderer::setCamera(const Vec3& forward, const Vec3& up) {
    Vec3 side;
    cross16(side, forward, up);
    const Vec3 columns[3] = {side, {-up.x, -up.y, -up.z}, forward};
    for (int c = 0; c < 3; ++c) {
        cameraMatrix.m[0 * 3 + c] = static_cast<int32_t>(static_cast<uint32_t>(columns[c].x) << 14);
        cameraMatrix.m[1 * 3 + c] = static_cast<int32_t>(static_cast<uint32_t>(columns[c].y) << 14);
        cameraMatrix.m[2 * 3 + c] = static_cast<int32_t>(static_cast<uint32_t>(columns[c].z) << 14);
    }
}

ScreenVertex* Renderer::newVertex() {
    if (vertexCount >= VERTEX_POOL_SIZE) return nullptr;
    return &vertexPool[vertexCount++];
}

namespace {

int32_t projectAxis(int32_t centre, int32_t c, int32_t z) {
    int64_t value = projectedAxis(centre, c, projectionDivisor(z));
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
}

inline int32_t mulShift16(int64_t a, int64_t b) { return static_cast<int32_t>((a * b) >> 16); }

}  // namespace

void project(const Renderer* r, ScreenVertex* v) {
    v->screenX = projectAxis(r->centreX, v->x, v->z);
    v->screenY = projectAxis(r->centreY, v->y, v->z);
}

void projectClamped(const Renderer* r, ScreenVertex* v) { projectVertexClamped(r, v); }

bool sphereInsideFrustum(const Vec3& c, int32_t radius, const Renderer* r) {
    const int64_t rad = radius;
    const int64_t cx = c.x, cy = c.y, cz = c.z;
    if (!(r->nearZ < cz - rad)) return false;
    if (!(cx + rad < mulShift16(r->slopeX, cz))) return false;
    if (!(mulShift16(-static_cast<int64_t>(r->slopeX), cz) < cx - rad)) return false;
    if (!(cy + rad < mulShift16(r->slopeY, cz))) return false;
    if (!(mulShift16(-static_cast<int64_t>(r->slopeY), cz) < cy - rad)) return false;
    return true;
}

namespace {

constexpr uint32_t planeBit(ClipPlane plane) { return 1u << plane; }

template <ClipPlane P>
int32_t planeValue(const Renderer* r) {
    if constexpr (P == CLIP_NEAR) return r->nearZ;
    if constexpr (P == CLIP_RIGHT || P == CLIP_LEFT) return r->slopeX;
    return r->slopeY;
}

// Parameter (16.16) of the crossing on the edge from inside P toward
// outside Q.
template <ClipPlane P>
int64_t crossing(const ScreenVertex* p, const ScreenVertex* q, int64_t s) {
    const int64_t dx = static_cast<int64_t>(q->x) - p->x;
    const int64_t dy = static_cast<int64_t>(q->y) - p->y;
    const int64_t dz = static_cast<int64_t>(q->z) - p->z;
    int64_t num = 0, den = 0;
    if constexpr (P == CLIP_NEAR) {
        num = s - p->z;
        den = dz;
    } else {
        const int64_t pzs = mulShift16(p->z, s);
        const int64_t dzs = mulShift16(dz, s);
        if constexpr (P == CLIP_RIGHT) {
            num = p->x - pzs;
            den = dzs - dx;
        } else if constexpr (P == CLIP_LEFT) {
            num = -pzs - p->x;
            den = dzs + dx;
        } else if constexpr (P == CLIP_BOTTOM) {
            num = p->y - pzs;
            den = dzs - dy;
        } else {
            num = -pzs - p->y;
            den = dzs + dy;
        }
    }
    // The truncated products can make a crossing edge look parallel to
    // the plane; the crossing is then taken at the kept end.
    if (den == 0) return 0;
    return (num * 65536) / den;
}

int32_t lerp16(int32_t a, int32_t b, int64_t t) {
    const int64_t d = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)));
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>((d * t) >> 16));
}

// A new pool vertex on the edge from kept P toward outside Q, with its
// texture coordinates and its code for the planes still to come; false
// when the pool is full.
template <ClipPlane P>
bool addCrossing(PolygonVertex& o, uint32_t& code, const PolygonVertex& p, const PolygonVertex& q, Renderer* r) {
    ScreenVertex* v = r->newVertex();
    if (!v) return false;
    const int64_t t = crossing<P>(p.vertex, q.vertex, planeValue<P>(r));
    const int32_t t32 = static_cast<int32_t>(t);
    Vec3 step;
    scaleVec(step, wrapSub(q.vertex->x, p.vertex->x), wrapSub(q.vertex->y, p.vertex->y),
             wrapSub(q.vertex->z, p.vertex->z), t32);
    const int32_t x = wrapAdd(p.vertex->x, step.x);
    const int32_t y = wrapAdd(p.vertex->y, step.y);
    const int32_t z = wrapAdd(p.vertex->z, step.z);
    v->x = x;
    v->y = y;
    v->z = z;
    v->screenX = 0;
    v->screenY = 0;
    v->projected = 0;
    // Only the planes after P look at the code from here on.
    constexpr uint32_t later = 0x1Fu & ~((planeBit(P) << 1) - 1);
    code = clipCodeFor<later>(x, y, z, r->slopeX, r->slopeY, r->nearZ);
    o.vertex = v;
    o.u = lerp16(p.u, q.u, t32);
    o.v = lerp16(p.v, q.v, t32);
    // w, uw and vw are the perspective fills' to write.
    return true;
}

// The first index from 1 on, wrapping to 0 last, whose bit is set in a
// mask that has one.
inline int32_t firstFromOne(uint32_t mask) {
    const uint32_t past0 = mask & ~1u;
    return past0 ? std::countr_zero(past0) : 0;
}

// One plane over a polygon whose vertex codes are known and of which some
// vertex lies outside the plane; the codes follow the vertices into the
// result, and outside becomes the union of the result's codes.
// Inlined into the chain of passes, which then makes no call per pass.
template <ClipPlane P>
[[gnu::always_inline]] inline bool clipCoded(ScreenPolygon*& polygon, ScreenPolygon*& spare, uint32_t*& codes,
                                             uint32_t*& spareCodes, uint32_t& outside, Renderer* r) {
    ScreenPolygon* in = polygon;
    const int32_t n = in->count;
    // Bit i set: vertex i lies outside the plane; gathered from the last
    // vertex down, each doubling the mask and adding its bit.
    uint32_t away = 0;
    for (int32_t i = n - 1; i >= 0; --i) away = away * 2 + ((codes[i] >> P) & 1u);
    const uint32_t every = (1u << n) - 1;
    if (away == every) return false;  // every vertex outside: nothing remains
    // The first index at which the loop goes from inside to outside (the
    // exit) and from outside to inside (the entry), vertex 0 tested again
    // at the end: bit i of `before` is the vertex before i.
    const uint32_t before = ((away << 1) | (away >> (n - 1))) & every;
    const int32_t exitIndex = firstFromOne(away & ~before);
    const int32_t entryIndex = firstFromOne(~away & before & every);

    ScreenPolygon* out = spare;
    uint32_t* outCodes = spareCodes;
    out->texture = in->texture;
    out->tintMask = in->tintMask;
    out->tintColour = in->tintColour;
    uint32_t kept = 0;
    int32_t i = entryIndex;
    // A polygon made non-convex by rounding could cross more than twice;
    // keeping at most count - 1 vertices, and room for the two crossings,
    // keeps the result within bounds.
    const int32_t most = n - 1 < MAX_POLYGON_VERTICES - 2 ? n - 1 : MAX_POLYGON_VERTICES - 2;
    int32_t k = 0;
    for (; i != exitIndex && k < most; ++k) {
        outCodes[k] = codes[i];
        kept |= codes[i];
        // The vertex and its texels; w, uw and vw are the perspective
        // fills' to write.
        std::memcpy(&out->vertices[k], &in->vertices[i], offsetof(PolygonVertex, w));
        i = i + 1 == n ? 0 : i + 1;
    }
    const PolygonVertex& lastKept = in->vertices[exitIndex == 0 ? n - 1 : exitIndex - 1];
    const PolygonVertex& firstOut = in->vertices[exitIndex];
    const PolygonVertex& firstKept = in->vertices[entryIndex];
    const PolygonVertex& beforeEntry = in->vertices[entryIndex == 0 ? n - 1 : entryIndex - 1];
    out->count = k;
    if (!addCrossing<P>(out->vertices[k], outCodes[k], lastKept, firstOut, r)) return false;
    out->count = k + 1;
    if (!addCrossing<P>(out->vertices[k + 1], outCodes[k + 1], firstKept, beforeEntry, r)) return false;
    out->count = k + 2;
    outside = kept | outCodes[k] | outCodes[k + 1];
    spare = in;
    polygon = out;
    spareCodes = codes;
    codes = outCodes;
    return true;
}

using CodeBuffer = uint32_t[MAX_POLYGON_VERTICES];

uint32_t unionOf(const uint32_t* codes, int32_t n) {
    uint32_t u = 0;
    for (int32_t i = 0; i < n; ++i) u |= codes[i];
    return u;
}

// The passes in order, each only while some vertex of the polygon so far
// lies outside its plane: a pass over a polygon inside its plane would
// leave it as it is. The vertices a pass adds bring their own codes,
// since rounding may put them outside a later plane.
template <ClipPlane P, ClipPlane... Rest>
bool clipPasses(ScreenPolygon*& polygon, ScreenPolygon*& spare, uint32_t*& codes, uint32_t*& spareCodes, uint32_t outside,
                Renderer* r) {
    if (outside & planeBit(P)) {
        if (!clipCoded<P>(polygon, spare, codes, spareCodes, outside, r)) return false;
    }
    if constexpr (sizeof...(Rest) > 0) return clipPasses<Rest...>(polygon, spare, codes, spareCodes, outside, r);
    return true;
}

}  // namespace

bool clipAgainstPlane(ScreenPolygon*& polygon, ScreenPolygon*& spare, Renderer* r, ClipPlane plane) {
    const int32_t n = polygon->count;
    if (n < 3 || n > MAX_POLYGON_VERTICES) return false;
    CodeBuffer a, b;
    uint32_t* codes = a;
    uint32_t* spareCodes = b;
    for (int32_t i = 0; i < n; ++i) codes[i] = clipCode(r, polygon->vertices[i].vertex);
    switch (plane) {
        case CLIP_NEAR: return clipPasses<CLIP_NEAR>(polygon, spare, codes, spareCodes, unionOf(codes, n), r);
        case CLIP_RIGHT: return clipPasses<CLIP_RIGHT>(polygon, spare, codes, spareCodes, unionOf(codes, n), r);
        case CLIP_LEFT: return clipPasses<CLIP_LEFT>(polygon, spare, codes, spareCodes, unionOf(codes, n), r);
        case CLIP_BOTTOM: return clipPasses<CLIP_BOTTOM>(polygon, spare, codes, spareCodes, unionOf(codes, n), r);
        case CLIP_TOP: return clipPasses<CLIP_TOP>(polygon, spare, codes, spareCodes, unionOf(codes, n), r);
    }
    return false;
}

bool clipClassifiedPolygon(ScreenPolygon*& polygon, ScreenPolygon*& spare, Renderer* r, const uint32_t* vertexCodes) {
    const int32_t n = polygon->count;
    if (n < 3 || n > MAX_POLYGON_VERTICES) return false;
    const uint32_t outside = unionOf(vertexCodes, n);
    if (!outside) return true;
    CodeBuffer codes;
    for (int32_t i = 0; i < n; ++i) codes[i] = vertexCodes[i];
    return clipCodedPolygon(polygon, spare, r, codes, outside);
}

bool clipCodedPolygon(ScreenPolygon*& polygon, ScreenPolygon*& spare, Renderer* r, uint32_t* codes, uint32_t outside) {
    CodeBuffer other;
    uint32_t* spareCodes = other;
    return clipPasses<CLIP_NEAR, CLIP_RIGHT, CLIP_LEFT, CLIP_BOTTOM, CLIP_TOP>(polygon, spare, codes, spareCodes, outside, r);
}

bool clipPolygonToFrustum(ScreenPolygon*& polygon, ScreenPolygon*& spare, Renderer* r) {
    const int32_t n = polygon->count;
    if (n < 3 || n > MAX_POLYGON_VERTICES) return false;
    CodeBuffer codes;
    for (int32_t i = 0; i < n; ++i) codes[i] = clipCode(r, polygon->vertices[i].vertex);
    return clipClassifiedPolygon(polygon, spare, r, codes);
}

namespace {

// screenX and screenY of a vertex, side by side, as one value: equal
// exactly when both are.
static_assert(offsetof(ScreenVertex, screenY) == offsetof(ScreenVertex, screenX) + 4);
inline uint64_t screenPoint(const ScreenVertex* v) {
    uint64_t point;
    std::memcpy(&point, &v->screenX, sizeof point);
    return point;
}

// The polygon from the first vertex equal to the one before it on: a
// function of its own, so that the common case pays no saving of the
// registers this one needs.
[[gnu::noinline]] bool removeDuplicatesFrom(ScreenPolygon* p) {
    int32_t n = p->count;
    auto same = [p](int32_t i, int32_t j) {
        const ScreenVertex* a = p->vertices[i].vertex;
        const ScreenVertex* b = p->vertices[j].vertex;
        return a->screenX == b->screenX && a->screenY == b->screenY;
    };
    // A vertex equal to the one before it goes; the next one is compared
    // with the same predecessor.
    int32_t i = 1;
    while (i < n) {
        if (same(i - 1, i)) {
            for (int32_t j = i + 1; j < n; ++j) p->vertices[j - 1] = p->vertices[j];
            --n;
        } else {
            ++i;
        }
    }
    if (n > 1 && same(0, n - 1)) --n;
    p->count = n;
    return n > 2;
}

}  // namespace

bool removeDuplicateVertices(ScreenPolygon* p) {
    int32_t n = p->count;
    // Most polygons have no vertex equal to the one before it; they only
    // need the first and last compared.
    if (n > 1) {
        uint64_t previous = screenPoint(p->vertices[0].vertex);
        const uint64_t first = previous;
        int32_t k = 1;
        for (; k < n; ++k) {
            const uint64_t point = screenPoint(p->vertices[k].vertex);
            if (point == previous) break;
            previous = point;
        }
        if (k == n) {
            if (previous == first) p->count = --n;
            return n > 2;
        }
    }
    return removeDuplicatesFrom(p);
}

void clearRendererBuffers(Renderer* r) {
    const int32_t left = r->target.rect[0], top = r->target.rect[1];
    const int32_t right = r->target.rect[2], bottom = r->target.rect[3];
    const int32_t pitch = r->target.pitch;
    if (bottom <= top || right <= left) return;
    const int64_t start = static_cast<int64_t>(top) * pitch + left;
    const int64_t end = static_cast<int64_t>(bottom - 1) * pitch + right;
    const bool clearColour = (r->flags & RENDERER_CLEAR_COLOUR) && r->target.colourBuffer;
    if (r->target.depthBuffer && clearColour && left == 0 && end > start) {
        // The same run of both buffers, in one pass.
        fillTwoRuns(r->target.colourBuffer + start, 0, r->target.depthBuffer + start, DEPTH_EMPTY,
                    static_cast<size_t>(end - start));
        return;
    }
    if (r->target.depthBuffer && end > start) {
        fillCells(r->target.depthBuffer + start, static_cast<size_t>(end - start), DEPTH_EMPTY);
    }
    if (clearColour) {
        uint16_t* colour = r->target.colourBuffer;
        if (left == 0) {
            fillCells(colour + start, static_cast<size_t>(end - start), 0);
        } else {
            for (int32_t y = top; y < bottom; ++y) {
                fillCells(colour + static_cast<int64_t>(y) * pitch + left, static_cast<size_t>(right - left), 0);
            }
        }
    }
}

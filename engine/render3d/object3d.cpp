#include "engine/render3d/object3d.h"

#include "engine/foundation/heap.h"
#include "engine/render3d/mesh.h"
#include "engine/render3d/model_slot.h"
#include "engine/foundation/resource_cache.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/texture.h"

namespace {

ModelSlot* slotOf(int32_t index) { return modelSlotAt(index); }

inline int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Work area for meshes with more faces than an object's own sort array:
// the sort then still orders every face instead of writing past the end.
FaceSortEntry* sortScratch = nullptr;
int32_t sortScratchCapacity = 0;

FaceSortEntry* scratchFor(int32_t count) {
    if (count > sortScratchCapacity) {
        sortScratch = static_cast<FaceSortEntry*>(heapRealloc(sortScratch, count * static_cast<int32_t>(sizeof(FaceSortEntry))));
        sortScratchCapacity = count;
    }
    return sortScratch;
}

// Far to near, and on equal keys the lower face number first: a total
// order, so the sort need not keep the order the entries came in.
inline bool drawsBefore(const FaceSortEntry& a, const FaceSortEntry& b) {
    return a.key > b.key || (a.key == b.key && a.face < b.face);
}

}  // namespace

// Runs of 32 are sorted by insertion in place, then merged pairwise from
// one buffer into the other. The draw hands the faces over last first: a
// mesh's faces tend to run near to far, so the insertion has little to
// move.
FaceSortEntry* sortFacesFarToNear(FaceSortEntry* entries, FaceSortEntry* other, int32_t count) {
    constexpr int32_t RUN = 32;
    for (int32_t start = 0; start < count; start += RUN) {
        const int32_t end = start + RUN < count ? start + RUN : count;
        for (int32_t i = start + 1; i < end; ++i) {
            const FaceSortEntry e = entries[i];
            int32_t j = i;
            for (; j > start && drawsBefore(e, entries[j - 1]); --j) entries[j] = entries[j - 1];
            entries[j] = e;
        }
    }
    for (int32_t width = RUN; width < count; width *= 2) {
        for (int32_t left = 0; left < count; left += 2 * width) {
            const int32_t middle = left + width < count ? left + width : count;
            const int32_t end = middle + width < count ? middle + width : count;
            int32_t a = left, b = middle, out = left;
            while (a < middle && b < end) other[out++] = drawsBefore(entries[b], entries[a]) ? entries[b++] : entries[a++];
            while (a < middle) other[out++] = entries[a++];
            while (b < end) other[out++] = entries[b++];
        }
        FaceSortEntry* t = entries;
        entries = other;
        other = t;
    }
    return entries;
}

Object3D::Object3D() {
    matIdentity(orientation);
    position = {0, 0, 0};
    next = previous = nullptr;
    inScene = 0;
}

Object3D::~Object3D() { releaseSlots(); }

void Object3D::releaseSlots() {
    for (int32_t& slot : lodSlots) {
        if (slot >= 0) releaseModel(slot);
        slot = -1;
    }
}

Mesh* Object3D::levelMesh(int32_t level) const {
    if (level < 0 || level >= LOD_LEVELS) return nullptr;
    const ModelSlot* slot = slotOf(lodSlots[level]);
    return slot ? slot->mesh : nullptr;
}

Texture* Object3D::levelTexture(int32_t level) const {
    if (level < 0 || level >= LOD_LEVELS) return nullptr;
    const ModelSlot* slot = slotOf(lodSlots[level]);
    return slot ? slot->texture : nullptr;
}

void Object3D::updateViewDistance(SceneNode* viewer) {
    const int64_t d[3] = {viewer->position.x - position.x, viewer->position.y - position.y,
                          viewer->position.z - position.z};
    int64_t sum = 0;
    for (int64_t c : d) {
        const uint64_t square = static_cast<uint64_t>(c) * static_cast<uint64_t>(c);
        sum += static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(square) >> 16));
    }
    viewDistance = sum;
}

void Object3D::setModels(const char* model0, const char* material0, int32_t depth1, const char* model1,
                         const char* material1, int32_t depth2, const char* model2, const char* material2,
                         int32_t maxDepthValue) {
    releaseSlots();
    const char* models[LOD_LEVELS] = {model0, model1, model2};
    const char* materials[LOD_LEVELS] = {material0, material1, material2};
    for (int32_t level = 0; level < LOD_LEVELS; ++level) {
        if (models[level]) lodSlots[level] = acquireModel(models[level], materials[level], 0, nullptr);
    }
    lodDepth1 = depth1;
    lodDepth2 = depth2;
    maxDepth = maxDepthValue;
    prepared = 0;
    position = {0, 0, 0};
    computeRadius();
    overrideTexture = nullptr;
    defaultTexture = nullptr;
    for (int32_t level = 0; level < LOD_LEVELS; ++level) {
        if (const ModelSlot* slot = slotOf(lodSlots[level])) defaultTexture = slot->texture;
    }
}

void Object3D::prepareModel(float factor, int32_t level) {
    if (level < 0 || level >= LOD_LEVELS) return;
    const int32_t index = lodSlots[level];
    ModelSlot* slot = slotOf(index);
    if (!slot || !slot->mesh) return;
    if (meshCache->refCount(slot->mesh) == 1) {
        // The only user: keep the mesh but let later loads read the file
        // again instead of finding the scaled one.
        meshCache->rename(slot->mesh, u"");
    } else {
        privatizeModelMesh(index);
    }
    Mesh* mesh = slot->mesh;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        Vec3& v = mesh->vertices[i];
        v.x = static_cast<int32_t>(static_cast<float>(v.x) * factor);
        v.y = static_cast<int32_t>(static_cast<float>(v.y) * factor);
        v.z = static_cast<int32_t>(static_cast<float>(v.z) * factor);
    }
}

void Object3D::prepareModels(float factor) {
    if (prepared) return;
    prepared = 1;
    prepareModel(factor, 0);
    prepareModel(factor, 1);
    computeRadius();
}

void Object3D::setTexture(Texture* texture) {
    for (int32_t index : lodSlots) {
        ModelSlot* slot = slotOf(index);
        if (!slot) continue;
        if (texture) textureCache->addRef(texture);
        if (slot->texture) textureCache->release(slot->texture);
        slot->texture = texture;
    }
}

void Object3D::computeRadius() {
    radius = 0;
    const Mesh* mesh = levelMesh(0);
    if (!mesh) return;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        const int32_t length = vecLength(mesh->vertices[i]);
        if (length > radius) radius = length;
    }
}

void Object3D::setOrientation(int32_t ax, int32_t ay, int32_t az, int32_t scaleValue) {
    angleX = static_cast<int32_t>(static_cast<uint32_t>(ax) << 16);
    angleY = static_cast<int32_t>(static_cast<uint32_t>(ay) << 16);
    angleZ = static_cast<int32_t>(static_cast<uint32_t>(az) << 16);
    scale = scaleValue;
    rebuildMatrix();
}

void Object3D::rebuildMatrix() {
    Mat3 identity, rx, ry, rz, t1, t2;
    matIdentity(identity);
    rotX(rx, static_cast<uint32_t>(angleX) >> 16);
    rotY(ry, static_cast<uint32_t>(angleY) >> 16);
    rotZ(rz, static_cast<uint32_t>(angleZ) >> 16);
    matMul(t1, identity, rx);
    matMul(t2, t1, ry);
    matMul(orientation, t2, rz);
}

void Object3D::setFill(int32_t index) {
    if (index >= 0 && index < 8) fill = fillRoutines[index];
}

void Object3D::setTint(uint16_t mask, uint16_t colour) {
    tintMask = mask;
    tintColour = colour;
    fill = fillTint;
}

bool Object3D::beginDraw(Renderer* r, Mesh*& mesh, const Texture*& texture) {
    r->nearZ = nearZ;
    drawn = 1;
    const Vec3L offset{position.x - r->position.x, position.y - r->position.y, position.z - r->position.z};
    cameraOrigin = offset.toVec3();
    rotateVec(cameraOrigin, r->cameraMatrix);
    if (cameraOrigin.z > maxDepth) return false;
    int32_t level = forcedLod;
    if (level == -1) {
        level = cameraOrigin.z > lodDepth2 ? 2 : cameraOrigin.z > lodDepth1 ? 1 : 0;
    }
    const ModelSlot* slot = level >= 0 && level < LOD_LEVELS ? slotOf(lodSlots[level]) : nullptr;
    if (!slot || !slot->mesh) return false;
    mesh = slot->mesh;
    texture = overrideTexture ? overrideTexture : slot->texture;
    return texture != nullptr;
}

// The pool must also leave room for the vertices that clipping one face
// makes (two per plane); a mesh too big for that is not drawn.
// A draw that clips classifies every vertex against the planes here, once,
// instead of once for each face that shares it.
// The matrix, the origin and the planes are copied into locals first: the
// byte stores of the codes could otherwise alias them, and every vertex
// would load them again.
bool Object3D::transformVertices(Renderer* r, const Mat3& toCamera, const Mesh* mesh, bool classify) {
    const int32_t count = mesh->vertexCount;
    if (count > VERTEX_POOL_SIZE - 2 * 5) return false;
    const Mat3 m = toCamera;
    const Vec3 origin = cameraOrigin;
    const Vec3* from = mesh->vertices;
    ScreenVertex* to = r->vertexPool;
    const auto place = [&](int32_t i) {
        Vec3 p = from[i];
        rotateVec(p, m);
        ScreenVertex& v = to[i];
        v.x = add32(p.x, origin.x);
        v.y = add32(p.y, origin.y);
        v.z = add32(p.z, origin.z);
        v.projected = 0;
        return v;
    };
    if (classify) {
        const int32_t slopeX = r->slopeX, slopeY = r->slopeY, nearZ = r->nearZ;
        uint8_t* codes = r->vertexCodes;
        for (int32_t i = 0; i < count; ++i) {
            const ScreenVertex v = place(i);
            codes[i] = static_cast<uint8_t>(clipCodeOf(v.x, v.y, v.z, slopeX, slopeY, nearZ));
        }
    } else {
        for (int32_t i = 0; i < count; ++i) place(i);
    }
    r->vertexCount = count;
    return true;
}

// The camera depth of each vertex as transformVertices finds it, up to the
// first one beyond the near plane.
bool Object3D::anyVertexBeyondNear(const Renderer* r, const Mat3& toCamera, const Mesh* mesh) const {
    const int32_t a = toCamera.m[6], b = toCamera.m[7], c = toCamera.m[8];
    const int32_t originZ = cameraOrigin.z, nearZ = r->nearZ;
    const Vec3* v = mesh->vertices;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        if (add32(row30(a, b, c, v[i]), originZ) > nearZ) return true;
    }
    return false;
}

void Object3D::drawFace(Renderer* r, const Mesh* mesh, int32_t faceIndex, const Texture* texture, bool clip) {
    const MeshFace& face = mesh->faces[faceIndex];
    ScreenPolygon a, b;
    ScreenPolygon* polygon = &a;
    ScreenPolygon* spare = &b;
    const int32_t count = face.cornerCount();
    const int32_t shift = texture->log2Width + 8;
    polygon->count = count;
    polygon->texture = texture;
    polygon->tintMask = tintMask;
    polygon->tintColour = tintColour;
    // w, uw and vw are left for the perspective fills, which write them
    // before they read them.
    uint32_t codes[MAX_POLYGON_VERTICES];
    uint32_t outside = 0;
    ScreenVertex* pool = r->vertexPool;
    const uint8_t* poolCodes = r->vertexCodes;
    const auto corner = [&](int32_t i) {
        PolygonVertex& pv = polygon->vertices[i];
        const FaceCorner& c = face.corners[i];
        pv.vertex = &pool[c.vertex];
        pv.u = static_cast<int32_t>(static_cast<uint32_t>(c.u) << shift);
        pv.v = static_cast<int32_t>(static_cast<uint32_t>(c.v) << shift);
        codes[i] = poolCodes[c.vertex];
        outside |= codes[i];
    };
    // Both draws hand over faces of 3 or 4 corners only.
    corner(0);
    corner(1);
    corner(2);
    if (count == 4) corner(3);
    // A face with no corner outside a plane is its own clip.
    if (!clip || !outside || clipCodedPolygon(polygon, spare, r, codes, outside)) {
        for (int32_t i = 0; i < polygon->count; ++i) {
            ScreenVertex* v = polygon->vertices[i].vertex;
            if (!(v->projected & 1)) projectVertexClamped(r, v);
        }
        // The tint went into the polygon with its corners; the clip hands
        // it on to the polygon it makes.
        if (removeDuplicateVertices(polygon) && fill) fill(polygon, &r->target);
    }
    // Clip vertices serve one face only; dropping them after each face
    // keeps the pool from running out on a mesh with many clipped faces.
    r->vertexCount = mesh->vertexCount;
}

namespace {

// A face the draw can use: 3 or 4 corners that index real vertices.
bool usableFace(const Mesh* mesh, const MeshFace& face) {
    const int32_t count = face.cornerCount();
    if (count < 3 || count > 4) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (face.corners[i].vertex < 0 || face.corners[i].vertex >= mesh->vertexCount) return false;
    }
    return true;
}

Vec3 poolPoint(const Renderer* r, const MeshFace& face, int32_t corner) {
    const ScreenVertex& v = r->vertexPool[face.corners[corner].vertex];
    return {v.x, v.y, v.z};
}

}  // namespace

void Object3D::drawMeshOrder(Renderer* r) {
    Mat3 toCamera;
    Mesh* mesh = nullptr;
    const Texture* texture = nullptr;
    if (!beginDraw(r, mesh, texture)) return;
    if (!sphereInsideFrustum(cameraOrigin, -radius, r)) return;
    const bool inside = sphereInsideFrustum(cameraOrigin, radius, r);
    // The object-to-camera matrix only for an object that may show.
    matMul(toCamera, orientation, r->cameraMatrix);
    if (!transformVertices(r, toCamera, mesh, !inside)) return;
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const MeshFace& face = mesh->faces[f];
        if (!usableFace(mesh, face)) continue;
        if (!doubleSided && !faceIsFront(poolPoint(r, face, 0), poolPoint(r, face, 1), poolPoint(r, face, 2))) continue;
        drawFace(r, mesh, f, texture, !inside);
    }
}

void Object3D::drawDepthSorted(Renderer* r) {
    Mat3 toCamera;
    Mesh* mesh = nullptr;
    const Texture* texture = nullptr;
    if (!beginDraw(r, mesh, texture)) return;
    matMul(toCamera, orientation, r->cameraMatrix);
    // With every vertex on or behind the near plane, every face lies
    // wholly outside the first plane that would cut it, and none is drawn:
    // the camera depths alone tell, before the rest of the transform.
    if (!anyVertexBeyondNear(r, toCamera, mesh)) return;
    if (!transformVertices(r, toCamera, mesh, true)) return;
    const int32_t count = mesh->faceCount;
    if (count <= 0) return;
    FaceSortEntry* entries = faceSort;
    if (count > FACE_SORT_SIZE) {
        entries = scratchFor(2 * count);
    } else {
        scratchFor(count);
    }
    FaceSortEntry* other = count > FACE_SORT_SIZE ? entries + count : sortScratch;
    // Only the faces that can show go into the order: leaving the others
    // out keeps the order of the rest, since equal keys stay in face
    // order. A face is left out when it cannot be drawn, faces away, or
    // lies wholly outside the first plane the clip would cut it by (that
    // pass would leave nothing of it).
    int32_t kept = 0;
    const uint32_t vertices = static_cast<uint32_t>(mesh->vertexCount);
    const uint8_t* codes = r->vertexCodes;
    for (int32_t f = count - 1; f >= 0; --f) {
        const MeshFace& face = mesh->faces[f];
        // A face the draw can use has 3 or 4 corners on real vertices.
        const int32_t corners = face.cornerCount();
        if (corners < 3 || corners > 4) continue;
        const uint32_t v0 = static_cast<uint32_t>(face.corners[0].vertex);
        const uint32_t v1 = static_cast<uint32_t>(face.corners[1].vertex);
        const uint32_t v2 = static_cast<uint32_t>(face.corners[2].vertex);
        if (v0 >= vertices || v1 >= vertices || v2 >= vertices) continue;
        uint32_t any = codes[v0] | codes[v1] | codes[v2];
        uint32_t all = codes[v0] & codes[v1] & codes[v2];
        if (corners == 4) {
            const uint32_t v3 = static_cast<uint32_t>(face.corners[3].vertex);
            if (v3 >= vertices) continue;
            any |= codes[v3];
            all &= codes[v3];
        }
        if (all & any & (0u - any)) continue;
        if (!faceIsFront(poolPoint(r, face, 0), poolPoint(r, face, 1), poolPoint(r, face, 2))) continue;
        int32_t key = r->vertexPool[face.corners[0].vertex].z;
        for (int32_t c = 1; c < 3; ++c) {
            const int32_t z = r->vertexPool[face.corners[c].vertex].z;
            if (z > key) key = z;
        }
        entries[kept++] = {f, key < 0 ? 0 : key};
    }
    // Far to near, faces with equal keys in face order.
    entries = sortFacesFarToNear(entries, other, kept);
    for (int32_t i = 0; i < kept; ++i) drawFace(r, mesh, entries[i].face, texture, true);
}

// The drawn 3D object: a mesh at up to three levels of detail, an
// orientation, a fill routine, an optional tint and an optional override
// texture. Its draws turn the object into projected, clipped polygons for
// the fill routines, in mesh order or with the faces sorted far to near.
#pragma once

#include <cstdint>

#include "engine/render3d/fill_routines.h"
#include "engine/render3d/fixed_math.h"
#include "engine/render3d/scene_node.h"

struct Texture;
struct Mesh;
struct ScreenPolygon;

constexpr int32_t LOD_LEVELS = 3;
constexpr int32_t FACE_SORT_SIZE = 200;

struct FaceSortEntry {
    int32_t face;
    int32_t key;
};

class Object3D : public SceneNode {
public:
    Object3D();
    // Releases the three model slots; does not unlink the object.
    ~Object3D() override;
    Object3D(const Object3D&) = delete;
    Object3D& operator=(const Object3D&) = delete;

    void updateViewDistance(SceneNode* viewer) override;
    void draw(Scene* scene, Renderer* renderer) override { drawMeshOrder(renderer); }
    void drawSorted(Scene* scene, Renderer* renderer) override { drawDepthSorted(renderer); }
    int32_t prepare() override { return 1; }

    // Model names under "models/", material names under "materials/"
    // (null: the mesh's own); a null model leaves that level empty.
    void setModels(const char* model0, const char* material0, int32_t depth1, const char* model1,
                   const char* material1, int32_t depth2, const char* model2, const char* material2,
                   int32_t maxDepth);
    // Scales the vertices of levels 0 and 1 once (private meshes), then
    // recomputes the radius.
    void prepareModels(float scale);
    // The same for one level, without the once check or the radius.
    void prepareModel(float scale, int32_t level);
    void setTexture(Texture* texture);
    void computeRadius();
    // 12-bit angles; scale is kept but the matrix does not use it.
    void setOrientation(int32_t ax, int32_t ay, int32_t az, int32_t scale);
    void rebuildMatrix();
    // Index 0 to 7 of fillRoutines (FILL_DITHER, FILL_PERSPECTIVE,
    // FILL_DEPTH_TEST combined).
    void setFill(int32_t index);
    void setTint(uint16_t mask, uint16_t colour);

    void drawMeshOrder(Renderer* renderer);
    void drawDepthSorted(Renderer* renderer);

    // The mesh and texture of a level; null when it has no slot.
    Mesh* levelMesh(int32_t level) const;
    Texture* levelTexture(int32_t level) const;

    Texture* overrideTexture = nullptr;
    Texture* defaultTexture = nullptr;
    int32_t userWords[4] = {0, 0, 0, 0};
    int32_t doubleSided = 0;
    Vec3 cameraOrigin{0, 0, 0};
    Mat3 orientation{};
    int32_t angleX = 0, angleY = 0, angleZ = 0;  // angle << 16
    int32_t scale = 0x10000;
    int32_t radius = 0;
    int32_t drawn = 0;
    int32_t lodSlots[LOD_LEVELS] = {-1, -1, -1};
    int32_t forcedLod = -1;
    int32_t lodDepth1 = 0, lodDepth2 = 0;
    int32_t maxDepth = 0;
    int32_t prepared = 0;
    uint16_t tintMask = 0, tintColour = 0;
    int32_t nearZ = 0x2000;
    FaceSortEntry faceSort[FACE_SORT_SIZE];
    FillRoutine fill = fillAffineZ;

private:
    // Steps 1 to 4 shared by both draws (all but the object-to-camera
    // matrix, which each draw forms once it knows the object may show);
    // the level's mesh and the face texture, or false when nothing is drawn.
    bool beginDraw(Renderer* renderer, Mesh*& mesh, const Texture*& texture);
    bool transformVertices(Renderer* renderer, const Mat3& toCamera, const Mesh* mesh, bool classify);
    bool anyVertexBeyondNear(const Renderer* renderer, const Mat3& toCamera, const Mesh* mesh) const;
    void drawFace(Renderer* renderer, const Mesh* mesh, int32_t face, const Texture* texture, bool clip);
    void releaseSlots();
};

// The entries far to near (largest key first), entries with equal keys by
// face number, whatever order they come in; other is a work area of as
// many entries. Returns entries or other, whichever holds the result.
FaceSortEntry* sortFacesFarToNear(FaceSortEntry* entries, FaceSortEntry* other, int32_t count);

// The visibility of a face from its first three camera-space points.
inline bool faceIsFront(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    Vec3 a, b, n;
    subVec(a, p1, p0);
    subVec(b, p2, p0);
    cross16(n, a, b);
    return dot16(n, p0) < 0;
}

// Model slots pair one mesh with one texture. Every request makes a new
// slot, so an object may change its slot's mesh or texture without touching
// other objects; file data is shared only in meshCache and textureCache.
#pragma once

#include <cstdint>

class ResourceCache;
struct FileStream;
struct Mesh;
struct Texture;

struct ModelSlot {
    Mesh* mesh;        // one reference in meshCache; null when the file was no mesh
    Texture* texture;  // one reference in textureCache; null for none
    int32_t refCount;  // 1 while in use

    // Releases the mesh and the texture through their caches.
    void releaseResources();
};

struct ModelSlotTable {
    ModelSlot** slots = nullptr;  // null = empty entry
    int32_t capacity = 0;
    int32_t emptyCount = 0;
};

constexpr int32_t MODEL_SLOTS_START = 48;
constexpr int32_t MODEL_SLOTS_GROWTH = 16;

extern ModelSlotTable modelSlotTable;
// The shared meshes, key 0, freed at their last release.
extern ResourceCache* meshCache;

// Creates meshCache over the global fileSystem and 48 empty slots (once,
// at game start, after createTextureCache).
void initModelSlots();
// Called at game exit; it does nothing.
void purgeModelSlots();

// A new slot with the mesh "models/" + model and the texture
// "materials/" + material, or the mesh's own material when material is
// null. A mesh without a material gets no texture. *loaded (when given)
// is set to 0. A missing file ends the program; a file that is no valid
// mesh or texture leaves that part of the slot null. A null model gives -1.
int32_t acquireModel(const char* model, const char* material, int32_t n, int32_t* loaded);
// Index of the first empty entry, growing the table by 16 when full.
int32_t allocModelSlot();
// One reference less; the last frees the slot. Empty or out-of-range
// indices (such as -1) are ignored.
void releaseModel(int32_t index);
// releaseModel once for every used entry, in index order.
void releaseAllModels();
// Gives the slot a private copy of its mesh, registered unnamed in
// meshCache; the shared mesh loses the slot's reference.
void privatizeModelMesh(int32_t index);
// The slot at an index, or null for -1, an out-of-range or empty index.
ModelSlot* modelSlotAt(int32_t index);

// The mesh cache's loader: the whole stream through parseG3d.
void* loadModel(ResourceCache* cache, FileStream* stream, uint32_t key);

/*
 * Hands out numbered slots that each hold one reference to a cached mesh and one to a cached
 * texture. acquireModel loads both through their caches and stores them in the first empty entry;
 * releaseModel gives the references back when the slot's count reaches 0. The mesh cache is given
 * loadModel as its loader, which parses a file's stream into a mesh. initModelSlots has to run
 * before the first acquireModel, which relies on meshCache.
 */
#include "engine/render3d/model_slot.h"

#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/render3d/asset_bytes.h"
#include "engine/render3d/mesh.h"
#include "engine/render3d/texture.h"

#include <cstring>

ModelSlotTable modelSlotTable;
ResourceCache* meshCache = nullptr;

namespace {

void destroyMesh(void* m) { freeMesh(static_cast<Mesh*>(m)); }
void* cloneMesh(void* m) { return static_cast<Mesh*>(m)->clone(); }

const ResourceType MESH_TYPE = {loadModel, destroyMesh, cloneMesh};

// prefix + name as a new 16-bit string, each byte zero-extended.
char16_t* widenedPath(const char* prefix, const char* name) {
    size_t a = std::strlen(prefix), b = std::strlen(name);
    auto* out = static_cast<char16_t*>(heapAlloc(static_cast<int32_t>((a + b + 1) * sizeof(char16_t))));
    // The cast keeps a byte such as 0xE9 at 0x00E9; a signed char would widen to 0xFFE9.
    for (size_t i = 0; i < a; ++i) out[i] = static_cast<unsigned char>(prefix[i]);
    for (size_t i = 0; i < b; ++i) out[a + i] = static_cast<unsigned char>(name[i]);
    out[a + b] = 0;
    return out;
}

void* loadFrom(ResourceCache* cache, const char* prefix, const char* name) {
    char16_t* path = widenedPath(prefix, name);
    void* r = cache->getOrLoad(path, 0);
    heapFree(path);
    return r;
}

}  // namespace

void* loadModel(ResourceCache* cache, FileStream* stream, uint32_t) {
    uint32_t size = 0;
    uint8_t* bytes = readStreamBytes(cache, stream, &size);
    if (bytes == nullptr)
        return nullptr;
    Mesh* mesh = parseG3d(bytes, size);
    // The mesh holds its own copies of everything parsed, so the file bytes can go whether or not
    // parsing succeeded.
    heapFree(bytes);
    return mesh;
}

void initModelSlots() {
    meshCache = new ResourceCache(MESH_TYPE);
    meshCache->fileSystem = fileSystem;
    meshCache->keepNamed = 0;
    modelSlotTable.slots = static_cast<ModelSlot**>(heapAlloc(MODEL_SLOTS_START * sizeof(ModelSlot*)));
    std::memset(modelSlotTable.slots, 0, MODEL_SLOTS_START * sizeof(ModelSlot*));
    modelSlotTable.capacity = MODEL_SLOTS_START;
    modelSlotTable.emptyCount = MODEL_SLOTS_START;
}

void purgeModelSlots() {}

// Returns the index without reserving it: until the caller stores a slot there, the next call
// gives the same index. Lowering emptyCount is also left to the caller.
int32_t allocModelSlot() {
    ModelSlotTable& t = modelSlotTable;
    for (int32_t i = 0; i < t.capacity; ++i)
        if (t.slots[i] == nullptr)
            return i;
    int32_t first = t.capacity;
    int32_t grown = t.capacity + MODEL_SLOTS_GROWTH;
    t.slots = static_cast<ModelSlot**>(heapRealloc(t.slots, grown * static_cast<int32_t>(sizeof(ModelSlot*))));
    // The scan above takes null for empty, so the new tail must be cleared. A full table of 48
    // returns 48 and grows to 64.
    for (int32_t i = first; i < grown; ++i) t.slots[i] = nullptr;
    t.capacity = grown;
    t.emptyCount += MODEL_SLOTS_GROWTH;
    return first;
}

int32_t acquireModel(const char* model, const char* material, int32_t, int32_t* loaded) {
    if (model == nullptr)
        return -1;
    auto* mesh = static_cast<Mesh*>(loadFrom(meshCache, "models/", model));
    const char* textureName = material ? material : (mesh ? mesh->material : nullptr);
    Texture* texture = textureName ? static_cast<Texture*>(loadFrom(textureCache, "materials/", textureName)) : nullptr;

    int32_t index = allocModelSlot();
    // Each slot is its own block, so slot pointers stay valid when the table grows; pointers into
    // the table may not.
    auto* slot = static_cast<ModelSlot*>(heapAlloc(sizeof(ModelSlot)));
    *slot = ModelSlot{mesh, texture, 1};
    modelSlotTable.slots[index] = slot;
    modelSlotTable.emptyCount -= 1;
    if (loaded)
        *loaded = 0;
    return index;
}

ModelSlot* modelSlotAt(int32_t index) {
    if (index < 0 || index >= modelSlotTable.capacity)
        return nullptr;
    return modelSlotTable.slots[index];
}

void ModelSlot::releaseResources() {
    if (mesh)
        meshCache->release(mesh);
    if (texture)
        textureCache->release(texture);
    // Cleared so that a second call cannot release the same references twice.
    mesh = nullptr;
    texture = nullptr;
}

void releaseModel(int32_t index) {
    ModelSlot* slot = modelSlotAt(index);
    if (slot == nullptr)
        return;
    slot->refCount -= 1;
    if (slot->refCount > 0)
        return;
    slot->releaseResources();
    heapFree(slot);
    modelSlotTable.slots[index] = nullptr;
    modelSlotTable.emptyCount += 1;
}

void releaseAllModels() {
    for (int32_t i = 0; i < modelSlotTable.capacity; ++i)
        if (modelSlotTable.slots[i] != nullptr)
            releaseModel(i);
}

void privatizeModelMesh(int32_t index) {
    ModelSlot* slot = modelSlotAt(index);
    if (slot == nullptr || slot->mesh == nullptr)
        return;
    // The clone comes first because the release may free the shared mesh. The copy is added to
    // meshCache since releaseResources will later release it there.
    Mesh* copy = slot->mesh->clone();
    meshCache->addUnnamed(copy);
    meshCache->release(slot->mesh);
    slot->mesh = copy;
}

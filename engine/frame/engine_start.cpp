#include "engine/frame/engine_start.h"

#include "engine/foundation/file_system.h"
#include "engine/foundation/local_text.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/sprite_definition.h"

namespace {

GameHooks hooks{gameStart, gameExit};

ResourceCache* newCache(const ResourceType& type) {
    auto* cache = new ResourceCache(type);
    cache->fileSystem = fileSystem;
    cache->keepNamed = 0;
    return cache;
}

template <class T>
void deleteGlobal(T*& global) {
    delete global;
    global = nullptr;
}

}  // namespace

GameHooks setGameHooks(GameHooks next) {
    GameHooks previous = hooks;
    hooks.start = next.start ? next.start : gameStart;
    hooks.exit = next.exit ? next.exit : gameExit;
    return previous;
}

// The globals are made in the order later ones rely on: the file system
// first (the caches and the text table read through it), then the image
// and sprite-definition caches, then the text table, which reads
// "local.txt" at once.
int32_t engineStart() {
    fileSystem = new FileSystem();
    imageCache = newCache(imageResourceType);
    spriteDefinitionCache = newCache(spriteDefinitionResourceType);
    localTextTable = new LocalTextTable();
    return hooks.start();
}

// The exit hook runs only when the engine had started (a screen is
// current); then the globals go in this order, each only when it exists.
int32_t engineStop() {
    int32_t result = currentScreen ? hooks.exit() : 0;
    deleteGlobal(localTextTable);
    deleteGlobal(fileSystem);  // closes the archive
    deleteGlobal(spriteDefinitionCache);
    deleteGlobal(imageCache);
    return result;
}

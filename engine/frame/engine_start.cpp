#include "engine/frame/engine_start.h"

#include "engine/foundation/file_system.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/bmp.h"

namespace {

GameHooks hooks{gameStart, gameExit};

}  // namespace

GameHooks setGameHooks(GameHooks next) {
    GameHooks previous = hooks;
    hooks.start = next.start ? next.start : gameStart;
    hooks.exit = next.exit ? next.exit : gameExit;
    return previous;
}

// The globals are made in the order later ones rely on: the file system
// first (the caches and the text table read through it), then the image
// and sprite-definition caches, then the text table.
int32_t engineStart() {
    fileSystem = new FileSystem();
    imageCache = new ResourceCache(imageResourceType);
    imageCache->fileSystem = fileSystem;
    return hooks.start();
}

// Deleted in this order, each only when it exists: the text table, the
// file system (which closes the archive), the sprite-definition cache, the
// image cache.
int32_t engineStop() {
    int32_t result = currentScreen ? hooks.exit() : 0;
    delete fileSystem;
    fileSystem = nullptr;
    delete imageCache;
    imageCache = nullptr;
    return result;
}

// The frame's globals and the engine globals made at engine start.
#pragma once

#include <cstdint>

namespace plat {
struct Window;
}
class Screen;
class FileSystem;
class ResourceCache;
class LocalTextTable;

extern void* programInstance;
extern plat::Window* mainWindow;
extern Screen* currentScreen;
extern int32_t frameSuspended;

extern FileSystem* fileSystem;
extern ResourceCache* imageCache;
extern ResourceCache* spriteDefinitionCache;
extern LocalTextTable* localTextTable;

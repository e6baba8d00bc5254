/*
 * Defines the frame's and the engine's shared pointers once; each starts null, and frameSuspended
 * starts at 0.
 */
#include "engine/frame/globals.h"

void* programInstance = nullptr;
plat::Window* mainWindow = nullptr;
Screen* currentScreen = nullptr;
int32_t frameSuspended = 0;

FileSystem* fileSystem = nullptr;
ResourceCache* imageCache = nullptr;
ResourceCache* spriteDefinitionCache = nullptr;
LocalTextTable* localTextTable = nullptr;

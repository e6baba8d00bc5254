// The engine heap: every allocation of the engine and the game goes
// through it (the global allocation operators forward here).
#pragma once

#include <cstdint>

void* heapAlloc(int32_t size);
void heapFree(void* p);
void* heapRealloc(void* p, int32_t size);

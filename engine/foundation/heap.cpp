// Stand-in until the pooled heap lands.
#include "engine/foundation/heap.h"

#include <cstdlib>

void* heapAlloc(int32_t size) { return std::malloc(size > 0 ? static_cast<size_t>(size) : 1); }
void heapFree(void* p) { std::free(p); }
void* heapRealloc(void* p, int32_t size) { return std::realloc(p, size > 0 ? static_cast<size_t>(size) : 1); }

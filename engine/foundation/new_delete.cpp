// Every form of the global allocation operators goes through the engine
// heap. An allocation failure ends the program inside the heap, so the
// throwing and the non-throwing forms behave alike.
#include "engine/foundation/heap.h"

#include <new>

namespace {

// The plain forms ask for the alignment the compiler assumes of ordinary new. The size stays a
// size_t on the way down, since heapAlloc takes an int32_t and a larger request would be cut short
// there.
inline void* allocate(size_t size) {
    return heapAllocAligned(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

// The compiler picks this overload for types aligned beyond the default: a type declared
// alignas(64) arrives here with 64.
inline void* allocate(size_t size, std::align_val_t alignment) {
    return heapAllocAligned(size, static_cast<size_t>(alignment));
}

}  // namespace

// These replace the library's operators for the whole program, so they must be defined once and
// cannot be inline.
void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) { return allocate(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return allocate(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, alignment);
}

// heapFree gets only the pointer, so blocks from the plain, array and aligned forms all go back
// the same way; size and alignment arguments are dropped.
void operator delete(void* p) noexcept { heapFree(p); }
void operator delete[](void* p) noexcept { heapFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heapFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heapFree(p); }
void operator delete(void* p, size_t) noexcept { heapFree(p); }
void operator delete[](void* p, size_t) noexcept { heapFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { heapFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { heapFree(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { heapFree(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { heapFree(p); }
// A nothrow delete is called by the language itself when a constructor throws inside a matching
// nothrow new expression.
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { heapFree(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { heapFree(p); }

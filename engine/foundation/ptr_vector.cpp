/*
 * Keeps lists of pointers, plain or paired with a key, in one contiguous buffer that grows on
 * demand. Both inserts call reserveOne before touching the buffer, and removals slide the tail
 * down so order is kept. Entries are moved as raw bytes, so an entry type must be trivially
 * copyable.
 */
#include "engine/foundation/ptr_vector.h"

#include "engine/foundation/heap.h"

#include <cstring>

namespace {

inline void* entryPointer(void* entry) { return entry; }
inline void* entryPointer(const KeyedPtr& entry) { return entry.pointer; }

template <class Entry>
Entry* resizeEntries(Entry* buffer, int32_t count) {
    // A null buffer makes this a first allocation. A negative count turns into a huge size_t,
    // which heapArrayBytes answers by ending the program.
    return static_cast<Entry*>(heapRealloc(buffer, heapArrayBytes(static_cast<size_t>(count), sizeof(Entry))));
}

}  // namespace

template <class Entry>
PtrListBase<Entry>::PtrListBase(int32_t initialCapacity, int32_t owns, ElementRelease releaseFn)
    : ownsElements(owns), release(releaseFn) {
    if (initialCapacity > 0) {
        buffer = resizeEntries<Entry>(nullptr, initialCapacity);
        capacity = initialCapacity;
    }
}

template <class Entry>
PtrListBase<Entry>::~PtrListBase() {
    clear();
    heapFree(buffer);
}

template <class Entry>
void PtrListBase<Entry>::releaseElement(void* element) const {
    if (release) release(element);
    else heapFree(element);
}

template <class Entry>
void PtrListBase<Entry>::clear() {
    if (ownsElements) {
        for (int32_t i = 0; i < length; ++i) {
            void* element = entryPointer(buffer[i]);
            if (element) releaseElement(element);
        }
    }
    length = 0;
}

template <class Entry>
void PtrListBase<Entry>::removeAt(int32_t index) {
    if (index < 0 || index >= length) return;
    // The pointer is read before the move overwrites its slot, and released last, when the list no
    // longer holds it. With length 5 and index 1, three entries move.
    void* element = entryPointer(buffer[index]);
    std::memmove(buffer + index, buffer + index + 1, sizeof(Entry) * static_cast<size_t>(length - index - 1));
    --length;
    if (ownsElements && element) releaseElement(element);
}

template <class Entry>
int32_t PtrListBase<Entry>::indexOf(const void* element) const {
    for (int32_t i = 0; i < length; ++i)
        if (entryPointer(buffer[i]) == element) return i;
    return -1;
}

template <class Entry>
int32_t PtrListBase<Entry>::remove(const void* element) {
    const int32_t i = indexOf(element);
    if (i < 0) return 0;
    std::memmove(buffer + i, buffer + i + 1, sizeof(Entry) * static_cast<size_t>(length - i - 1));
    --length;
    return 1;
}

template <class Entry>
void PtrListBase<Entry>::reserveOne() {
    if (length + 1 <= capacity) return;
    // From empty, capacity goes 0, 8, 18, 30. The buffer may move, so earlier entry addresses
    // become stale.
    const int32_t grown = growCapacity(capacity);
    buffer = resizeEntries(buffer, grown);
    capacity = grown;
}

// The template bodies are visible only here, so another entry type needs its own line.
template class PtrListBase<void*>;
template class PtrListBase<KeyedPtr>;

int32_t PtrVector::push(void* element) {
    reserveOne();
    buffer[length] = element;
    return length++;
}

int32_t KeyedPtrVector::insertSorted(void* element, uint32_t key) {
    reserveOne();
    int32_t at = length;
    // A key not below the last one is appended without a search.
    if (length > 0 && key < buffer[length - 1].key) {
        // First entry whose key is greater than the new one.
        int32_t lo = 0;
        int32_t hi = length;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            // Equal keys send the search right: inserting 20 into 10, 20, 20, 30 tries index 2,
            // then 3, and ends at 3.
            if (buffer[mid].key > key) hi = mid;
            else lo = mid + 1;
        }
        at = lo;
        std::memmove(buffer + at + 1, buffer + at, sizeof(KeyedPtr) * static_cast<size_t>(length - at));
    }
    buffer[at] = {element, key};
    ++length;
    return at;
}

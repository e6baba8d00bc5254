// Growable pointer lists on the engine heap: `PtrVector` (plain pointers)
// and `KeyedPtrVector` (pairs {pointer, unsigned key} kept sorted by key, for
// layers, display objects and sprites).
//
// A list may own its elements; it then releases them when they are cleared
// or removed by index (not when they are removed by pointer). How an element
// is released is the owner's choice: plain heapFree by default, or a release
// function such as `deleteAs<T>` (virtual deletion) or one that frees a name
// before its record.
#pragma once

#include <cstdint>

using ElementRelease = void (*)(void* element);

// New capacity of a full list: a quarter more plus 8, which keeps
// reallocations rare for the short lists of the engine.
constexpr int32_t growCapacity(int32_t capacity) { return capacity + capacity / 4 + 8; }

// Deletes an element through its (virtual) destructor.
template <class T>
void deleteAs(void* element) {
    delete static_cast<T*>(element);
}

struct KeyedPtr {
    void* pointer;
    uint32_t key;
};

// The storage and ownership shared by both lists.
template <class Entry>
class PtrListBase {
public:
    Entry* buffer = nullptr;
    int32_t length = 0;
    int32_t capacity = 0;
    int32_t ownsElements = 0;
    ElementRelease release = nullptr;  // null: heapFree

    PtrListBase() = default;
    PtrListBase(int32_t initialCapacity, int32_t owns, ElementRelease releaseFn = nullptr);
    ~PtrListBase();
    PtrListBase(const PtrListBase&) = delete;
    PtrListBase& operator=(const PtrListBase&) = delete;

    int32_t size() const { return length; }
    bool empty() const { return length == 0; }
    Entry* begin() const { return buffer; }
    Entry* end() const { return buffer + length; }

    // Releases every non-null element when the list owns them; the storage
    // stays.
    void clear();
    // Releases the element when owned, then closes the gap. An index out of
    // range changes nothing.
    void removeAt(int32_t index);
    // Unlinks the first entry holding the pointer without releasing it;
    // 1 when found, else 0.
    int32_t remove(const void* element);
    // Index of the first entry holding the pointer, or -1.
    int32_t indexOf(const void* element) const;

protected:
    // Makes room for one more entry.
    void reserveOne();
    void releaseElement(void* element) const;
};

class PtrVector : public PtrListBase<void*> {
public:
    using PtrListBase::PtrListBase;

    void* operator[](int32_t index) const { return buffer[index]; }
    template <class T>
    T* at(int32_t index) const {
        return static_cast<T*>(buffer[index]);
    }

    // Appends; returns the new element's index.
    int32_t push(void* element);
};

class KeyedPtrVector : public PtrListBase<KeyedPtr> {
public:
    using PtrListBase::PtrListBase;

    void* pointerAt(int32_t index) const { return buffer[index].pointer; }
    uint32_t keyAt(int32_t index) const { return buffer[index].key; }
    template <class T>
    T* at(int32_t index) const {
        return static_cast<T*>(buffer[index].pointer);
    }

    // Inserts after every entry whose key is at most `key` (unsigned), so
    // equal keys keep their insertion order; returns the new index.
    int32_t insertSorted(void* element, uint32_t key);
};

// The sorted pair list of a sprite view is the same list.
using SortedPairList = KeyedPtrVector;

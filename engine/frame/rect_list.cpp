/*
 * Appends rectangles to one heap block that the list owns and frees.
 */
#include "engine/frame/rect_list.h"

#include "engine/foundation/heap.h"

RectList::~RectList() { heapFree(items); }

int32_t RectList::push(const Rect& r) {
    if (length + 1 > capacity) {
        // From empty the capacity goes 8, 18, 30.
        capacity = capacity + capacity / 4 + 8;
        items = static_cast<Rect*>(heapRealloc(items, capacity * static_cast<int32_t>(sizeof(Rect))));
    }
    items[length] = r;
    return length++;
}

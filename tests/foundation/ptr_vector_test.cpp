/*
 * Checks two growing lists of pointers, one in push order and one sorted by an unsigned key. An
 * owning list calls its release function for an element on removeAt, on clear and when the list is
 * destroyed, but remove only unlinks it and leaves freeing to the caller. The release function
 * used for the int elements notes each value in a shared vector, which a test empties before it
 * starts.
 */
#include "engine/foundation/heap.h"
#include "engine/foundation/ptr_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<int> released;

// The value has to be noted before heapFree, as the element must not be read afterwards.
void noteRelease(void* element) {
    released.push_back(*static_cast<int*>(element));
    heapFree(element);
}

int* newInt(int value) {
    int* p = static_cast<int*>(heapAlloc(sizeof(int)));
    *p = value;
    return p;
}

TEST(PtrVector, GrowsByAQuarterPlusEight) {
    struct Case {
        int32_t start;
        std::vector<int32_t> capacities;  // after each growth
    };
    // Each growth adds a quarter of the capacity, rounded down, and 8: from 4 to 4 + 1 + 8 = 13,
    // then 13 + 3 + 8 = 24 and 24 + 6 + 8 = 38.
    const Case cases[] = {{4, {13, 24, 38}}, {0, {8, 18, 30}}, {8, {18, 30}}};
    for (const Case& c : cases) {
        PtrVector v(c.start, 0);
        EXPECT_EQ(v.capacity, c.start);
        std::vector<int32_t> seen;
        int32_t last = v.capacity;
        for (int32_t i = 0; i < 40 && seen.size() < c.capacities.size(); ++i) {
            EXPECT_EQ(v.push(reinterpret_cast<void*>(static_cast<intptr_t>(i + 1))), i);
            if (v.capacity != last) seen.push_back(last = v.capacity);
        }
        EXPECT_EQ(seen, c.capacities) << "start " << c.start;
        for (int32_t i = 0; i < v.length; ++i) EXPECT_EQ(v[i], reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
    }
}

TEST(PtrVector, OwningListReleasesOnClearAndRemoveAtOnly) {
    released.clear();
    {
        PtrVector v(4, 1, &noteRelease);
        for (int i = 1; i <= 5; ++i) v.push(newInt(i));
        v.push(nullptr);
        int* kept = v.at<int>(1);

        EXPECT_EQ(v.remove(kept), 1);  // unlinked, not released
        EXPECT_EQ(v.remove(kept), 0);
        EXPECT_TRUE(released.empty());
        heapFree(kept);

        // The list is now 1, 3, 4, 5 and null, since 2 was unlinked above, so 3 moves to the front
        // and four remain.
        v.removeAt(0);  // element 1 released, the rest moves down
        EXPECT_EQ(released, std::vector<int>({1}));
        ASSERT_EQ(v.length, 4);
        EXPECT_EQ(*v.at<int>(0), 3);
        EXPECT_EQ(v[3], nullptr);
        v.removeAt(4);  // out of range: nothing happens
        v.removeAt(-1);
        EXPECT_EQ(v.length, 4);

        const int32_t capacity = v.capacity;
        v.clear();  // the null element is skipped
        EXPECT_EQ(released, std::vector<int>({1, 3, 4, 5}));
        EXPECT_EQ(v.length, 0);
        EXPECT_EQ(v.capacity, capacity);
        EXPECT_NE(v.buffer, nullptr);

        v.push(newInt(9));
    }
    EXPECT_EQ(released, std::vector<int>({1, 3, 4, 5, 9}));  // destructor clears
}

TEST(PtrVector, NonOwningListReleasesNothing) {
    released.clear();
    int a = 1, b = 2;
    {
        // A release function is given but the owner flag is 0. That matters here, as a and b are
        // on the stack and must not reach heapFree.
        PtrVector v(4, 0, &noteRelease);
        v.push(&a);
        v.push(&b);
        v.removeAt(0);
        v.clear();
        EXPECT_EQ(v.length, 0);
    }
    EXPECT_TRUE(released.empty());
}

TEST(PtrVector, VirtualDeletionRunsTheDerivedDestructor) {
    struct Base {
        virtual ~Base() = default;
    };
    static std::vector<std::string> gone;
    struct Named : Base {
        std::string name;
        explicit Named(std::string n) : name(std::move(n)) {}
        ~Named() override { gone.push_back(name); }
    };
    gone.clear();
    {
        PtrVector v(4, 1, &deleteAs<Base>);
        // The list keeps void pointers and deleteAs<Base> treats them as Base, so what goes in
        // must already be a Base pointer.
        v.push(static_cast<Base*>(new Named("menu")));
        v.push(static_cast<Base*>(new Named("race")));
        v.removeAt(1);
        EXPECT_EQ(gone, std::vector<std::string>({"race"}));
    }
    EXPECT_EQ(gone, std::vector<std::string>({"race", "menu"}));
}

TEST(KeyedPtrVector, InsertsAfterEveryEqualOrSmallerKey) {
    struct Case {
        std::vector<uint32_t> keys;            // inserted in this order
        std::vector<int> order;                // insertion indices as stored
    };
    // In the first case the key 0 goes to the front, the two 3s and the two 5s keep the order they
    // came in, and 9 ends last, which gives the insertion indices 5, 1, 3, 0, 4, 2.
    const Case cases[] = {
        {{5, 3, 9, 3, 5, 0}, {5, 1, 3, 0, 4, 2}},
        {{1, 1, 1}, {0, 1, 2}},
        {{0xFFFFFFFFu, 1, 0x80000000u}, {1, 2, 0}},  // unsigned order
        {{4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        KeyedPtrVector v(8, 0);
        for (size_t i = 0; i < c.keys.size(); ++i) v.insertSorted(reinterpret_cast<void*>(i + 1), c.keys[i]);
        ASSERT_EQ(v.length, static_cast<int32_t>(c.order.size()));
        for (int32_t i = 0; i < v.length; ++i) {
            EXPECT_EQ(v.pointerAt(i), reinterpret_cast<void*>(static_cast<uintptr_t>(c.order[i] + 1))) << i;
            EXPECT_EQ(v.keyAt(i), c.keys[c.order[i]]);
        }
    }
}

TEST(KeyedPtrVector, GrowsKeepsOrderAndReleasesOwnedElements) {
    released.clear();
    {
        KeyedPtrVector v(8, 1, &noteRelease);
        // Descending keys force every insertion through the search.
        for (int i = 0; i < 30; ++i) EXPECT_EQ(v.insertSorted(newInt(i), static_cast<uint32_t>(100 - i)), 0);
        EXPECT_EQ(v.capacity, 30);  // 8 -> 18 -> 30
        for (int32_t i = 1; i < v.length; ++i) EXPECT_LT(v.keyAt(i - 1), v.keyAt(i));
        // Keys 71..100 stand at 0..29; a second 85 follows the first.
        EXPECT_EQ(v.insertSorted(newInt(99), 85), 15);
        // Value 15 was inserted with key 100 - 15 = 85, and it stays in front of the later one.
        EXPECT_EQ(*v.at<int>(14), 15);
        EXPECT_EQ(v.keyAt(15), 85u);
        EXPECT_EQ(v.keyAt(16), 86u);

        void* first = v.pointerAt(0);
        EXPECT_EQ(v.remove(first), 1);
        EXPECT_EQ(v.indexOf(first), -1);
        heapFree(first);
        EXPECT_TRUE(released.empty());
        v.removeAt(0);
        EXPECT_EQ(released, std::vector<int>({28}));
    }
    // Of the 31 elements inserted, the one holding 29 was unlinked by remove and freed by hand;
    // the list released the other 30.
    EXPECT_EQ(released.size(), 30u);
}

}  // namespace

/*
 * Checks the helpers that copy strings and convert them between bytes and 16-bit characters, and
 * the parser for 16.16 fixed-point numbers. Copies come from the heap and are given back with
 * heapFree, while the other conversions write into the caller's buffer.
 */
#include "engine/foundation/heap.h"
#include "engine/foundation/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Strings, CopiesLiveOnTheHeapAndNullStaysNull) {
    EXPECT_EQ(strDup(nullptr), nullptr);
    EXPECT_EQ(wideStrDup(nullptr), nullptr);
    EXPECT_EQ(narrowToNewWide(nullptr), nullptr);

    const char* text = "Zarn\xE9";
    char* copy = strDup(text);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    heapFree(copy);

    char* head = strDupN("abcdef", 3);
    EXPECT_STREQ(head, "abc");
    heapFree(head);

    // Empty text still gets a heap copy that has to be freed; just null gives null.
    char* empty = strDup("");
    EXPECT_STREQ(empty, "");
    heapFree(empty);

    const char16_t* wide = u"Q\u00e9\u4e2d";
    char16_t* wcopy = wideStrDup(wide);
    EXPECT_NE(wcopy, wide);
    EXPECT_EQ(std::u16string(wcopy), std::u16string(wide));
    heapFree(wcopy);
}

TEST(Strings, WideningExtendsWithZerosAndNarrowingKeepsTheLowByte) {
    char16_t* w = narrowToNewWide("a\xE9\xFF");
    EXPECT_EQ(std::u16string(w), (std::u16string{u'a', 0x00E9, 0x00FF}));
    heapFree(w);

    char16_t buffer[8];
    for (char16_t& c : buffer) c = 0x7777;
    narrowToWide(buffer, "ab\x80");
    // Two zeros follow the text and the next element keeps its fill, so the buffer needs room for
    // the length plus two.
    const char16_t expectWide[] = {u'a', u'b', 0x0080, 0, 0, 0x7777};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer[i], expectWide[i]) << i;

    char narrow[8];
    std::memset(narrow, 0x55, sizeof narrow);
    const char16_t source[] = {u'x', 0x01E9, 0xFF41, 0};
    // The source comes first here, while narrowToWide takes the destination first.
    wideToNarrow(source, narrow);
    const char expectNarrow[] = {'x', '\xE9', 'A', 0, 0, 0x55};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(narrow[i], expectNarrow[i]) << i;
}

TEST(Strings, ParseFixed16) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Results are cut toward zero: 0.001 * 65536 = 65.536 gives 0x41. In the 100.125 row the
    // digits 100125 keep their low 16 bits, 34589, which is -30947 when signed. Divided by 1000
    // and multiplied by 65536, that gives -2028142.
    const Case cases[] = {
        {"1.5", 0x18000},
        {"-2.25", -0x24000},
        {"0.001", 0x41},
        {"3", 0x30000},
        {"1-", -0x10000},
        {"5.", 0x50000},
        {"", 0},
        {".", 0},
        {"-", 0},
        {"1_2.5", 0xC8000},         // digits count wherever they stand
        {"1.2.5", 0xC8000},         // the last point places it
        {"0.012345", 809},          // six decimals
        {"0.0000001", 0},           // more decimals than the table: no read past it
        {"0.00000000000000000001", 0},
        {"100.125", -2028142},      // the digits pass 32767: wraps
        {"99999999999999999999999", -0x10000},  // a long run wraps too
    };
    for (const Case& c : cases) EXPECT_EQ(parseFixed16(c.text), c.value) << c.text;
}

}  // namespace

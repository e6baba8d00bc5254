/*
 * Checks how one line of a menu definition becomes a keyword with attributes, and how attribute
 * values turn into numbers, alignments and text with line feeds. Byte strings go through widen()
 * into the UTF-16 form the parser takes, and attributesOf() flattens the parsed tag back into byte
 * strings, so a whole tag is compared in one step. The table-driven tests stream the input into
 * the failure message, which tells a broken row from the others.
 */
#include "engine/menu/def_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/heap.h"

namespace {

// The length leaves out the terminator, so the zero that widenDefLine writes last lands on the
// string's own terminator slot, where storing a zero is allowed.
std::u16string widen(const char* s) {
    std::u16string out(std::char_traits<char>::length(s), u'\0');
    widenDefLine(s, out.data());
    return out;
}

// Keeps the low byte of each unit, which is enough for the ASCII text used here. Null gives an
// empty string.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s);
    return out;
}

// One attribute as "NAME=VALUE", "NAME" without '=' and "NAME=\"VALUE\""
// when quoted.
std::vector<std::string> attributesOf(const DefTag& tag) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < tag.attributes.length; ++i) {
        const DefAttribute* a = tag.attributes.at<DefAttribute>(i);
        std::string s = narrow(a->name);
        // A null value and an empty one differ: the bare word Y gives "Y", while an empty quoted
        // value keeps its '=' and both quotes.
        if (a->value) s += a->quoted ? "=\"" + narrow(a->value) + "\"" : "=" + narrow(a->value);
        out.push_back(s);
    }
    return out;
}

struct LineCase {
    const char* line;
    int32_t keyword;
    std::vector<std::string> attributes;
};

TEST(DefTag, ReadsKeywordsAndAttributes) {
    const LineCase cases[] = {
        {"<PAGE NAME=main IMG=\"menu\\back.bmp\">", DEF_PAGE, {"NAME=main", "IMG=\"menu\\back.bmp\""}},
        {"  \t <EMPTY HEIGHT=8>", DEF_EMPTY, {"HEIGHT=8"}},
        {"<BUTTON TITLE = \"Buy ship\"\tPAGE =*BUY>", DEF_BUTTON, {"TITLE=\"Buy ship\"", "PAGE=*BUY"}},
        {"<TEXT TITLE=two words>", DEF_TEXT, {"TITLE=two", "words"}},
        {"<CHECK NOHEIGHT VAR=sound>", DEF_CHECK, {"NOHEIGHT", "VAR=sound"}},
        {"<TEXT TITLE=\"no end", DEF_TEXT, {"TITLE=\"no end\""}},
        {"<TEXT TITLE=\"\" X=3>", DEF_TEXT, {"TITLE=\"\"", "X=3"}},
        {"<RULER>", DEF_RULER, {}},
        {"<SELECTLINE>after the tag X=1", DEF_SELECTLINE, {}},
        {"<SELECTION X=1>", DEF_SELECTION, {"X=1"}},
        {"<OPTION NextBmp=1 IMG=a.bmp>", DEF_OPTION, {"NextBmp=1", "IMG=a.bmp"}},
        {"<BITMAP SPR=ui\\arrow.spr PHASE=arrow>", DEF_BITMAP, {"SPR=ui\\arrow.spr", "PHASE=arrow"}},
        {"<CONST speed=3 name=\"Zed\">", DEF_CONST, {"speed=3", "name=\"Zed\""}},
        {"<SLIDER SPR=ui\\bar.spr>", DEF_SLIDER, {"SPR=ui\\bar.spr"}},
        {"<TEXT =5>", DEF_TEXT, {"=5"}},
        // Keywords and names match as written.
        {"<page NAME=x>", DEF_NONE, {}},
        {"<PAGES>", DEF_NONE, {}},
        {"PAGE NAME=x", DEF_NONE, {}},
        {"x <PAGE>", DEF_NONE, {}},
        {"", DEF_NONE, {}},
        {"<", DEF_NONE, {}},
    };
    // One tag serves every row, so parse() must also drop what the previous line left: the row
    // after TITLE="" X=3 is <RULER>, which expects no attributes.
    DefTag tag;
    for (const LineCase& c : cases) {
        const std::u16string line = widen(c.line);
        EXPECT_EQ(tag.parse(line.c_str()), c.keyword) << c.line;
        EXPECT_EQ(tag.keyword, c.keyword) << c.line;
        EXPECT_EQ(attributesOf(tag), c.attributes) << c.line;
    }
}

TEST(DefTag, LooksUpTheFirstAttributeOfAName) {
    DefTag tag;
    const std::u16string line = widen("<TEXT X=12 X=40 Y TITLE=\"a b\" Z=-7 W=12px H=px>");
    ASSERT_EQ(tag.parse(line.c_str()), DEF_TEXT);
    EXPECT_EQ(tag.number(u"X", -1), 12);
    // Present without a value, and missing: the default.
    EXPECT_EQ(tag.number(u"Y", -1), -1);
    EXPECT_EQ(tag.number(u"Q", 99), 99);
    EXPECT_EQ(tag.text(u"Y", u"def"), std::u16string(u"def"));
    EXPECT_EQ(std::u16string(tag.text(u"TITLE", nullptr)), u"a b");
    EXPECT_EQ(tag.text(u"title", nullptr), nullptr);
    EXPECT_EQ(tag.number(u"Z", 0), -7);
    EXPECT_EQ(tag.number(u"W", 0), 12);
    // The default stands in for a missing value, not for an unreadable one: H=px has a value
    // without leading digits, so it reads as 0 and not 5.
    EXPECT_EQ(tag.number(u"H", 5), 0);
}

TEST(DefReader, DecimalNumbers) {
    // Reading stops at the first character that is no digit, and results outside 32 bits are
    // clamped instead of wrapping: 2147483648 is one past INT_MAX and gives INT_MAX.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"0", 0},          {u"42", 42},     {u"-42", -42},     {u"+8", 8},        {u" \t 7", 7},
        {u"12abc", 12},     {u"abc", 0},     {u"", 0},          {u"-", 0},         {u"--3", 0},
        {u"2147483647", INT_MAX},            {u"2147483648", INT_MAX},             {u"99999999999999999999", INT_MAX},
        {u"-2147483648", INT_MIN},           {u"-99999999999", INT_MIN},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(wideToInt(text), expected) << narrow(text);
    EXPECT_EQ(wideToInt(nullptr), 0);
}

TEST(DefReader, Alignments) {
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"JUSTIFIED", 4}, {u"JUSTIFY", 4}, {u"RIGHT", 3}, {u"CENTER", 2},
        {u"LEFT", 1},      {u"center", 1},  {u"", 1},      {u"CENTRE", 1},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseAlign(text), expected) << narrow(text);
    EXPECT_EQ(parseAlign(nullptr), 1);
}

TEST(DefReader, BackslashNBecomesALineFeed) {
    // A backslash is replaced only together with an n right after it, and it does not escape
    // another backslash: of two backslashes and an n, the first stays and the second forms the
    // line feed.
    const std::pair<const char16_t*, std::u16string> cases[] = {
        {u"two\\nlines", u"two\nlines"},
        {u"\\n", u"\n"},
        {u"end\\", u"end\\"},
        {u"a\\tb", u"a\\tb"},
        {u"\\\\n", u"\\\n"},
        {u"", u""},
    };
    for (const auto& [text, expected] : cases) {
        // The result is a heap block that the caller owns, so each row frees it after the
        // comparison.
        char16_t* out = expandLineFeeds(text);
        EXPECT_EQ(std::u16string(out), expected) << narrow(text);
        heapFree(out);
    }
    EXPECT_EQ(expandLineFeeds(nullptr), nullptr);
}

TEST(DefReader, BytesWidenWithTheirSign) {
    // The byte 0x80 is -128 as a signed char and widens to 0xFF80, not 0x0080. The fifth element
    // is the terminator, which is written too.
    const char line[] = {'A', static_cast<char>(0x80), static_cast<char>(0xE9), static_cast<char>(0xFF), 0};
    char16_t out[5];
    widenDefLine(line, out);
    EXPECT_EQ(out[0], u'A');
    EXPECT_EQ(out[1], 0xFF80);
    EXPECT_EQ(out[2], 0xFFE9);
    EXPECT_EQ(out[3], 0xFFFF);
    EXPECT_EQ(out[4], 0);
}

}  // namespace

// The quoted-token reader: what counts as a token, how numbers convert,
// and how reading ends.
#include "game/core/text_reader.h"
#include "tests/gamecore/game_fixture.h"

#include <cfloat>
#include <climits>
#include <cstring>

namespace {

// Reads tokens until the reader reports failure. A token is taken as a C string, so it would end
// at a zero byte inside it.
std::vector<std::string> allTokens(const std::string& text, int32_t outSize = TOKEN_SIZE) {
    std::vector<std::string> out;
    int32_t pos = 0;
    std::vector<char> token(static_cast<size_t>(outSize));
    while (nextQuoted(text.data(), static_cast<int32_t>(text.size()), &pos, token.data(), outSize))
        out.emplace_back(token.data());
    // Checked for each text passed in: once reading has failed, the position is at the end, so
    // another call finds nothing more.
    EXPECT_EQ(pos, static_cast<int32_t>(text.size())) << "a failed read leaves the position at the end";
    return out;
}

// Text outside the quotes is skipped, which lets data files carry labels and notes. An empty pair
// of quotes still counts as a token, while an opening quote without its partner gives none.
TEST(TokenReader, OnlyQuotedBytesAreTokens) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"labels and bare numbers between", "speed 12 \"3\" accel=7 \"4.5\"\n-1 \"x\"", {"3", "4.5", "x"}},
        {"empty token", "a \"\" b \"7\"", {"", "7"}},
        {"blanks and line breaks inside", "\"two words\" \"line\r\nbreak\"", {"two words", "line\r\nbreak"}},
        {"adjacent tokens", "\"a\"\"b\"\"c\"", {"a", "b", "c"}},
        {"opening quote without its close", "\"kept\" \"lost", {"kept"}},
        {"a lone quote", "\"", {}},
        {"no quotes at all", "12 34 56", {}},
        {"empty text", "", {}},
        {"bytes of every kind", std::string("\"\x01\xff\x7f\"", 5), {"\x01\xff\x7f"}},
    };
    for (const Case& c : cases) EXPECT_EQ(allTokens(c.text), c.tokens) << c.what;
}

TEST(TokenReader, EmbeddedNulIsCommentaryOutsideAndTextInside) {
    // The length of 9 is passed because a string built from the literal alone would end at its
    // first byte, a zero.
    std::string text("\0\"ab\"\0\"c\"", 9);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // in the braces.
    EXPECT_EQ(allTokens(text), (std::vector<std::string>{"ab", "c"}));
}

// The reader drops what does not fit but still moves on to the closing quote. Otherwise the rest
// of a long token would be taken for the text between tokens, and quotes would pair up wrongly
// from there on.
TEST(TokenReader, LongTokenIsCutToTheBufferAndTheNextTokenStillFollows) {
    std::string longToken(400, 'n');
    std::string text = "\"" + longToken + "\" \"next\"";
    auto tokens = allTokens(text);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(255, 'n'));
    EXPECT_EQ(tokens[1], "next");
    // Four bytes hold three letters and the terminator, so "abcdefgh" gives "abc".
    tokens = allTokens("\"abcdefgh\" \"xy\"", 4);
    EXPECT_EQ(tokens, (std::vector<std::string>{"abc", "xy"}));
}

// The closing quote has to be found before anything is copied out, so a caller keeps its old value
// when the text breaks off.
TEST(TokenReader, FailedReadLeavesTheBufferAlone) {
    char out[8];
    std::strcpy(out, "old");
    int32_t pos = 0;
    EXPECT_EQ(nextQuoted("x \"partial", 10, &pos, out), 0);
    EXPECT_STREQ(out, "old");
    // The failed read moved the position to the end, so it is set back for the next text.
    pos = 0;
    EXPECT_EQ(nextQuoted("\"hello\"", 7, &pos, out, 8), 1);
    EXPECT_EQ(pos, 7);
    EXPECT_STREQ(out, "hello");
}

// Leading blanks and a sign are accepted, and conversion stops at the first character that does
// not fit: "3.9" gives 3. A token without digits gives 0 and still counts as read. Values beyond
// 32 bits stop at the limits.
TEST(TokenReader, IntegersConvertLikeTheCLibrary) {
    struct Case {
        const char* token;
        int32_t value;
    } cases[] = {
        {"42", 42},          {"  -17", -17},        {"+8", 8},          {"12abc", 12},
        {"3.9", 3},          {"", 0},               {"abc", 0},         {"\n 5", 5},
        {"2147483647", INT32_MAX}, {"99999999999999", INT32_MAX}, {"-99999999999999", INT32_MIN},
    };
    for (const Case& c : cases) {
        std::string text = std::string("n \"") + c.token + "\"";
        // Starting from -1 shows that a result of 0 was really stored.
        int32_t pos = 0, v = -1;
        EXPECT_EQ(nextQuotedInt(text.data(), static_cast<int32_t>(text.size()), &pos, &v), 1) << c.token;
        EXPECT_EQ(v, c.value) << c.token;
    }
}

// 1e300 fits a double but not a float; it is held at FLT_MAX, so infinity does not reach the
// game's arithmetic.
TEST(TokenReader, DecimalsConvertAndNarrowToFloat) {
    struct Case {
        const char* token;
        float value;
    } cases[] = {
        {"1.5", 1.5f}, {"-0.25", -0.25f}, {" 3", 3.0f}, {"2.5x", 2.5f}, {"", 0.0f},
        {"1e3", 1000.0f}, {"0.1", 0.1f}, {"1e300", FLT_MAX}, {"-1e300", -FLT_MAX},
    };
    for (const Case& c : cases) {
        std::string text = std::string("\"") + c.token + "\"";
        int32_t pos = 0;
        float v = -1.0f;
        EXPECT_EQ(nextQuotedFloat(text.data(), static_cast<int32_t>(text.size()), &pos, &v), 1) << c.token;
        EXPECT_EQ(v, c.value) << c.token;
    }
}

// On failure the output is set to 0, unlike nextQuoted, which leaves its buffer alone. A caller
// that ignores the result gets 0 and not the previous number.
TEST(TokenReader, MissingNumberGivesZeroAndFails) {
    const char text[] = "\"5\" \"6";
    int32_t pos = 0, v = 0;
    ASSERT_EQ(nextQuotedInt(text, 6, &pos, &v), 1);
    EXPECT_EQ(v, 5);
    v = 99;
    EXPECT_EQ(nextQuotedInt(text, 6, &pos, &v), 0);
    EXPECT_EQ(v, 0);
    float f = 9.0f;
    // Back to just behind "5", so the float reader meets the same unfinished token.
    pos = 3;
    EXPECT_EQ(nextQuotedFloat(text, 6, &pos, &f), 0);
    EXPECT_EQ(f, 0.0f);
}

// One is 65536, so 1.5 becomes 98304. The fraction is cut toward zero: 0.00001 * 65536 is about
// 0.66 and gives 0, and the negative one gives 0, not -1. Out of range values and NaN need their
// own handling, because converting them directly to an integer is undefined.
TEST(TokenReader, FixedPointOfDecimals) {
    struct Case {
        float value;
        int32_t fixed;
    } cases[] = {
        {1.5f, 98304}, {-1.5f, -98304}, {0.00001f, 0}, {-0.00001f, 0}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN},
        {__builtin_nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(floatToFixed16(c.value), c.fixed) << c.value;
}

using TextFile = GameTest;

// Trailing blanks and letter case in the name do not matter, so the three spellings reach the same
// file. The caller owns the buffer, and freeTextBuffer also clears the caller's pointer.
TEST_F(TextFile, ReadsLooseFilesAndCutsTrailingBlanks) {
    putRace("setup.txt", "\"1\"");
    mount();
    for (const char* name : {"setup.txt", "setup.txt  ", "SETUP.TXT"}) {
        char* buffer = nullptr;
        int32_t length = -1;
        ASSERT_EQ(readTextFile("race\\", name, &buffer, &length), 1) << name;
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "\"1\"");
        freeTextBuffer(&buffer);
        EXPECT_EQ(buffer, nullptr);
    }
}

TEST_F(TextFile, MissingFileGivesNoBuffer) {
    mount();
    // Any pointer that is not null will do: it shows that a failed read clears the output, so a
    // caller cannot free or read a stale buffer.
    char* buffer = reinterpret_cast<char*>(this);
    int32_t length = 5;
    EXPECT_EQ(readTextFile("race\\", "nothing.txt", &buffer, &length), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0);
    fileSystem = nullptr;  // before the engine starts
    EXPECT_EQ(readTextFile("race\\", "setup.txt", &buffer, &length), 0);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(TextFile, ReadsArchiveEntries) {
    useDemoData();
    char* buffer = nullptr;
    int32_t length = 0;
    ASSERT_EQ(readTextFile("race\\", "names.txt", &buffer, &length), 1);
    EXPECT_GT(length, 0);
    // Looks for a quote and not for fixed content, since the text belongs to the demo data.
    EXPECT_NE(std::string(buffer, static_cast<size_t>(length)).find("\""), std::string::npos);
    freeTextBuffer(&buffer);
}

}  // namespace

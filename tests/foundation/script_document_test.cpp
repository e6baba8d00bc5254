/*
 * Feeds short texts to the parser of keyed values and checks what its lookups give back. Most
 * tests parse literal text into a ScriptDocument of their own, then ask for values by section,
 * record, key and position, where a null section means the unnamed one. Getters take the fallback
 * first, so -1 or "def" coming back means that no value of the wanted type was there. The later
 * tests cover the line splitter, malformed and oversized input, and loading through the global
 * file system, which that test replaces and puts back.
 */
#include "engine/foundation/file_system.h"
#include "engine/foundation/script_document.h"
#include "engine/frame/globals.h"
#include "tests/support/zip_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The value of key K in the unnamed section, record 0, at `position`.
const ScriptValue* valueOf(const ScriptDocument& doc, int32_t position = 0) {
    return doc.findValue(nullptr, 0, "K", position);
}

// Commas split a line into positions counted from 0, and a repeated key moves on to the next
// record. The second Sprite line therefore lands in record 1, while Other, seen once, sits in
// record 0 although it stands after the first Sprite line.
TEST(ScriptDocument, RepeatedKeyLinesFillTheNextRecord) {
    ScriptDocument doc;
    doc.parse("Sprite = 1, 2\nOther = 9\nSprite = 3\n");
    ScriptSection* section = doc.findSection(nullptr);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->records.length, 2);
    ScriptKey* first = doc.findKey(nullptr, 0, "Sprite");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->length, 2);
    EXPECT_EQ(first->values[0].position, 0);
    EXPECT_EQ(first->values[0].i, 1);
    EXPECT_EQ(first->values[1].position, 1);
    EXPECT_EQ(first->values[1].i, 2);
    EXPECT_EQ(doc.getInt(-1, "Sprite", nullptr, 1), 3);
    EXPECT_EQ(doc.getInt(-1, "Other", nullptr, 0), 9);  // another key shares record 0
    EXPECT_EQ(doc.hasValue("Other", nullptr, 1), 0);
    EXPECT_EQ(doc.hasValue("Sprite", nullptr, 2), 0);
}

// Each row is the whole text of a fresh document, so its value is in record 0 at position 0. Just
// the column that belongs to the row's type is compared; the others are fillers.
TEST(ScriptDocument, ValueKinds) {
    struct Case {
        const char* text;  // after "K = "
        uint8_t type;
        int32_t i;
        const char* s;
        double f;
    };
    // The first characters choose the kind: # and 0x read hex, a single quote gives a byte's code,
    // an underscore a float, and double quotes a string in which a comma is plain text. Digits end
    // at the first character that does not fit, so 0xfFz gives 0xFF. The byte 0xE9 is 233, and as
    // a signed byte 233 - 256 = -23.
    const Case cases[] = {
        {"#FF00FF", VALUE_INT, 0xFF00FF, nullptr, 0},
        {"0x10", VALUE_INT, 16, nullptr, 0},
        {"0xfFz", VALUE_INT, 0xFF, nullptr, 0},
        {"'A'", VALUE_INT, 65, nullptr, 0},
        {"'\xE9'", VALUE_INT, -23, nullptr, 0},  // the byte as a signed number
        {"_1.5", VALUE_FLOAT, 0, nullptr, 1.5},
        {"_-0.25", VALUE_FLOAT, 0, nullptr, -0.25},
        {"-42", VALUE_INT, -42, nullptr, 0},
        {"12abc", VALUE_INT, 12, nullptr, 0},
        {"\"a, b\"", VALUE_STRING, 0, "a, b", 0},
        {"\"\"", VALUE_STRING, 0, "", 0},
        {"", VALUE_INT, 0, nullptr, 0},   // nothing
        {"!", VALUE_INT, 0, nullptr, 0},  // anything else
        {"\t 7", VALUE_INT, 7, nullptr, 0},
    };
    for (const Case& c : cases) {
        ScriptDocument doc;
        doc.parse((std::string("K = ") + c.text).c_str());
        const ScriptValue* v = valueOf(doc);
        // Even empty text and a lone '!' must store a value, an int 0. That differs from "0x"
        // without digits, which leaves its position empty.
        ASSERT_NE(v, nullptr) << c.text;
        EXPECT_EQ(v->type, c.type) << c.text;
        if (c.type == VALUE_INT) {
            EXPECT_EQ(v->i, c.i) << c.text;
        } else if (c.type == VALUE_STRING) {
            EXPECT_STREQ(v->s, c.s) << c.text;
        } else {
            EXPECT_DOUBLE_EQ(v->f, c.f) << c.text;
        }
    }
}

// Symbol names separated by a bar or a blank are ORed into one int, and a name that is not known
// adds nothing.
TEST(ScriptDocument, SymbolsOrTheirValuesAndMatchByHash) {
    // The table has to be writable, because setStaticSymbols replaces the -1 in its rows with the
    // hash of the name. The row with the null name closes the table.
    static ScriptSymbol table[] = {{"NORMAL", 1, -1}, {"ALPHA", 4, -1}, {"AN", 0x100, -1}, {nullptr, 0, 0}};
    ScriptDocument doc;
    doc.setStaticSymbols(table);
    EXPECT_EQ(table[0].hash, scriptSymbolHash("NORMAL"));
    doc.addSymbol("EXTRA", 0x20);
    doc.addSymbol("ALPHA", 0x40);  // the static row is found first
    doc.parse("K = NORMAL | ALPHA\n"
              "K = NORMAL UNKNOWN|EXTRA, 3\n"
              "K = BA\n"          // same hash as AN
              "K = ALPHA | 5\n");  // the names stop where one does not start with a letter
    // 1 | 4 = 5. Had the added ALPHA been used, the result would be 1 | 0x40 = 0x41.
    EXPECT_EQ(doc.getInt(-1, "K", nullptr, 0), 5);
    // NORMAL gives 1, UNKNOWN gives 0 and EXTRA gives 0x20, together 0x21.
    EXPECT_EQ(doc.getInt(-1, "K", nullptr, 1), 0x21);
    EXPECT_EQ(doc.getInt(-1, "K", nullptr, 1, 1), 3);
    // Lookup compares hashes and not the names themselves, so BA takes the value of AN.
    EXPECT_EQ(doc.getInt(-1, "K", nullptr, 2), 0x100);
    // 4 | 5 would be 5, so a 4 shows that the number after the bar was left out.
    EXPECT_EQ(doc.getInt(-1, "K", nullptr, 3), 4);
    EXPECT_EQ(doc.lookupSymbol("EXTRA"), 0x20);
    // An unknown name gives 0, which a caller cannot tell from a symbol whose value is 0.
    EXPECT_EQ(doc.lookupSymbol("nothing"), 0);
}

TEST(ScriptDocument, CommentsPositionsAndFirstValueWins) {
    ScriptDocument doc;
    doc.parse("; a comment = 5\n"
              "K = 1, ;x, 3\n"
              "L = 0x, 7\n"      // no digits: position 0 stays empty
              "L = 1, 2\n"       // fills position 0 of record 0; position 1 keeps 7
              "M = 1 junk , 2 ignored\n");
    EXPECT_EQ(doc.findKey(nullptr, 0, "; a comment"), nullptr);
    EXPECT_EQ(doc.getInt(-1, "K"), 1);
    // The semicolon ends the line for the parser: position 1 stays empty and the 3 behind the next
    // comma is not read.
    EXPECT_EQ(doc.hasValue("K", nullptr, 0, 1), 0);
    EXPECT_EQ(doc.hasValue("K", nullptr, 0, 2), 0);
    EXPECT_EQ(doc.getInt(-1, "L", nullptr, 0, 0), 1);
    EXPECT_EQ(doc.getInt(-1, "L", nullptr, 0, 1), 7);
    // Had the first L line filled position 0, the second would have opened record 1, as a repeated
    // key does. Here it completes record 0 instead.
    EXPECT_EQ(doc.hasValue("L", nullptr, 1), 0);
    // Text between a value and the next comma is skipped, so the junk does not shift the count of
    // positions.
    EXPECT_EQ(doc.getInt(-1, "M", nullptr, 0, 1), 2);
}

// Headers switch the section for the lines that follow, and the empty header [] switches back to
// the unnamed one. Back therefore ends up beside Top.
TEST(ScriptDocument, SectionsAndNamesIgnoreCase) {
    ScriptDocument doc;
    doc.parse("Top = 1\n"
              "[Font]\n"
              "CharDist = 3\n"
              " Spaced \t= 4\n"
              "[Empty]\n"
              "[]\n"
              "Back = 2\n"
              "[FONT]\n"
              "CharDist = 5\n");
    EXPECT_EQ(doc.getInt(-1, "chardist", "font"), 3);
    EXPECT_EQ(doc.getInt(-1, "CHARDIST", "Font", 1), 5);  // same section, next record
    EXPECT_EQ(doc.getInt(-1, " spaced", "Font"), 4);     // leading blanks belong to the name
    EXPECT_EQ(doc.getInt(-1, "Back"), 2);
    EXPECT_EQ(doc.getInt(-1, "Top"), 1);
    EXPECT_EQ(doc.findSection("Empty"), nullptr);  // a header alone makes no section
    // The unnamed section and Font make two. [FONT] joins Font, and [Empty] has no keys.
    EXPECT_EQ(doc.sections.length, 2);
    // A lookup in a named section does not fall back to the unnamed one.
    EXPECT_EQ(doc.getInt(-1, "Back", "Font"), -1);
}

// Inside the braces a line counts when it starts with a quote, and just its quoted part is kept.
// The pieces are joined with nothing between them, so "ab", "" and "cd" make abcd.
TEST(ScriptDocument, BlocksJoinTheirQuotedLines) {
    ScriptDocument doc;
    doc.parse("K = {\n"
              "\"ab\"\n"
              "not text\n"
              "\"\"\n"
              "\"cd\" tail\n"
              "}, 5\n"
              "After = 1\n");
    EXPECT_STREQ(doc.getString(nullptr, "K"), "abcd");
    EXPECT_EQ(doc.getInt(-1, "K", nullptr, 0, 1), 5);  // reading goes on after the '}'
    EXPECT_EQ(doc.getInt(-1, "After"), 1);

    // A block that is still open when the text ends stores no value, although one of its lines was
    // complete.
    ScriptDocument open;
    open.parse("K = {\n\"ab\"\n");
    EXPECT_EQ(open.hasValue("K"), 0);
}

TEST(ScriptDocument, GettersCheckTypeAndWideCopiesSignExtend) {
    ScriptDocument doc;
    doc.parse("K = \"caf\xE9\", 4, _2.5\n");
    // Position 0 holds a string, so the int getter returns its fallback and converts nothing.
    EXPECT_EQ(doc.getInt(-1, "K"), -1);
    EXPECT_STREQ(doc.getString("def", "K", nullptr, 0, 1), "def");
    const char16_t* w = doc.getWideString(u"def", "K");
    // The byte 0xE9 is negative as a signed char, so widening it to 16 bits gives 0xFFE9.
    // narrowToWide differs here: it extends with zeros.
    EXPECT_EQ(std::u16string(w), (std::u16string{u'c', u'a', u'f', 0xFFE9}));
    EXPECT_EQ(std::u16string(doc.getWideString(u"def", "K", nullptr, 0, 2)), u"def");

    // A ScriptKey already stands for one section and record, so its getters need just the fallback
    // and the position.
    ScriptKey* key = doc.findKey(nullptr, 0, "k");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->getInt(-1, 1), 4);
    EXPECT_EQ(key->getColor(-1, 1), 4);
    EXPECT_EQ(key->getInt(-1, 3), -1);
    EXPECT_STREQ(key->getString(nullptr, 0), "caf\xE9");
    EXPECT_EQ(key->getString(nullptr, 2), nullptr);
    EXPECT_EQ(key->getWideString(nullptr, 0)[3], 0xFFE9);
    EXPECT_EQ(key->findValue(2)->type, VALUE_FLOAT);
}

// A second parse goes on where the first left off: K finds record 0 taken and goes to record 1,
// exactly as if both lines stood in one text.
TEST(ScriptDocument, LaterTextsAddRecordsAndNeverReplace) {
    ScriptDocument doc;
    doc.parse("K = 1\n");
    doc.parse("K = 2\n[S]\nA = \"x\"\n");
    EXPECT_EQ(doc.getInt(-1, "K", nullptr, 0), 1);
    EXPECT_EQ(doc.getInt(-1, "K", nullptr, 1), 2);
    EXPECT_STREQ(doc.getString(nullptr, "A", "S"), "x");
}

// A run of CR and LF characters counts as one break, so blank lines vanish. The result is 1 for a
// whole line, 2 for a cut one and 0 when nothing is left.
TEST(ReadTextLine, SplitsAtCrLfAndNul) {
    const char text[] = "one\r\n\r\ntwo\rthree\n\n";
    const char* cursor = text;
    char line[16];
    std::string lines;
    int32_t got;
    while ((got = readTextLine(line, sizeof line, &cursor)) != 0) {
        EXPECT_EQ(got, 1);
        lines += std::string(line) + "|";
    }
    EXPECT_EQ(lines, "one|two|three|");
    EXPECT_EQ(*cursor, 0);

    // The zero byte ends the text: the cursor does not step over it, so the b behind it is not
    // reached and the second call returns 0.
    const char* nul = "a\0b";
    EXPECT_EQ(readTextLine(line, sizeof line, &nul), 1);
    EXPECT_STREQ(line, "a");
    EXPECT_EQ(readTextLine(line, sizeof line, &nul), 0);

    // A line longer than the buffer is cut, and the cursor still moves
    // past all of it.
    const char* longText = "0123456789abcdefXYZ\nnext";
    char small[8];
    // The fill leaves no stray zero in the buffer, so the comparison passes only if the call wrote
    // the terminator itself, after seven characters.
    std::memset(small, 0x55, sizeof small);
    EXPECT_EQ(readTextLine(small, sizeof small, &longText), 2);
    EXPECT_STREQ(small, "0123456");
    EXPECT_STREQ(longText, "next");
}

// Most rows put a 4 behind the bad value. Finding it at position 1 shows that the value was
// skipped and that reading went on at the comma.
TEST(ScriptDocument, BadInputIsSkippedNotRead) {
    // This line has 5004 characters and is dropped as a whole; not even a shortened number is
    // stored.
    const std::string longLine = "K = " + std::string(5000, '7');
    const std::string longString = "K = \"" + std::string(3000, 's') + "\", 4";
    // Each line of the block is short, but the joined text would be 30 * 100 = 3000 characters.
    // The block is dropped and the 4 after it is still read.
    std::string longBlock = "K = {\n";
    for (int i = 0; i < 30; ++i) longBlock += '"' + std::string(100, 'b') + "\"\n";
    longBlock += "}, 4";
    const std::string longSection = "[" + std::string(300, 'S') + "]\nK = 4";
    struct Case {
        std::string text;
        int32_t position1;  // expected int at position 1, or -1 when nothing is there
        bool position0;     // a value at position 0
    };
    const Case cases[] = {
        {longLine, -1, false},
        {"K = \"open, 4", -1, false},  // the line ends with the unterminated quote
        {"K = 0x, 4", 4, false},
        {"K = #, 4", 4, false},
        {"K = -, 4", 4, false},
        {"K = '", -1, false},
        {"K = 'a", -1, true},
        {longString, 4, false},
        {longBlock, 4, false},
        {"K = _99999999999999999999999999.123456789012345, 4", 4, true},
    };
    for (const Case& c : cases) {
        ScriptDocument doc;
        doc.parse(c.text.c_str());
        EXPECT_EQ(doc.hasValue("K"), c.position0 ? 1 : 0) << c.text.substr(0, 40);
        EXPECT_EQ(doc.getInt(-1, "K", nullptr, 0, 1), c.position1) << c.text.substr(0, 40);
    }
    ScriptDocument doc;
    doc.parse(longSection.c_str());
    EXPECT_EQ(doc.getInt(-1, "K", std::string(127, 's').c_str()), 4);  // the name keeps 127 bytes
}

TEST(ScriptDocument, LoadsThroughTheFileSystem) {
    testzip::ProgramFolder folder;
    folder.put("fonts/Small.fnt", "[Font]\nHeight = 9\n");
    FileSystem files;
    FileSystem* saved = fileSystem;
    // loadFile takes no file system argument and goes through this global, so it must point at
    // `files` during both loads. It is put back before `files` goes out of scope, since it would
    // dangle otherwise.
    fileSystem = &files;
    ScriptDocument doc;
    EXPECT_EQ(doc.loadFile(u"FONTS\\small.fnt"), 1);
    // A missing file also gives 1, so the result does not tell whether anything was loaded.
    EXPECT_EQ(doc.loadFile(u"fonts\\missing.fnt"), 1);
    fileSystem = saved;
    EXPECT_EQ(doc.getInt(-1, "height", "font"), 9);
    EXPECT_EQ(doc.sections.length, 1);
}

}  // namespace

/*
 * Loads text tables from strings, from files and through the engine's start, then looks up numbers
 * and display strings in them. A line gives an entry when it has a number sign, a number and a
 * colon, with the text in quotes after it. A table reads its file when it is constructed, through
 * the global fileSystem, so that pointer has to be set first and put back afterwards.
 */
#include "engine/foundation/file_system.h"
#include "engine/foundation/local_text.h"
#include "engine/frame/globals.h"
#include "tests/support/zip_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives an absent text a name of its own, so a check can compare strings without reading through
// null.
std::u16string textOf(const LocalTextTable& table, int32_t id) {
    const char16_t* t = table.find(id);
    return t ? std::u16string(t) : u"<none>";
}

// A table that reads no file, filled from `text`.
struct Table : LocalTextTable {
    explicit Table(const std::string& text) { loadText(text.data(), static_cast<uint32_t>(text.size())); }
};

TEST(LocalTextTable, LinesAndEscapes) {
    Table table("#12: \"Hello\"\r\n"
                "\r\n"
                "#13:\"say \\\"hi\\\"\\n\\t\\\\\\'\\b\\r\\q\" ignored \"x\"\n"
                "#5 \"no colon\"\n"
                "# 6x :\"open to the end\n"
                "#7:\n"
                "#12:\"second\"\n"
                "plain line\n"
                "#-3: \"neg\"\n"
                "#8:\"caf\xE9\"");
    // The entries are 12, 13, 6, 7, the second 12, -3 and 8. The line for 5 has no colon and gives
    // none, and a repeated number is kept, though find stops at the first.
    EXPECT_EQ(table.count, 7);
    EXPECT_EQ(textOf(table, 12), u"Hello");  // the first of two
    EXPECT_EQ(textOf(table, 13), u"say \"hi\"\n\t\\'\b\rq");
    EXPECT_EQ(textOf(table, 5), u"<none>");
    EXPECT_EQ(textOf(table, 6), u"open to the end");
    EXPECT_EQ(table.find(7), nullptr);
    EXPECT_EQ(table.entries[3].id, 7);  // a number without text is still an entry
    EXPECT_EQ(textOf(table, -3), u"neg");
    EXPECT_EQ(textOf(table, 8), (std::u16string{u'c', u'a', u'f', 0x00E9}));
}

TEST(LocalTextTable, BackslashAtTheEndEscapesNothing) {
    // The second text has another line after the backslash, which must not be pulled into entry 1.
    const std::string texts[] = {"#1:\"abc\\", "#1:\"abc\\\n#2:\"d\""};
    for (const std::string& text : texts) {
        Table table(text);
        EXPECT_EQ(textOf(table, 1), u"abc") << text;
    }
    Table nul(std::string("#1:\"ab\\\0#2:\"x\"", 13));
    EXPECT_EQ(textOf(nul, 1), u"ab");
    EXPECT_EQ(nul.count, 1);  // the text ends at the NUL
}

TEST(LocalTextTable, ResolveDisplayStrings) {
    Table table("#12:\"Start game\"\n#30:\n");
    struct Case {
        const char16_t* display;
        const char16_t* result;
    };
    // A display string is a number sign, four digits, a colon and a fallback. The table's text
    // wins when it has one; otherwise the part after the colon is used, which is empty when there
    // is none.
    const Case cases[] = {
        {u"#0012:Start", u"Start game"},
        {u"#0013:Start", u"Start"},
        {u"#0030:Quit", u"Quit"},  // the entry has no text
        {u"Plain", u"Plain"},
        {u"#0013", u""},
        {u"#12", u"Start game"},  // short: the digits it has
        {u"#99", u""},            // nothing is read past the end
        {u"#", u""},
        {u"#0012", u"Start game"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::u16string(table.resolve(c.display)), c.result);
    const char16_t* plain = u"Plain";
    // A string without a number comes back as the same pointer, not as a copy.
    EXPECT_EQ(table.resolve(plain), plain);
}

TEST(LocalTextTable, ReadsLocalTxtThroughTheFileSystem) {
    testzip::ProgramFolder folder;
    FileSystem* saved = fileSystem;
    {
        FileSystem files;
        fileSystem = &files;
        LocalTextTable missing;
        EXPECT_EQ(missing.count, 0);
    }
    folder.put("Local.TXT", "#1:\"one\"\n#2:\"two\"\n");
    {
        FileSystem files;
        fileSystem = &files;
        LocalTextTable table;
        EXPECT_EQ(table.count, 2);
        EXPECT_EQ(textOf(table, 2), u"two");
    }
    fileSystem = saved;
}

}  // namespace

namespace {

TEST(LocalTextTable, ReadsTheGamesOwnLocalTxtFromDataZip) {
    FileSystem files;  // the program folder holds the built data.zip
    FileSystem* saved = fileSystem;
    fileSystem = &files;
    LocalTextTable table;
    fileSystem = saved;
    EXPECT_GE(table.count, 10);
    EXPECT_EQ(textOf(table, 1), u"Quillon");
    EXPECT_EQ(textOf(table, 12), u"Lap \"%d\" of %d");
    EXPECT_EQ(textOf(table, 13), u"Best time:\t%s");
}

}  // namespace

#include "engine/frame/engine_start.h"

namespace {

// Stays -1 if the start hook never ran or found no table, so neither can pass for an empty one.
int32_t textsSeenAtStart = -1;

TEST(LocalTextTable, EngineStartMakesTheTableAndStopDeletesIt) {
    GameHooks previous = setGameHooks({[] {
                                           textsSeenAtStart = localTextTable ? localTextTable->count : -1;
                                           return 1;
                                       },
                                       [] { return 0; }});
    EXPECT_EQ(engineStart(), 1);
    EXPECT_GE(textsSeenAtStart, 10);  // read before the game starts
    ASSERT_NE(localTextTable, nullptr);
    EXPECT_EQ(textOf(*localTextTable, 2), u"Practice");
    engineStop();
    EXPECT_EQ(localTextTable, nullptr);
    EXPECT_EQ(fileSystem, nullptr);
    setGameHooks(previous);
}

}  // namespace

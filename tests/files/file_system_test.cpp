/*
 * Checks how game files are read through FileSystem, whose source 0 is the program folder and
 * source 1 the archive data.zip in it. A test typically fills a temporary program folder,
 * constructs a FileSystem on it and then reads by whole file or by stream; data.zip is put in
 * place before the FileSystem is made. Loose files win over archive entries, and a name neither
 * source can serve is a miss. Archive streams share one current entry, so opening another entry
 * ends the stream before it. The later tests patch bytes of a built archive and expect misses or
 * true content, not wrong bytes.
 */
#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/zip_archive.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "tests/support/zip_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using testzip::Entry;

std::u16string wide(const std::string& s) { return plat::utf8ToWide(s.c_str()); }

// readAll as a string; "<missing>" when no source has the file.
std::string readAll(FileSystem& fsys, const std::u16string& name, uint32_t* sizeOut = nullptr) {
    uint8_t* data = nullptr;
    // Starts at a length that no file here has, so a readAll that succeeds without setting the
    // size cannot pass for an empty file.
    uint32_t size = 12345;
    if (fsys.readAll(name.c_str(), &data, &size) != FILE_FOUND) return "<missing>";
    // Index size is one past the content, so the buffer must hold size + 1 bytes. The NUL is not
    // counted in size.
    EXPECT_EQ(data[size], 0) << "buffer must end in a NUL";
    // Built from the explicit length, since content may itself hold NULs. The copy must be made
    // before heapFree, because the buffer belongs to the caller.
    std::string out(reinterpret_cast<char*>(data), size);
    heapFree(data);
    if (sizeOut) *sizeOut = size;
    return out;
}

// Collects a stream until read returns 0, which is the sole sign of its end. The chunk must not
// exceed 64, the size of buf.
std::string readStream(FileSystem& fsys, FileStream* s, uint32_t chunk) {
    std::string out;
    char buf[64];
    for (;;) {
        uint32_t n = fsys.read(s, buf, chunk);
        if (n == 0) break;
        EXPECT_LE(n, chunk);
        out.append(buf, n);
    }
    return out;
}

// The cast is valid because source 1 is the archive source. Its archive pointer is null when there
// is no usable data.zip, so tests that need the archive check it first.
ArchiveSource* archiveSource(FileSystem& fsys) { return static_cast<ArchiveSource*>(fsys.source(1)); }

const std::string kLong(3000, 'x');  // compresses well, spans several reads

TEST(ArchiveFiles, FindsStoredAndDeflatedEntriesByAnySpellingOfTheName) {
    testzip::ProgramFolder dir;
    // The last field of an entry chooses deflate (true) or plain storage (false). One name is put
    // in with a backslash and capitals, so matching has to normalize the archive's spelling as
    // well as the query's.
    dir.putArchive({
        {"menu/main.cut", "SECTION MAIN", true},
        {"race/setup.txt", "stored text", false},
        {"Sound\\Big.WAV", kLong, false},
        {"models/ship.g3d", kLong + "end", true},
        {"ten.bin", "0123456789", true},
    });
    FileSystem fsys;
    ASSERT_NE(archiveSource(fsys)->archive, nullptr);
    // The last four queries are near misses: one letter short, one letter long, the folder left
    // out, and an empty name. Together they rule out matching by prefix or by the bare file name.
    struct Case {
        const char16_t* query;
        std::string expected;
    } cases[] = {
        {u"menu/main.cut", "SECTION MAIN"},
        {u"MENU\\MAIN.CUT", "SECTION MAIN"},
        {u"Menu\\Main.cut", "SECTION MAIN"},
        {u"race\\setup.txt", "stored text"},
        {u"RACE/SETUP.TXT", "stored text"},
        {u"sound/big.wav", kLong},
        {u"sound\\BIG.wav", kLong},
        {u"models\\SHIP.g3d", kLong + "end"},
        {u"menu/main.cu", "<missing>"},
        {u"menu/main.cutx", "<missing>"},
        {u"main.cut", "<missing>"},
        {u"", "<missing>"},
    };
    for (const Case& c : cases) EXPECT_EQ(readAll(fsys, c.query), c.expected) << plat::wideToUtf8(c.query);

    uint32_t size = 0;
    EXPECT_EQ(readAll(fsys, u"ten.bin", &size), "0123456789");
    EXPECT_EQ(size, 10u);
}

TEST(ArchiveFiles, ZeroByteEntryIsFoundEmpty) {
    testzip::ProgramFolder dir;
    // The entry behind the two empty ones shows that data of length zero does not upset the
    // reading of what follows.
    dir.putArchive({{"empty.txt", "", true}, {"stored_empty.txt", "", false}, {"after.txt", "after", true}});
    FileSystem fsys;
    for (const char16_t* name : {u"empty.txt", u"EMPTY.TXT", u"stored_empty.txt"}) {
        // Starts at 99 so that the 0 expected below must have been written by a successful read;
        // the helper leaves it alone on a miss.
        uint32_t size = 99;
        EXPECT_EQ(readAll(fsys, name, &size), "") << plat::wideToUtf8(name);
        EXPECT_EQ(size, 0u);
        // An empty file and a missing one stay distinct for streams too: open gives a real stream
        // of size 0 whose first read returns 0, where a missing name gives null.
        FileStream* s = fsys.open(name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->size, 0u);
        EXPECT_EQ(readStream(fsys, s, 8), "");
        fsys.close(s);
    }
    EXPECT_EQ(readAll(fsys, u"after.txt"), "after");
}

TEST(ArchiveFiles, NamesUpTo255BytesAreFoundLongerNeverAre) {
    // The folder part takes 2 bytes and the extension 4, so 249 letters make 2 + 249 + 4 = 255,
    // and 250 letters in the next name make 256, the first length that is refused.
    std::string dir255 = "d/" + std::string(249, 'n') + ".txt";  // 255 bytes
    std::string long256 = "e/" + std::string(250, 'n') + ".txt";  // 256 bytes
    ASSERT_EQ(dir255.size(), 255u);
    ASSERT_EQ(long256.size(), 256u);
    testzip::ProgramFolder dir;
    dir.putArchive({{dir255, "fits", true}, {long256, "too long", true}, {"short.txt", "short", false}});
    FileSystem fsys;
    EXPECT_EQ(readAll(fsys, wide(dir255)), "fits");
    // Folding case must also work on a name of the full permitted length, not just on short ones.
    std::string upper255 = dir255;
    for (char& c : upper255) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(readAll(fsys, wide(upper255)), "fits");
    EXPECT_EQ(readAll(fsys, wide(long256)), "<missing>");
    // Its first 255 bytes must not find it either.
    EXPECT_EQ(readAll(fsys, wide(long256.substr(0, 255))), "<missing>");
    EXPECT_EQ(readAll(fsys, u"short.txt"), "short");

    ZipArchive* a = archiveSource(fsys)->archive;
    // locate tells a call it cannot serve from a plain miss: a name of 256 bytes or a null archive
    // is a bad argument, while a name of valid length that is not there is missing.
    EXPECT_EQ(ZipArchive::locate(a, long256.c_str(), ZIP_CASE_FOLD), ZIP_LOCATE_BAD_ARGUMENT);
    EXPECT_EQ(ZipArchive::locate(nullptr, "short.txt", ZIP_CASE_FOLD), ZIP_LOCATE_BAD_ARGUMENT);
    EXPECT_EQ(ZipArchive::locate(a, "short.txt", ZIP_CASE_FOLD), ZIP_LOCATE_FOUND);
    EXPECT_EQ(ZipArchive::locate(a, "nothing.txt", ZIP_CASE_FOLD), ZIP_LOCATE_MISSING);
}

TEST(ArchiveFiles, EntriesBeyondTheIndexAreFoundByTheScan) {
    // Puts 24 more entries into the archive than the index can hold. indexCount stops at the
    // capacity while entryCount still reports them all, so look-ups must fall back to a scan for
    // the rest.
    const int total = ZIP_INDEX_CAPACITY + 24;
    testzip::ProgramFolder dir;
    dir.putArchive(testzip::numberedEntries(total));
    FileSystem fsys;
    ZipArchive* a = archiveSource(fsys)->archive;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->indexCount(), ZIP_INDEX_CAPACITY);
    EXPECT_EQ(a->entryCount(), static_cast<uint32_t>(total));
    // The numbers lie on both sides of the index capacity, with the first and last entries added,
    // so a slip by one where the index hands over to the scan would show.
    for (int i : {0, 1, 1537, ZIP_INDEX_CAPACITY - 1, ZIP_INDEX_CAPACITY, ZIP_INDEX_CAPACITY + 1, total - 1}) {
        std::string name = testzip::numberedName(i);
        EXPECT_EQ(readAll(fsys, wide(name)), "content of " + name) << name;
        std::string query = name;
        // Relies on numberedName having its slash at index 4. The query then differs from the
        // stored name in both separator and case.
        query[4] = '\\';
        for (char& c : query) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(readAll(fsys, wide(query)), "content of " + name) << query;
    }
    // The entries are numbered from 0 to total - 1, so total is the first number without an entry.
    EXPECT_EQ(readAll(fsys, wide(testzip::numberedName(total))), "<missing>");
    // The exact mode of the scan honours case; a miss leaves the current
    // entry where it was.
    std::string beyond = testzip::numberedName(total - 2);
    std::string beyondUpper = beyond;
    beyondUpper[0] = 'B';
    EXPECT_EQ(ZipArchive::locate(a, beyondUpper.c_str(), ZIP_CASE_EXACT), ZIP_LOCATE_MISSING);
    EXPECT_EQ(ZipArchive::locate(a, beyond.c_str(), ZIP_CASE_EXACT), ZIP_LOCATE_FOUND);
    EXPECT_EQ(ZipArchive::locate(a, "bulk/none.txt", ZIP_CASE_FOLD), ZIP_LOCATE_MISSING);
    // The last look-up missed, so the size read here must be that of the entry found one call
    // before it. currentSize returns 0 for success and gives the size through its argument.
    uint32_t size = 0;
    ASSERT_EQ(a->currentSize(&size), 0);
    EXPECT_EQ(size, ("content of " + beyond).size());
}

TEST(LooseFiles, ShadowArchiveEntriesWhateverTheirCase) {
    testzip::ProgramFolder dir;
    dir.putArchive({{"race/setup.txt", "from archive", true}, {"race/names.txt", "archive names", true}});
    // The loose file is spelt differently from both the archive entry and the queries, so
    // shadowing cannot depend on equal spelling.
    dir.put("Race/Setup.TXT", "loose file");
    FileSystem fsys;
    EXPECT_EQ(readAll(fsys, u"race\\setup.txt"), "loose file");
    EXPECT_EQ(readAll(fsys, u"RACE/SETUP.TXT"), "loose file");
    EXPECT_EQ(readAll(fsys, u"race\\names.txt"), "archive names");

    FileStream* s = fsys.open(u"race\\setup.txt");
    ASSERT_NE(s, nullptr);
    // A stream records which source serves it. One from the folder has sourceIndex 0 and an open
    // file; one from the archive has sourceIndex 1 and a null file.
    EXPECT_EQ(s->sourceIndex, 0);
    EXPECT_NE(s->file, nullptr);
    EXPECT_EQ(s->size, 10u);
    // Ten bytes in chunks of 3 arrive as 3, 3, 3 and 1, and position ends equal to size.
    EXPECT_EQ(readStream(fsys, s, 3), "loose file");
    EXPECT_EQ(s->position, 10u);
    fsys.close(s);

    s = fsys.open(u"race/names.txt");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sourceIndex, 1);
    EXPECT_EQ(s->file, nullptr);
    fsys.close(s);
}

TEST(LooseFiles, FolderWhereAFileIsExpectedIsAMiss) {
    testzip::ProgramFolder dir;
    dir.putArchive({{"race/setup.txt", "from archive", true}, {"race/", "", false}, {"menu/", "", true}});
    // On disk race/setup.txt becomes a folder, so the folder source must report a miss and let the
    // search go on to the archive entry of the same name.
    std::filesystem::create_directories(dir.path() + "/race/setup.txt");
    std::filesystem::create_directories(dir.path() + "/menu");
    FileSystem fsys;
    EXPECT_EQ(readAll(fsys, u"race\\setup.txt"), "from archive");
    EXPECT_EQ(fsys.open(u"menu"), nullptr);
    // The archive holds race/ and menu/ as entries of zero bytes. Unlike empty files, names that
    // end in a slash must be misses, whichever slash the query uses.
    EXPECT_EQ(readAll(fsys, u"menu/"), "<missing>");
    EXPECT_EQ(readAll(fsys, u"race\\"), "<missing>");
    EXPECT_EQ(fsys.open(u"race/"), nullptr);
}

TEST(LooseFiles, WorkWithoutAnArchiveOrWithAFileThatIsNotOne) {
    // An absent data.zip and one that is plain text must behave alike: the archive pointer stays
    // null and loose files still work.
    for (bool withBadArchive : {false, true}) {
        testzip::ProgramFolder dir;
        if (withBadArchive) dir.put("data.zip", "this is plain text, not an archive\n");
        dir.put("local.txt", "hello");
        FileSystem fsys;
        EXPECT_EQ(archiveSource(fsys)->archive, nullptr);
        EXPECT_EQ(readAll(fsys, u"LOCAL.TXT"), "hello");
        EXPECT_EQ(readAll(fsys, u"race\\setup.txt"), "<missing>");
        EXPECT_EQ(fsys.open(u"race\\setup.txt"), nullptr);
    }
}

TEST(LooseFiles, FolderSourceWritesWholeFilesTheArchiveNone) {
    testzip::ProgramFolder dir;
    dir.putArchive({{"race/names.txt", "archive", true}});
    // Creates the folder Race on disk. The write below asks for race, and must land in this folder
    // instead of making a second one beside it.
    dir.put("Race/keep.txt", "");
    FileSystem fsys;
    EXPECT_EQ(fsys.source(0)->writeAll(u"race\\Written.txt", "new bytes", 9), 0);
    EXPECT_EQ(testzip::readFile(dir.path() + "/Race/Written.txt"), "new bytes");
    EXPECT_EQ(readAll(fsys, u"RACE/WRITTEN.TXT"), "new bytes");
    // Both sources return 0, but only the folder's call changes anything. The read that follows is
    // what shows that the entry kept its old content.
    EXPECT_EQ(fsys.source(1)->writeAll(u"race\\names.txt", "changed", 7), 0);
    EXPECT_EQ(readAll(fsys, u"race\\names.txt"), "archive");
}

TEST(LooseFiles, NamesCannotLeaveTheProgramFolder) {
    testzip::ProgramFolder outer;
    outer.put("secret.txt", "outside");
    // Needed just to make the game folder exist; the file in it is not read.
    outer.put("game/keep", "");
    // Moves the program folder one level down, so that secret.txt now lies directly above it.
    // Neither a step up nor an absolute path may reach it.
    plat::headless::setProgramFolder(outer.path() + "/game");
    FileSystem fsys;
    EXPECT_EQ(readAll(fsys, u"..\\secret.txt"), "<missing>");
    EXPECT_EQ(readAll(fsys, wide(outer.path() + "/secret.txt")), "<missing>");
    // An empty string is the refusal, so callers of makeProgramPath must check for it before using
    // the path.
    EXPECT_EQ(makeProgramPath(u"..\\secret.txt"), "");
}

TEST(Streams, ReadInPiecesAndStopAtTheEnd) {
    testzip::ProgramFolder dir;
    dir.putArchive({{"a.bin", kLong, true}, {"b.bin", "0123456789", false}});
    dir.put("c.bin", "loose bytes");
    FileSystem fsys;
    struct Case {
        const char16_t* name;
        std::string expected;
    } cases[] = {{u"a.bin", kLong}, {u"b.bin", "0123456789"}, {u"c.bin", "loose bytes"}};
    for (const Case& c : cases) {
        // A chunk of 7 does not divide the 3000 bytes of kLong: 428 full reads give 2996, and the
        // last read returns 4. Chunks of 64 leave a last read of 56. A chunk of 1 checks that
        // position advances byte by byte.
        for (uint32_t chunk : {1u, 7u, 64u}) {
            FileStream* s = fsys.open(c.name);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->size, c.expected.size());
            EXPECT_EQ(readStream(fsys, s, chunk), c.expected);
            EXPECT_EQ(s->position, c.expected.size());
            char extra[8];
            // Reading on after the end keeps returning 0, so a caller may poll a finished stream
            // without harm.
            EXPECT_EQ(fsys.read(s, extra, sizeof extra), 0u);
            fsys.close(s);
        }
    }
    // A read that runs past the end returns only what was there.
    FileStream* s = fsys.open(u"b.bin");
    char buf[32];
    // Of the ten bytes the first read takes 0 to 3. The second asks for 32 and gets the 6 that
    // remain, starting at the digit 4.
    EXPECT_EQ(fsys.read(s, buf, 4), 4u);
    EXPECT_EQ(fsys.read(s, buf, sizeof buf), 6u);
    EXPECT_EQ(std::string(buf, 6), "456789");
    fsys.close(s);
}

TEST(Streams, SecondArchiveStreamEndsTheFirst) {
    testzip::ProgramFolder dir;
    dir.putArchive({{"a.bin", "aaaaaaaaaa", true}, {"b.bin", "bbbbbbbbbb", true}});
    FileSystem fsys;
    FileStream* first = fsys.open(u"a.bin");
    ASSERT_NE(first, nullptr);
    char buf[16];
    EXPECT_EQ(fsys.read(first, buf, 2), 2u);
    FileStream* second = fsys.open(u"b.bin");
    ASSERT_NE(second, nullptr);
    // The first stream must not hand out the second entry's bytes.
    EXPECT_EQ(fsys.read(first, buf, 4), 0u);
    EXPECT_EQ(readStream(fsys, second, 16), "bbbbbbbbbb");
    // Closing the stream that was already cut off must not disturb the archive state for the one
    // opened after it, whose own close still returns 0.
    fsys.close(first);
    EXPECT_EQ(fsys.close(second), 0);
    // A whole-file read also ends an open stream.
    FileStream* third = fsys.open(u"a.bin");
    // readAll moves the archive's current entry just as open does, so the third stream yields 0
    // bytes from here on.
    EXPECT_EQ(readAll(fsys, u"b.bin"), "bbbbbbbbbb");
    EXPECT_EQ(fsys.read(third, buf, 4), 0u);
    fsys.close(third);
    EXPECT_EQ(readAll(fsys, u"a.bin"), "aaaaaaaaaa");
}

TEST(Names, CompareAfterTurningBackslashesIntoSlashes) {
    // The pair with [ and { guards the folding: in ASCII these differ by 0x20, exactly like an
    // upper and a lower letter, so folding by that bit alone would wrongly make them equal. The
    // literal 2 as a mode must fold case as well.
    struct Case {
        const char* a;
        const char* b;
        int32_t mode;
        bool equal;
    } cases[] = {
        {"menu\\main.cut", "menu/main.cut", ZIP_CASE_EXACT, true},
        {"MENU\\MAIN.CUT", "menu/main.cut", ZIP_CASE_EXACT, false},
        {"MENU\\MAIN.CUT", "menu/main.cut", ZIP_CASE_FOLD, true},
        {"MENU\\MAIN.CUT", "menu/main.cut", 2, true},
        {"menu/main.cut", "menu/main.cu", ZIP_CASE_FOLD, false},
        {"a[b", "A{B", ZIP_CASE_FOLD, false},  // only letters fold
        {"", "", ZIP_CASE_EXACT, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zipNameCompare(c.a, c.b, c.mode) == 0, c.equal) << c.a << " vs " << c.b << " mode " << c.mode;
    // One extra byte for the NUL. The input of 600 characters is longer than the limit, so the
    // result must be cut to ZIP_NORMALIZE_MAX characters and still be terminated.
    char out[ZIP_NORMALIZE_MAX + 1];
    std::string longName(600, '\\');
    normalizeSlashes(out, longName.c_str());
    EXPECT_EQ(std::string(out), std::string(ZIP_NORMALIZE_MAX, '/'));
}

TEST(ProgramPath, JoinsTheSubFolderAndMatchesCase) {
    testzip::ProgramFolder dir;
    std::string stored = dir.put("TimeTrial/Login_1/Race01.GHO", "g");
    // The sub folder is given apart from the name, and both parts are matched to their spelling on
    // disk, so the result equals the stored path.
    EXPECT_EQ(makeProgramPath(u"race01.gho", u"timetrial\\login_1"), stored);
    // No such file exists here, so the name is joined as given. This lets a caller form the path
    // of a file it is about to create.
    EXPECT_EQ(makeProgramPath(u"savegame.zrn"), dir.path() + "/savegame.zrn");
    // A step up is refused in the sub folder argument too, not just in the name.
    EXPECT_EQ(makeProgramPath(u"x", u".."), "");
}

// Damaged archives: nothing crashes, nothing is read past a buffer, and an
// entry whose bytes cannot be trusted is a miss.
TEST(DamagedArchives, LyingSizesAndBadOffsetsAreMisses) {
    const std::string body = kLong + "tail";
    // Builds a fresh image for each case, so that patches do not pile up. The entry numbers in the
    // table follow this order: 0 is good.txt, 1 the deflated body and 2 the stored one.
    auto base = [&] {
        return testzip::buildZip({{"good.txt", "good", true}, {"deflated.bin", body, true}, {"stored.bin", body, false}});
    };
    // With a body of 3004 bytes, the slight lies claim 3014 for the deflated entry and 3005 for
    // the stored one, so being off by a single byte is enough for a miss. Offset 0 sends the
    // stored entry to the start of the file, where its own local header is not.
    struct Case {
        const char* what;
        int entry;
        size_t field;
        uint32_t value;
        bool localToo;  // the local header tells the same lie
    } cases[] = {
        {"uncompressed size far too large", 1, testzip::CENTRAL_UNCOMPRESSED_SIZE, 0xFFFFFFF0u, true},
        {"uncompressed size 2 GB", 1, testzip::CENTRAL_UNCOMPRESSED_SIZE, 0x7FFFFFFFu, true},
        {"uncompressed size slightly too large", 1, testzip::CENTRAL_UNCOMPRESSED_SIZE,
         static_cast<uint32_t>(body.size() + 10), true},
        {"uncompressed size only in the directory", 1, testzip::CENTRAL_UNCOMPRESSED_SIZE,
         static_cast<uint32_t>(body.size() + 10), false},
        {"stored size larger than its data", 2, testzip::CENTRAL_UNCOMPRESSED_SIZE,
         static_cast<uint32_t>(body.size() + 1), true},
        {"stored entry longer than the file", 2, testzip::CENTRAL_UNCOMPRESSED_SIZE, 0x00100000u, true},
        {"compressed size beyond the file", 1, testzip::CENTRAL_COMPRESSED_SIZE, 0x7FFFFFFFu, true},
        {"local header beyond the file", 1, testzip::CENTRAL_LOCAL_OFFSET, 0x00FFFFFFu, false},
        {"local header at the wrong place", 2, testzip::CENTRAL_LOCAL_OFFSET, 0, false},
        {"unknown method", 1, testzip::CENTRAL_METHOD, 99, false},
    };
    for (const Case& c : cases) {
        std::string zip = base();
        // The method is a 16-bit field, and a 32-bit patch would overwrite the field behind it.
        // The other cases patch 32 bits, in both headers when localToo is set and otherwise in the
        // central directory alone.
        if (c.field == testzip::CENTRAL_METHOD)
            testzip::patchCentral16(zip, c.entry, c.field, static_cast<uint16_t>(c.value));
        else if (c.localToo)
            testzip::patchSizeEverywhere(zip, c.entry, c.field, c.value);
        else
            testzip::patchCentral32(zip, c.entry, c.field, c.value);
        testzip::ProgramFolder dir;
        dir.put("data.zip", zip);
        FileSystem fsys;
        // The damage concerns one entry, so the archive as a whole must still open and its intact
        // neighbour must stay readable.
        ASSERT_NE(archiveSource(fsys)->archive, nullptr) << c.what;
        const char16_t* name = c.entry == 1 ? u"deflated.bin" : u"stored.bin";
        EXPECT_EQ(readAll(fsys, name), "<missing>") << c.what;
        if (FileStream* s = fsys.open(name)) {
            // A stream may open, but never yields more than it claims.
            std::string got = readStream(fsys, s, 64);
            EXPECT_LE(got.size(), s->size) << c.what;
            fsys.close(s);
        }
        EXPECT_EQ(readAll(fsys, u"good.txt"), "good") << c.what;
    }
}

// An entry marked as encrypted holds no readable file: it is missing, by
// whole reads and by streams, stored or deflated; other flags change nothing.
TEST(DamagedArchives, EncryptedEntriesAreMissing) {
    // The lowest bit alone decides: 0x0041 and 0x0009 contain it and are misses, while 0x0800 and
    // 0x0002 do not and read normally.
    struct Case {
        uint16_t flags;
        bool missing;
    } cases[] = {{0x0001, true}, {0x0041, true}, {0x0009, true}, {0x0800, false}, {0x0002, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::string zip = testzip::buildZip({{"good.txt", "good", true}, {"deflated.bin", kLong, true}, {"stored.bin", "plain", false}});
        // Entries 1 and 2 get the flags in the central directory only; good.txt, entry 0, keeps
        // its own as a control.
        testzip::patchCentral16(zip, 1, testzip::CENTRAL_FLAGS, c.flags);
        testzip::patchCentral16(zip, 2, testzip::CENTRAL_FLAGS, c.flags);
        testzip::ProgramFolder dir;
        dir.put("data.zip", zip);
        FileSystem fsys;
        ASSERT_NE(archiveSource(fsys)->archive, nullptr);
        EXPECT_EQ(readAll(fsys, u"deflated.bin"), c.missing ? "<missing>" : kLong);
        EXPECT_EQ(readAll(fsys, u"stored.bin"), c.missing ? "<missing>" : "plain");
        FileStream* s = fsys.open(u"stored.bin");
        EXPECT_EQ(s == nullptr, c.missing);
        if (s) {
            EXPECT_EQ(readStream(fsys, s, 64), "plain");
            fsys.close(s);
        }
        EXPECT_EQ(readAll(fsys, u"good.txt"), "good");
    }
}

TEST(DamagedArchives, TruncatedOrCorruptFilesDoNotCrash) {
    std::string zip = testzip::buildZip(testzip::numberedEntries(40));
    std::string first = testzip::numberedName(0);
    std::vector<std::string> images;
    // A ZIP end record is 22 bytes long. Cutting 30 bytes removes it whole along with the tail of
    // the directory, and cutting 1 leaves it incomplete.
    for (size_t cut : {size_t{0}, size_t{10}, zip.size() / 2, zip.size() - 30, zip.size() - 1})
        images.push_back(zip.substr(0, cut));
    std::string scrambled = zip;
    // Changes every seventh byte from the first central record on, but stops before the 22-byte
    // end record, so the archive can still be recognized while its directory is wrong.
    for (size_t i = testzip::centralRecordOffset(zip, 0); i < zip.size() - 22; i += 7)
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    images.push_back(scrambled);
    std::string badCount = zip;
    testzip::putU16(badCount, badCount.size() - 22 + 10, 0xFFFF);  // entry count of the end record
    images.push_back(badCount);
    for (size_t k = 0; k < images.size(); ++k) {
        testzip::ProgramFolder dir;
        dir.put("data.zip", images[k]);
        FileSystem fsys;
        // Whatever the archive still yields must be the true content.
        for (int i : {0, 17, 39}) {
            std::string name = testzip::numberedName(i);
            std::string got = readAll(fsys, wide(name));
            // Whether a damaged image opens at all is left undecided here. A miss is accepted;
            // only content that differs from the original fails.
            if (got != "<missing>") {
                EXPECT_EQ(got, "content of " + name) << "image " << k;
            }
        }
    }
}

TEST(DamagedArchives, MemoryImagesOpenLikeFiles) {
    std::string zip = testzip::buildZip({{"x/y.txt", "why", true}});
    ZipArchive* a = ZipArchive::openMemory(zip.data(), static_cast<uint32_t>(zip.size()));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(ZipArchive::locate(a, "X\\Y.TXT", ZIP_CASE_FOLD), ZIP_LOCATE_FOUND);
    uint32_t size = 0;
    // An entry is read in this order: locate makes it current, openCurrent starts it, and
    // readCurrent hands out bytes. The size is available before it is opened.
    ASSERT_EQ(a->currentSize(&size), 0);
    ASSERT_EQ(a->openCurrent(), 0);
    char buf[8] = {};
    EXPECT_EQ(a->readCurrent(buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "why");
    ZipArchive::close(a);
    // 21 bytes is one less than the smallest possible end record, so this cannot be an archive.
    EXPECT_EQ(ZipArchive::openMemory(zip.data(), 21), nullptr);
}

}  // namespace

namespace {

// Sizes no deflate stream could reach are refused before anything is
// allocated for them.
TEST(DamagedArchives, ImpossibleSizesAreRefusedBeforeReading) {
    const std::string body(4000, 'z');
    std::string zip = testzip::buildZip({{"a.bin", body, true}, {"b.bin", body, false}});
    size_t rec = testzip::centralRecordOffset(zip, 0);
    // The compressed size is stored little-endian at offset 20 of the central record. Its low two
    // bytes are enough, since 4000 equal letters deflate to far less than 65536 bytes.
    uint32_t compressed = static_cast<uint32_t>(static_cast<unsigned char>(zip[rec + 20])) |
                          static_cast<uint32_t>(static_cast<unsigned char>(zip[rec + 21])) << 8;
    // Deflate expands by at most about 1032 to 1, and the check allows 1024 bytes on top. If the
    // compressed size were 20, a claim of 20 * 1032 + 1024 = 21664 would pass and 21665 would be
    // refused. A stored entry has no such margin: 4000 passes and 4001 does not.
    struct Case {
        int entry;
        uint32_t uncompressed;
        bool plausible;
    } cases[] = {
        {0, static_cast<uint32_t>(body.size()), true},
        {0, compressed * 1000, true},
        {0, compressed * 1032 + 1024, true},
        {0, compressed * 1032 + 1025, false},
        {0, 0x7FFFFFFFu, false},
        {1, static_cast<uint32_t>(body.size()), true},
        {1, static_cast<uint32_t>(body.size()) + 1, false},  // stored: never more than its bytes
    };
    for (const Case& c : cases) {
        std::string image = zip;
        testzip::patchCentral32(image, c.entry, testzip::CENTRAL_UNCOMPRESSED_SIZE, c.uncompressed);
        ZipArchive* a = ZipArchive::openMemory(image.data(), static_cast<uint32_t>(image.size()));
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(ZipArchive::locate(a, c.entry ? "b.bin" : "a.bin", ZIP_CASE_FOLD), ZIP_LOCATE_FOUND);
        uint32_t size = 0;
        EXPECT_EQ(a->currentSize(&size) == 0, c.plausible) << c.entry << " claiming " << c.uncompressed;
        if (c.plausible) {
            // Plausible does not mean true: the size comes back as claimed, even where the entry
            // really unpacks to 4000 bytes.
            EXPECT_EQ(size, c.uncompressed);
        }
        ZipArchive::close(a);
    }
}

}  // namespace

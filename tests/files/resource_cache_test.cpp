/*
 * Checks how ResourceCache shares, keeps and frees resources, and how fatal errors and warnings
 * are reported. The cache tests use small loose files and a resource type whose callbacks count
 * loads and destroys, so a test can tell a shared resource from a reloaded one. The counters are
 * global and are reset before each of those tests. Fatal reports end the process, so they run in a
 * child whose exit code, printed output and log file are then compared.
 */
#include "engine/foundation/fatal_error.h"
#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "tests/support/zip_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A resource that remembers where it came from.
struct Blob {
    char text[32];
    uint32_t key;
    // Set only by cloneBlob, so a test can tell a detached copy from the original.
    bool copy;
};

int loads = 0;
int destroys = 0;

void* loadBlob(ResourceCache* cache, FileStream* stream, uint32_t key) {
    ++loads;
    Blob* b = new Blob{};
    // Leaves one byte free for the NUL that the next line writes.
    uint32_t n = cache->fileSystem->read(stream, b->text, sizeof b->text - 1);
    b->text[n] = 0;
    b->key = key;
    // A file with this content stands for a load that fails. The blob is deleted here because the
    // cache gets only a null pointer and could not free it.
    if (std::strcmp(b->text, "broken") == 0) {
        delete b;
        return nullptr;
    }
    return b;
}
void destroyBlob(void* r) {
    ++destroys;
    delete static_cast<Blob*>(r);
}
void* cloneBlob(void* r) {
    Blob* b = new Blob(*static_cast<Blob*>(r));
    b->copy = true;
    return b;
}

const ResourceType kBlobType{loadBlob, destroyBlob, cloneBlob};

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        loads = destroys = 0;
        dir.put("a.dat", "alpha");
        dir.put("b.dat", "beta");
        dir.put("c.dat", "gamma");
        dir.put("broken.dat", "broken");
        cache.fileSystem = &fsys;
    }
    Blob* get(const char16_t* name, uint32_t key = 0) { return static_cast<Blob*>(cache.getOrLoad(name, key)); }

    // The order matters: the folder must be set up before the file system is made, and since
    // members are destroyed in reverse, the cache goes before the file system it points to.
    testzip::ProgramFolder dir;
    FileSystem fsys;
    ResourceCache cache{kBlobType};
};

TEST_F(CacheTest, SameNameAndKeyShareOneResourceUntilTheLastRelease) {
    Blob* first = get(u"a.dat");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->text, "alpha");
    Blob* second = get(u"a.dat");
    EXPECT_EQ(second, first);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(cache.refCount(first), 2);
    cache.release(first);
    EXPECT_EQ(destroys, 0);
    EXPECT_EQ(cache.refCount(first), 1);
    cache.release(first);
    EXPECT_EQ(destroys, 1);
    EXPECT_EQ(cache.count(), 0);
    // -1 is the answer for a resource the cache does not hold, as opposed to 0 for one kept
    // without users.
    EXPECT_EQ(cache.refCount(first), -1);
}

TEST_F(CacheTest, KeepNamedHoldsTheResourceAtCountZeroAndBelow) {
    cache.keepNamed = 1;
    Blob* a = get(u"a.dat");
    cache.release(a);
    EXPECT_EQ(destroys, 0);
    EXPECT_EQ(cache.refCount(a), 0);
    // Found again without touching the file system.
    cache.fileSystem = nullptr;
    EXPECT_EQ(get(u"a.dat"), a);
    EXPECT_EQ(loads, 1);
    cache.release(a);
    cache.release(a);
    // The count runs 1, 0, 1, 0, -1. Here -1 is the entry's real count and not the answer for an
    // unknown resource, which is why count() is checked as well.
    EXPECT_EQ(cache.refCount(a), -1);
    EXPECT_EQ(cache.count(), 1);
    cache.clearNames();
    cache.clearObjects();
    EXPECT_EQ(destroys, 1);
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(CacheTest, KeysAndLetterCaseMakeSeparateEntries) {
    Blob* plain = get(u"a.dat", 0);
    Blob* keyed = get(u"a.dat", 7);
    // The cache compares names exactly, although the file system ignores case, so another spelling
    // costs a second load of the same file.
    Blob* upper = get(u"A.DAT", 0);  // the loose file is found either way
    EXPECT_NE(plain, keyed);
    EXPECT_NE(plain, upper);
    EXPECT_EQ(keyed->key, 7u);
    EXPECT_STREQ(upper->text, "alpha");
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(cache.count(), 3);
    // find returns the position in load order, here 0, 1 and 2, and needs both name and key to
    // match.
    EXPECT_EQ(cache.find(u"a.dat", 7), 1);
    EXPECT_EQ(cache.find(u"A.DAT", 0), 2);
    EXPECT_EQ(cache.find(u"a.dat", 3), -1);
}

TEST_F(CacheTest, ReleaseInTheMiddleKeepsBothListsInStep) {
    Blob* a = get(u"a.dat");
    Blob* b = get(u"b.dat");
    Blob* c = get(u"c.dat");
    cache.release(b);
    ASSERT_EQ(cache.count(), 2);
    // Resources and entries are held in two parallel lists. Removing b must move c from index 2 to
    // 1 in both, or names would point at the wrong resource.
    EXPECT_EQ(cache.resourceAt(1), c);
    EXPECT_EQ(cache.find(u"c.dat", 0), 1);
    EXPECT_EQ(std::u16string(cache.entryAt(1)->name), u"c.dat");
    EXPECT_EQ(cache.find(u"b.dat", 0), -1);
    EXPECT_EQ(get(u"a.dat"), a);
    EXPECT_EQ(cache.refCount(a), 2);
}

TEST_F(CacheTest, DetachCopiesSharedResourcesAndFreesPrivateOnes) {
    cache.keepNamed = 1;
    Blob* shared = get(u"a.dat");
    get(u"a.dat");
    get(u"a.dat");
    Blob* copy = static_cast<Blob*>(cache.detach(shared));
    ASSERT_NE(copy, shared);
    EXPECT_TRUE(copy->copy);
    EXPECT_STREQ(copy->text, "alpha");
    // Three references were taken and detach gave one up, leaving 2. The copy is not in the cache,
    // so the caller owns it and must delete it.
    EXPECT_EQ(cache.refCount(shared), 2);
    EXPECT_EQ(cache.refCount(copy), -1);
    // The entry lost its name: the next look-up loads afresh.
    EXPECT_EQ(cache.find(u"a.dat", 0), -1);
    Blob* fresh = get(u"a.dat");
    EXPECT_NE(fresh, shared);
    EXPECT_EQ(loads, 2);
    delete copy;

    // With one reference the same resource comes back; being unnamed it is
    // deleted by its last release even though named entries are kept.
    Blob* single = get(u"b.dat");
    EXPECT_EQ(cache.detach(single), single);
    EXPECT_EQ(cache.find(u"b.dat", 0), -1);
    cache.release(single);
    EXPECT_EQ(cache.refCount(single), -1);
    // Counts only the last release of single; the copy was deleted directly, without destroyBlob.
    EXPECT_EQ(destroys, 1);

    // A resource the cache does not know is handed back as it is, without cloning.
    Blob outside{};
    EXPECT_EQ(cache.detach(&outside), &outside);
}

TEST_F(CacheTest, UnnamedAndForeignResources) {
    Blob* made = new Blob{};
    cache.addUnnamed(made);
    EXPECT_EQ(cache.refCount(made), 1);
    EXPECT_EQ(cache.entryAt(0)->name, nullptr);
    // An unnamed entry has a null name, which an empty name must not match.
    EXPECT_EQ(cache.find(u"", 0), -1);
    cache.addRef(made);
    cache.release(made);
    EXPECT_EQ(destroys, 0);
    cache.keepNamed = 1;  // unnamed entries are never kept
    cache.release(made);
    EXPECT_EQ(destroys, 1);
    EXPECT_EQ(cache.count(), 0);

    cache.release(new Blob{});  // never cached: deleted at once
    EXPECT_EQ(destroys, 2);
    cache.release(nullptr);
    EXPECT_EQ(destroys, 2);
}

TEST_F(CacheTest, RenameAndRefCount) {
    Blob* a = get(u"a.dat");
    cache.rename(a, u"menu\\renamed");
    EXPECT_EQ(cache.find(u"a.dat", 0), -1);
    EXPECT_EQ(cache.find(u"menu\\renamed", 0), 0);
    // With no file system a load is impossible, so the next get can succeed only by finding the
    // new name in the cache.
    cache.fileSystem = nullptr;
    EXPECT_EQ(get(u"menu\\renamed"), a);
    EXPECT_EQ(cache.refCount(a), 2);
    Blob other{};
    EXPECT_EQ(cache.refCount(&other), -1);
}

TEST_F(CacheTest, PreloadOnlyWhileKeepingNamedEntries) {
    // With keepNamed at 0 nothing would hold a preloaded resource, so the call does nothing.
    cache.preload(u"a.dat", 0);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(loads, 0);
    cache.keepNamed = 1;
    cache.preload(u"a.dat", 0);
    ASSERT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.entryAt(0)->refCount, 0);
    cache.preload(u"a.dat", 0);
    EXPECT_EQ(loads, 1);
    // Preloading takes no reference, not even when the entry is already there; the first getOrLoad
    // does.
    EXPECT_EQ(cache.entryAt(0)->refCount, 0);
}

TEST_F(CacheTest, FailedLoadRegistersNothing) {
    EXPECT_EQ(get(u"broken.dat"), nullptr);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(get(u"broken.dat"), nullptr);
    // A failure is not remembered, so each request tries the file again.
    EXPECT_EQ(loads, 2);
}

// --- fatal reports. The box is shown in the dying child, so an exit
// handler there prints what was recorded for the parent to match.

std::string oneLine(const std::u16string& s) {
    // Joins the lines with '|' so that one regular expression can match a whole box on a single
    // line of output.
    std::string out = plat::wideToUtf8(s.c_str());
    for (char& c : out)
        if (c == '\n') c = '|';
    return out;
}

void printBoxesAtExit() {
    // Must be called inside the EXPECT_EXIT statement, so that the handler is registered in the
    // child. atexit takes a plain function pointer, so the lambda cannot capture anything.
    std::atexit([] {
        for (const auto& box : plat::headless::messageBoxes())
            std::fprintf(stderr, "box{%s}{%s}{%u} suspended=%d\n", oneLine(box.text).c_str(),
                         oneLine(box.caption).c_str(), box.style, frameSuspended);
    });
}

using FatalReport = CacheTest;

TEST_F(FatalReport, MissingAssetWritesTheLogShowsTheBoxAndExitsWithZero) {
    EXPECT_EXIT(
        {
            printBoxesAtExit();
            get(u"sprites\\Missing.SPR");
        },
        ::testing::ExitedWithCode(0),
        "box\\{Failed to open file:\\|sprites\\\\Missing\\.SPR\\|exiting application\\.\\}\\{Quillon\\}\\{48\\} "
        "suspended=1");
    // exit does not unwind the child's stack, so the folder is still there for the parent to read.
    // The log holds real line breaks where the printed box shows '|'.
    EXPECT_EQ(testzip::readFile(dir.path() + "/quillon_error.txt"),
              "Failed to open file:\nsprites\\Missing.SPR\nexiting application.");
}

TEST(FatalReportNoLog, GoesOnWhenTheLogCannotBeCreated) {
    testzip::TempFolder dir;
    // The folder does not exist, so no log file can be created in it. The box and exit code 0 must
    // come all the same.
    plat::headless::setProgramFolder(dir.path() + "/no/such/folder");
    EXPECT_EXIT(
        {
            printBoxesAtExit();
            fatalFileError(u"x.bmp");
        },
        ::testing::ExitedWithCode(0), "box\\{Failed to open file:\\|x\\.bmp\\|exiting application\\.\\}");
    plat::headless::setProgramFolder("");
}

TEST(FatalReportCheck, ShowsBothOperandsAndTheNullOne) {
    testzip::ProgramFolder dir;
    EXPECT_EXIT(
        {
            printBoxesAtExit();
            fatalCheck("engine/x.cpp", 42, u"bad state", "count", nullptr);
        },
        ::testing::ExitedWithCode(0),
        "box\\{bad state\\|condition has failed in\\|engine/x\\.cpp:42\\|c1:count\\|c2:<NULL>\\|exiting "
        "application\\.\\}\\{Quillon\\|Error stored into  quillon_error\\.txt too\\}\\{48\\}");
    EXPECT_EQ(testzip::readFile(dir.path() + "/quillon_error.txt"),
              "bad state\ncondition has failed in\nengine/x.cpp:42\nc1:count\nc2:<NULL>\nexiting application.");
}

TEST(Warning, AppendsToItsLogAndGoesOn) {
    testzip::ProgramFolder dir;
    // The recorded boxes are shared by the whole process, so those of earlier tests would upset
    // the count below.
    plat::headless::clearMessageBoxes();
    reportWarning("a.cpp", 1, u"first", u"one");
    reportWarning("b.cpp", 2, u"second", nullptr);
    EXPECT_EQ(frameSuspended, 0);
    const std::string rule = "------------------------------------\n";
    // No line break follows a comment, so the second rule starts right behind "one". A null
    // comment leaves nothing after the colon.
    EXPECT_EQ(testzip::readFile(dir.path() + "/quillon_warning.txt"),
              rule + "first\ncondition has failed in\na.cpp:1\ncomment:one" + rule +
                  "second\ncondition has failed in\nb.cpp:2\ncomment:");
    ASSERT_EQ(plat::headless::messageBoxes().size(), 2u);
    EXPECT_EQ(plat::headless::messageBoxes()[1].caption, u"Quillon");
    EXPECT_EQ(plat::headless::messageBoxes()[1].style, 0x30u);
}

}  // namespace

/*
 * Checks the platform layer's random numbers, clock, file paths and text conversion on its
 * headless side. The seed, the tick and the program folder outlive a single call, so each test
 * sets the ones it needs first, and the path test clears the folder again.
 */
#include "platform/headless.h"
#include "platform/os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

TEST(Random, MatchesHandheldSequence) {
    // First values of the handheld C library's generator for seed 1.
    plat::seedRandom(1);
    EXPECT_EQ(plat::random(), 41);
    EXPECT_EQ(plat::random(), 18467);
    EXPECT_EQ(plat::random(), 6334);
    plat::seedRandom(12345);
    for (int i = 0; i < 1000; ++i) {
        int r = plat::random();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, plat::HANDHELD_RAND_MAX);
    }
}

TEST(VirtualClock, MovesOnlyBySleep) {
    plat::headless::setTick(5000);
    EXPECT_EQ(plat::tickCount(), 5000u);
    plat::sleepMs(32);
    EXPECT_EQ(plat::tickCount(), 5032u);
    // The tick is 32 bits wide and wraps: 0xFFFFFFF0 + 0x20 leaves 0x10.
    plat::headless::setTick(0xFFFFFFF0u);
    plat::sleepMs(0x20);
    EXPECT_EQ(plat::tickCount(), 0x10u);
}

TEST(HostPath, MatchesCaseAndSeparators) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("quillon_os_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Race");
    std::FILE* f = std::fopen((dir / "Race" / "Setup.TXT").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    plat::headless::setProgramFolder(dir.string());
    EXPECT_EQ(plat::hostPath(u"race\\setup.txt"), (dir / "Race" / "Setup.TXT").string());
    EXPECT_EQ(plat::hostPath(u"RACE/SETUP.txt"), (dir / "Race" / "Setup.TXT").string());
    // Missing parts keep their spelling.
    EXPECT_EQ(plat::hostPath(u"race\\New.txt"), (dir / "Race" / "New.txt").string());
    // Nothing may leave the program folder.
    EXPECT_EQ(plat::hostPath(u"..\\etc\\passwd"), "");
    // The first step up only returns to the program folder; the second would leave it, so the
    // result is empty.
    EXPECT_EQ(plat::hostPath(u"race\\..\\..\\x"), "");
    plat::headless::setProgramFolder("");
    fs::remove_all(dir);
}

TEST(WideText, Utf8RoundTrip) {
    const char16_t text[] = u"Zarn \u00e9\u20ac";
    std::string utf8 = plat::wideToUtf8(text);
    EXPECT_EQ(utf8, "Zarn \xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(plat::utf8ToWide(utf8.c_str()), std::u16string(text));
    // Seven UTF-16 units, though the UTF-8 form takes ten bytes: five plain letters and space, two
    // for é and three for the euro sign.
    EXPECT_EQ(plat::wideLength(text), 7u);
    EXPECT_LT(plat::wideCompare(u"abc", u"abd"), 0);
    EXPECT_EQ(plat::wideCompare(u"abc", u"abc"), 0);
}

}  // namespace

/*
 * Tests the helpers that save, load, compare and capture 16-bit frames. Frames built by gradient()
 * go through savePng and loadPng, or into matchesGolden, whose result and picture files are then
 * checked; captureRows gets a plain array instead. Two tests work in a folder from tempFolder()
 * and remove it as their last step, while the two comparison tests skip themselves when
 * updatingStoredFrames() holds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/frame_capture.h"

namespace {

// Because 977 is odd, the products cut to 16 bits stay distinct for the first 65536 pixels, so a
// shifted or swapped pixel shows up. Pixel 68, for example, is 66436 and wraps to 900.
testsupport::Frame gradient(int32_t w, int32_t h) {
    testsupport::Frame f;
    f.width = w;
    f.height = h;
    f.pixels.resize(static_cast<size_t>(w * h));
    for (int32_t i = 0; i < w * h; ++i) f.pixels[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 977);
    return f;
}

// Call this only while a test runs, since current_test_info() is null otherwise. The test name and
// process id in the path make it unlikely that tests running side by side share files. The caller
// removes the folder.
std::string tempFolder() {
    auto dir = std::filesystem::temp_directory_path() /
               ("quillon_capture_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(&tempFolder) ^ static_cast<uintptr_t>(getpid())));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// `make golden` turns every comparison into a store; the tests of the
// comparison itself have nothing to check then.
bool updatingStoredFrames() {
    const char* update = std::getenv("QUILLON_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

TEST(FrameCapture, PngKeepsEveryPixelExactly) {
    std::string dir = tempFolder();
    testsupport::Frame f = gradient(67, 31);
    // Puts both ends of the 16-bit range into the frame, so the round trip covers them as well as
    // the gradient.
    f.pixels[0] = 0x0000;
    f.pixels[1] = 0xFFFF;
    ASSERT_TRUE(testsupport::savePng(f, dir + "/f.png"));
    testsupport::Frame back;
    ASSERT_TRUE(testsupport::loadPng(dir + "/f.png", &back));
    EXPECT_EQ(back.width, 67);
    EXPECT_EQ(back.height, 31);
    EXPECT_EQ(back.pixels, f.pixels);
    EXPECT_FALSE(testsupport::loadPng(dir + "/missing.png", &back));
    std::filesystem::remove_all(dir);
}

TEST(FrameCapture, FailedComparisonWritesActualAndDifference) {
    if (updatingStoredFrames()) GTEST_SKIP() << "comparison is off while stored frames are rewritten";
    const std::string name = "capture_selftest_missing";
    const std::string out = testsupport::failureFolder() + "/" + name;
    // A picture left by an earlier run would let the load below succeed even if this comparison
    // wrote nothing.
    std::filesystem::remove(out + ".actual.png");
    ASSERT_FALSE(std::filesystem::exists(testsupport::goldenPath(name)));
    testsupport::Frame f = gradient(8, 8);
    EXPECT_FALSE(testsupport::matchesGolden(f, name));
    testsupport::Frame actual;
    ASSERT_TRUE(testsupport::loadPng(out + ".actual.png", &actual));
    EXPECT_EQ(actual.pixels, f.pixels);
}

TEST(FrameCapture, MismatchWritesADifferencePicture) {
    if (updatingStoredFrames()) GTEST_SKIP() << "comparison is off while stored frames are rewritten";
    std::string dir = tempFolder();
    const std::string name = "capture_selftest_mismatch";
    testsupport::Frame stored = gradient(16, 4);
    // Stores the expected picture directly, so the test needs no picture kept with the sources.
    ASSERT_TRUE(testsupport::savePng(stored, testsupport::goldenPath(name, dir)));
    EXPECT_TRUE(testsupport::matchesGolden(stored, name, dir));

    testsupport::Frame changed = stored;
    // Flips one lowest bit each in red and in blue: pixel 5 goes from 0x1315 to 0x1B15. Such a
    // small change must already count as a difference.
    changed.pixels[5] ^= 0x0800;
    changed.pixels[60] ^= 0x0001;
    ::testing::AssertionResult r = testsupport::matchesGolden(changed, name, dir);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("2 of 64 pixels differ"), std::string::npos) << r.message();
    testsupport::Frame diff;
    ASSERT_TRUE(testsupport::loadPng(testsupport::failureFolder() + "/" + name + ".diff.png", &diff));
    int32_t red = 0;
    // Counting over the whole picture also proves that no unchanged pixel is marked red.
    for (uint16_t p : diff.pixels) red += p == 0xF800;
    EXPECT_EQ(red, 2);
    EXPECT_EQ(diff.pixels[5], 0xF800);
    EXPECT_EQ(diff.pixels[60], 0xF800);

    // Half the stored width: a size mismatch must fail, even though no pixel was edited.
    testsupport::Frame smaller = gradient(8, 4);
    EXPECT_FALSE(testsupport::matchesGolden(smaller, name, dir));
    std::filesystem::remove_all(dir);
}

TEST(FrameCapture, CaptureRowsFollowsTheStride) {
    uint16_t rows[3][10] = {};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) rows[y][x] = static_cast<uint16_t>(y * 100 + x);
    // The stride is in bytes: 20 for ten 16-bit pixels. Columns 2 to 4 of rows 1 and 2 are taken,
    // so the first pixel is 1 * 100 + 2 and the last 2 * 100 + 4.
    testsupport::Frame f = testsupport::captureRows(&rows[0][0], 20, Rect{2, 1, 5, 3});
    ASSERT_EQ(f.width, 3);
    ASSERT_EQ(f.height, 2);
    EXPECT_EQ(f.at(0, 0), 102);
    EXPECT_EQ(f.at(2, 1), 204);
}

}  // namespace

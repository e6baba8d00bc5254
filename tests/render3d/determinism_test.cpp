// The same seeded frame twice gives the same pixels, and builds of the
// renderer without optimisation or without the vector unit draw exactly
// what the optimised one does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/render3d/determinism_scene.h"

TEST(Determinism, SameFrameTwice) {
    const uint64_t before = filledPixelCount;
    const uint32_t first = rtest::renderChecksum();
    // The frame is no near-empty one: its polygons cover the view many times.
    EXPECT_GT(filledPixelCount - before, 100000u);
    EXPECT_EQ(rtest::renderChecksum(), first);
}

namespace {

// The checksum another build of the renderer prints.
bool checksumOf(const char* name, unsigned int* value) {
    const std::string program = std::string(QUILLON_BIN_DIR) + "/" + name;
    FILE* pipe = popen(program.c_str(), "r");
    if (!pipe) return false;
    const int read = std::fscanf(pipe, "%x", value);
    return pclose(pipe) == 0 && read == 1;
}

}  // namespace

TEST(Determinism, UnoptimisedBuildDrawsTheSameFrame) {
    unsigned int other = 0;
    ASSERT_TRUE(checksumOf("quillon_render_checksum_O0", &other));
    EXPECT_EQ(other, rtest::renderChecksum());
}

TEST(Determinism, PlainLoopsDrawWhatTheVectorUnitDraws) {
    unsigned int other = 0;
    ASSERT_TRUE(checksumOf("quillon_render_checksum_scalar", &other));
    EXPECT_EQ(other, rtest::renderChecksum());
}

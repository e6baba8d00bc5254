// The same seeded frame twice gives the same pixels, and a build of the
// renderer without optimisation draws exactly what the optimised one does.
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

TEST(Determinism, UnoptimisedBuildDrawsTheSameFrame) {
    const std::string program = std::string(QUILLON_BIN_DIR) + "/quillon_render_checksum_O0";
    FILE* pipe = popen(program.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned int other = 0;
    const int read = std::fscanf(pipe, "%x", &other);
    ASSERT_EQ(pclose(pipe), 0) << program;
    ASSERT_EQ(read, 1);
    EXPECT_EQ(other, rtest::renderChecksum());
}

// Prints the checksum of the seeded frame, for the test that compares a
// build without optimisation with the optimised one.
#include <cstdio>

#include "tests/render3d/determinism_scene.h"

int main() {
    std::printf("%08x\n", rtest::renderChecksum());
    return 0;
}

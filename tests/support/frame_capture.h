// Frame capture for tests: grab what the display showed (or any region of
// 16-bit pixels), save it as a PNG, and compare it with a stored frame
// under tests/golden/. A failed comparison writes the actual frame and a
// difference picture into golden-out/ beside the test programs.
//
// Stored frames change only through `make golden`, which runs the tests
// with QUILLON_UPDATE_GOLDEN=1: each comparison then writes its frame as
// the new stored one and passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame/rect.h"

struct Surface;

namespace testsupport {

// RGB565 pixels, rows top to bottom.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> pixels;

    uint16_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The 240 x 320 portrait panel as the headless display last showed it.
Frame captureScreen();
// A region of a surface (its pitches are followed, the clip is ignored).
Frame captureSurface(const Surface& surface, const Rect& region);
// A region of plain rows of 16-bit pixels, strideBytes apart.
Frame captureRows(const uint16_t* pixels, int32_t strideBytes, const Rect& region);

// Each 5- or 6-bit channel widened to 8 bits; loading narrows it again, so
// a saved frame loads back exactly.
bool savePng(const Frame& frame, const std::string& path);
bool loadPng(const std::string& path, Frame* frame);

// Where stored frames live (tests/golden/ unless a folder is given) and
// where failures are written.
std::string goldenPath(const std::string& name, const std::string& folder = "");
std::string failureFolder();

// Compares with tests/golden/<name>.png. On a mismatch (or a missing stored
// frame) writes golden-out/<name>.actual.png and <name>.diff.png (differing
// pixels red over a dimmed copy of the stored frame) and fails. Names must
// be unique per test, as tests run in parallel.
::testing::AssertionResult matchesGolden(const Frame& frame, const std::string& name,
                                         const std::string& storedFolder = "");

}  // namespace testsupport

// The options and key pages as they settle, against their stored frames.
#include "tests/menu_input/menu_input_fixture.h"
#include "tests/support/frame_capture.h"

using namespace menutest;

namespace {

const std::string STORED = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/menu_input";

TEST_F(MenuInput, OptionsAndKeyPagesSettleIntoTheirStoredFrames) {
    toOptionsByPen();
    ticks(40);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "options_page", STORED));
    tapObject("REDEFINE");
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\keys.cut"));
    // Two keys defined: the highlight stands on the third field.
    press('A');
    press('B');
    ticks(1);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "key_page", STORED));
}

}  // namespace

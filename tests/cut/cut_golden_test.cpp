// The cut screen's own page from data.zip played to a whole frame through
// the headless display, then a tap on its check box and its button.
// Compared with the stored frame under tests/golden/cut/ (written only by
// `make golden`).
#include <gtest/gtest.h>

#include "engine/frame/keys.h"
#include "engine/frame/present_frame.h"
#include "engine/gfx2d/image.h"
#include "tests/cut/cut_fixture.h"
#include "tests/support/frame_capture.h"

using namespace cuttest;

namespace {

const std::string STORED = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/cut";

class CutGolden : public CutTest {};

TEST_F(CutGolden, TheDefaultPageSettlesAndAnswersThePen) {
    screen->loadFile(nullptr);
    EXPECT_EQ(screen->isFile("test.cut"), 1);
    makeHighlights();
    int32_t startedAt = -1;
    for (int32_t tick = 0; tick < 16; ++tick) {
        screen->update();
        if (startedAt < 0 && screen->takeEvent("STARTED")) startedAt = tick;
    }
    EXPECT_EQ(startedAt, 12);
    // Both widgets slid in and stand where their last lines put them.
    ASSERT_NE(object("CHECKSOUND"), nullptr);
    ASSERT_NE(object("BUTTONGO"), nullptr);
    EXPECT_EQ(object("CHECKSOUND")->sprite->x, 40);
    EXPECT_EQ(object("BUTTONGO")->sprite->x, 40);
    EXPECT_EQ(object("BUTTONGO")->sprite->y, 160);
    ASSERT_NE(object("Cursor"), nullptr);
    ASSERT_NE(object("Cursor")->emitter, nullptr);
    EXPECT_EQ(object("Cursor")->emitter->particles.length, 4);

    screen->onPointer(INPUT_POINTER_DOWN, 45, 125);
    screen->onPointer(INPUT_POINTER_UP, 45, 125);
    EXPECT_EQ(screen->getWidgetValue("CHECKSOUND"), 1);
    // The button shows its pressed frame while the pen is down on it.
    screen->onPointer(INPUT_POINTER_DOWN, 48, 168);
    EXPECT_EQ(screen->getWidgetValue("BUTTONGO"), 1);
    EXPECT_EQ(screen->startScriptAt(48, 168), 1);
    screen->update();
    EXPECT_EQ(screen->takeEvent("GO"), 1);

    frameCounter = 1;
    layer->invalidateAll();
    presentFrame();
    const testsupport::Frame frame = testsupport::captureScreen();
    EXPECT_TRUE(testsupport::matchesGolden(frame, "cut_default_page", STORED));
    // The title's text reached the screen over the backdrop.
    const CutObject& backdrop = *object("Backdrop");
    const Sprite& title = *backdrop.textSprite;
    const Image& picture = *backdrop.sprite->definition->image;
    int32_t ink = 0;
    for (int32_t y = title.y; y < title.y + title.frameHeight; ++y)
        for (int32_t x = title.x; x < title.x + title.frameWidth; ++x)
            ink += frame.at(x, y) != picture.pixels[y * picture.width + x];
    EXPECT_GT(ink, 100);
}

}  // namespace

// The race draws every pixel of its screen in both layouts: nothing of the
// screen shown before it (the menu) stays between the 3D view, the panels
// and their cut-outs, nor of a track message once it has slid away.
#include <gtest/gtest.h>

#include "engine/frame/fade_object.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "tests/race/race_fixture.h"
#include "tests/support/frame_capture.h"

using namespace racetest;

TEST_F(RaceTest, RaceDrawsEveryPixelWhateverTheScreenBeforeShowed) {
    // The screen before the race paints all of its pixels in one colour.
    Layer* menuLayer = menu->addLayer(0, 0, 240, 320, 0);
    FadeObject* paint = new FadeObject;
    menuLayer->addObject(paint, 0);
    paint->setPosition(0, 0);
    paint->setSize(240, 320);
    paint->setLevel(32);
    for (const int32_t smallView : {0, 1}) {
        SCOPED_TRACE(smallView ? "small view" : "large view");
        testsupport::Frame frames[2];
        const uint16_t colours[2] = {0xF800, 0x07E0};
        for (int32_t k = 0; k < 2; ++k) {
            paint->setColour(colours[k]);
            menuLayer->invalidateAll();
            presentFrame();
            ASSERT_EQ(testsupport::captureScreen().at(120, 287), colours[k]);
            gameManager.smallView = smallView;
            plat::seedRandom(99);
            enterRace();
            ticks(2);
            presentFrame();
            frames[k] = testsupport::captureScreen();
            leaveRace();
        }
        int32_t differing = 0, firstX = -1, firstY = -1;
        for (int32_t y = 0; y < 320; ++y)
            for (int32_t x = 0; x < 240; ++x)
                if (frames[0].at(x, y) != frames[1].at(x, y) && differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
    }
}

TEST_F(RaceTest, TrackMessageLeavesNothingBehindOnceItSlidOut) {
    for (const int32_t smallView : {0, 1}) {
        SCOPED_TRACE(smallView ? "small view" : "large view");
        gameManager.smallView = smallView;
        enterRace();
        startRace();
        // At the keys to Demo Ring's checkpoint message, then through its
        // slide in, pause and slide out, a frame shown after every tick.
        int32_t tick = 0;
        for (; tick < 2000 && race->lastMessage == 0; ++tick) pilotTick();
        ASSERT_NE(race->lastMessage, 0) << "no message within " << tick << " ticks";
        ASSERT_NE(race->messageSprite, nullptr);
        const int32_t width = race->messageSprite->frameWidth;
        for (int32_t d = 0; d < 110; ++d) {
            pilotTick();
            presentFrame();
        }
        EXPECT_LE(race->messageSprite->x + width, 0) << "the text is off the left edge";
        const testsupport::Frame shown = testsupport::captureScreen();
        // The same frame drawn afresh without the message.
        race->messageSprite->addFlags(INVISIBLE);
        race->layer->invalidateAll();
        presentFrame();
        const testsupport::Frame clean = testsupport::captureScreen();
        int32_t differing = 0;
        for (int32_t y = 0; y < 320; ++y)
            for (int32_t x = 0; x < 240; ++x) differing += shown.at(x, y) != clean.at(x, y);
        EXPECT_EQ(differing, 0);
        leaveRace();
        keys.releaseAll();
    }
}

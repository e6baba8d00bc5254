/*
 * Sends key, pen, character and erase messages straight into mainWindowProc and checks what the
 * current screen receives. InputTest makes a ProbeScreen the global currentScreen; the probe
 * records key events, pen events and the held-key mask for the tests to compare. A key code is
 * first turned with displayOrientation, then mapped to an engine key, then delivered and noted in
 * heldKeys. The KeyTable tests check the mapping and the bit helper alone, without a screen.
 */
#include "engine/frame/keys.h"
#include "engine/frame/window_proc.h"

#include "frame_harness.h"

namespace frame_test {
namespace {

class InputTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        screen = new ProbeScreen(display, "S");
        currentScreen = screen;
    }
    void TearDown() override {
        // Cleared before the delete so that the global never points at a freed probe. The
        // fixture's own pointer still frees the screen when a test has set currentScreen to null
        // itself.
        currentScreen = nullptr;
        delete screen;
        FrameTest::TearDown();
    }

    intptr_t keyDown(uintptr_t vk, bool repeat = false) {
        // The low 1 is the message's repeat count; the previously-down flag marks an auto-repeat.
        // The result is passed on because a delivered press gives 0 and a dropped repeat 1.
        return mainWindowProc(nullptr, plat::MSG_KEYDOWN, vk, 1 | (repeat ? plat::KEY_PREVIOUSLY_DOWN : 0));
    }
    intptr_t keyUp(uintptr_t vk) {
        return mainWindowProc(nullptr, plat::MSG_KEYUP, vk, 1 | plat::KEY_PREVIOUSLY_DOWN | plat::KEY_RELEASED);
    }

    ProbeScreen* screen = nullptr;
};

TEST(KeyTable, MapsEveryButtonAndPassesOthers) {
    struct Case {
        int32_t vk, key;
    };
    // Two codes can share an engine key, as 0xC1 and '1' both give KEY_APP1. The last four codes
    // have no pair in the table and come back unchanged.
    const Case cases[] = {
        {0x25, KEY_LEFT}, {0x27, KEY_RIGHT}, {0x26, KEY_UP},    {0x28, KEY_DOWN}, {0x20, KEY_SPACE},
        {0x1B, KEY_ESCAPE}, {0x0D, KEY_ACTION}, {'R', KEY_R},   {0xC1, KEY_APP1}, {'1', KEY_APP1},
        {0xC2, KEY_APP2}, {'2', KEY_APP2},  {0xC3, KEY_APP3},   {'3', KEY_APP3},  {0xC4, KEY_APP4},
        {'4', KEY_APP4},  {'D', KEY_D},     {'E', KEY_E},       {'M', KEY_M},     {'B', KEY_B},
        {8, 8},           {0x70, 0x70},     {-1, -1},           {'A', 'A'},
    };
    for (const auto& c : cases) EXPECT_EQ(mapKey(c.vk), c.key) << "virtual key " << c.vk;
    // The table itself: twenty pairs, then the end mark.
    int n = 0;
    while (keyTable[n].virtualKey != -1) ++n;
    EXPECT_EQ(n, 20);
    EXPECT_EQ(keyTable[20].engineKey, -1);
}

// Only 0 to 15 have a bit: 15 gives 0x8000 and 16 already gives 0, so a larger code such as 0x25
// adds nothing to a mask.
TEST(KeyTable, BitFromIndex) {
    EXPECT_EQ(bitFromIndex(0), 1u);
    EXPECT_EQ(bitFromIndex(15), 0x8000u);
    EXPECT_EQ(bitFromIndex(16), 0u);
    EXPECT_EQ(bitFromIndex(-1), 0u);
    EXPECT_EQ(bitFromIndex(0x25), 0u);
}

TEST_F(InputTest, ArrowsTurnWithTheOrientation) {
    const int32_t arrows[] = {0x25, 0x26, 0x27, 0x28};
    // Rows are orientations, columns the four arrows. From row 1 on, each row moves one code
    // further and wraps after 0x28: in orientation 3, 0x26 becomes 0x28 and 0x27 becomes 0x25.
    const int32_t want[5][4] = {
        {0x25, 0x26, 0x27, 0x28},  // 0: any other value leaves them
        {0x25, 0x26, 0x27, 0x28},  // 1: portrait
        {0x26, 0x27, 0x28, 0x25},
        {0x27, 0x28, 0x25, 0x26},
        {0x28, 0x25, 0x26, 0x27},
    };
    for (int o = 0; o <= 4; ++o) {
        displayOrientation = o;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rotateArrowKey(arrows[i]), want[o][i]) << "orientation " << o;
        EXPECT_EQ(rotateArrowKey('D'), 'D');
    }
    displayOrientation = 7;
    EXPECT_EQ(rotateArrowKey(0x25), 0x25);
}

TEST_F(InputTest, KeysReachTheScreenAndTheHeldMask) {
    struct Case {
        uintptr_t vk;
        int32_t key;
        uint32_t held;
    };
    const Case cases[] = {
        {'D', KEY_D, 1u << 12},
        {0x27, KEY_RIGHT, 1u << 1},
        {'3', KEY_APP3, 1u << 10},
        {0xC3, KEY_APP3, 1u << 10},
        {8, 8, 1u << 8},        // backspace, like application button 1
        {0x70, 0x70, 0},        // unpaired and above 15: no bit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        screen->keys.clear();
        EXPECT_EQ(keyDown(c.vk), 0);
        EXPECT_EQ(screen->heldKeys, c.held);
        EXPECT_EQ(keyUp(c.vk), 0);
        EXPECT_EQ(screen->heldKeys, 0u);
        // The third value is the virtual key, so '3' and 0xC3 stay distinguishable although both
        // arrive as KEY_APP3 and hold bit 10.
        std::vector<KeyEvent> want = {{INPUT_KEY_DOWN, c.key, static_cast<int32_t>(c.vk)},
                                      {INPUT_KEY_UP, c.key, static_cast<int32_t>(c.vk)}};
        EXPECT_EQ(screen->keys, want);
    }
}

TEST_F(InputTest, UnpairedKeysBelowSixteenSetTheirOwnBits) {
    for (int32_t vk = 0; vk <= 15; ++vk) {
        if (vk == 0x0D) continue;  // return is the action button
        SCOPED_TRACE(vk);
        keyDown(static_cast<uintptr_t>(vk));
        EXPECT_EQ(screen->heldKeys, 1u << vk);
        ASSERT_FALSE(screen->keys.empty());
        // Events pile up over the loop, so only the newest one is compared.
        EXPECT_EQ(screen->keys.back(), (KeyEvent{INPUT_KEY_DOWN, vk, vk}));
        keyUp(static_cast<uintptr_t>(vk));
        EXPECT_EQ(screen->heldKeys, 0u);
    }
}

TEST_F(InputTest, AutoRepeatIsDroppedAndReleaseComesOnce) {
    keyDown(0x25);
    EXPECT_EQ(keyDown(0x25, true), 1);
    EXPECT_EQ(keyDown(0x25, true), 1);
    keyUp(0x25);
    std::vector<KeyEvent> want = {{INPUT_KEY_DOWN, KEY_LEFT, 0x25}, {INPUT_KEY_UP, KEY_LEFT, 0x25}};
    EXPECT_EQ(screen->keys, want);
}

TEST_F(InputTest, DeviceKeysAreDropped) {
    // A bit held beforehand shows that a dropped key neither sets nor clears anything.
    screen->heldKeys = 0x4;
    for (uintptr_t vk : {uintptr_t{0x84}, uintptr_t{0x5B}}) {
        keyDown(vk);
        keyUp(vk);
    }
    EXPECT_TRUE(screen->keys.empty());
    EXPECT_EQ(screen->heldKeys, 0x4u);
}

TEST_F(InputTest, OrientationTwoTurnsKeysAndPen) {
    displayOrientation = 2;
    keyDown(0x25);
    ASSERT_EQ(screen->keys.size(), 1u);
    // The recorded code is the turned 0x26, not the pressed 0x25, because turning comes before
    // mapping.
    EXPECT_EQ(screen->keys[0], (KeyEvent{INPUT_KEY_DOWN, KEY_UP, 0x26}));
    EXPECT_EQ(screen->heldKeys, 1u << KEY_UP);
    mainWindowProc(nullptr, plat::MSG_LBUTTONDOWN, 0, plat::penPoint(10, 20));
    ASSERT_EQ(screen->pens.size(), 1u);
    // The pen is turned too: x becomes 319 - 20 = 299, and y takes the old x, 10.
    EXPECT_EQ(screen->pens[0], (PenEvent{INPUT_POINTER_DOWN, 299, 10}));
}

TEST_F(InputTest, PenRoadCapturesAndReachesScreenThenSubState) {
    plat::registerWindowClass("PenTest", plat::defaultWindowProc);
    // The capture is compared with this window, so the pen messages here need a real one instead
    // of null.
    plat::Window* w = plat::createWindow("PenTest", "P", 0, 0, 0, 10, 10);
    screen->addSubState("Over", new ProbeSubState);
    screen->switchSubState("Over", 0);
    trace().clear();
    EXPECT_EQ(mainWindowProc(w, plat::MSG_LBUTTONDOWN, 0, plat::penPoint(239, 319)), 1);
    EXPECT_EQ(plat::penCapture(), w);
    EXPECT_EQ(mainWindowProc(w, plat::MSG_MOUSEMOVE, 0, plat::penPoint(100, 0)), 1);
    EXPECT_EQ(mainWindowProc(w, plat::MSG_LBUTTONUP, 0, plat::penPoint(0, 5)), 1);
    EXPECT_EQ(plat::penCapture(), nullptr);
    std::vector<PenEvent> want = {{INPUT_POINTER_DOWN, 239, 319}, {INPUT_POINTER_MOVE, 100, 0}, {INPUT_POINTER_UP, 0, 5}};
    EXPECT_EQ(screen->pens, want);
    std::vector<std::string> order = {"S.pen", "Over.pen", "S.pen", "Over.pen", "S.pen", "Over.pen"};
    EXPECT_EQ(trace(), order);
    // Keys go the same way.
    trace().clear();
    keyDown('E');
    EXPECT_EQ(trace(), (std::vector<std::string>{"S.key", "Over.key"}));
}

TEST_F(InputTest, WithoutScreenPenStillCapturesAndKeysAreDropped) {
    plat::registerWindowClass("PenTest", plat::defaultWindowProc);
    plat::Window* w = plat::createWindow("PenTest", "P", 0, 0, 0, 10, 10);
    currentScreen = nullptr;
    EXPECT_EQ(mainWindowProc(w, plat::MSG_LBUTTONDOWN, 0, plat::penPoint(1, 1)), 1);
    EXPECT_EQ(plat::penCapture(), w);
    EXPECT_EQ(keyDown('D'), 0);
    // The probe is still alive but no longer current, so its empty lists show that input follows
    // the global.
    EXPECT_TRUE(screen->pens.empty());
    EXPECT_TRUE(screen->keys.empty());
}

TEST_F(InputTest, InputArrivesWhileSuspended) {
    frameSuspended = 1;
    keyDown('M');
    mainWindowProc(nullptr, plat::MSG_MOUSEMOVE, 0, plat::penPoint(3, 4));
    EXPECT_EQ(screen->keys.size(), 1u);
    EXPECT_EQ(screen->pens.size(), 1u);
}

TEST_F(InputTest, CharAndSystemKeysDoNothing) {
    // As a plain key down, 'D' would record an event and set bit 12, so a message wrongly treated
    // as a key would show.
    for (uint32_t m : {plat::MSG_CHAR, plat::MSG_SYSKEYDOWN, plat::MSG_SYSKEYUP, plat::MSG_SYSCHAR})
        EXPECT_EQ(mainWindowProc(nullptr, m, 'D', 0), 0);
    EXPECT_TRUE(screen->keys.empty());
    EXPECT_EQ(screen->heldKeys, 0u);
}

TEST_F(InputTest, EraseBackgroundMarksTheWholeGrid) {
    Rect all{0, 0, 240, 320};
    screen->grid.reset(all);
    EXPECT_EQ(mainWindowProc(nullptr, plat::MSG_ERASEBKGND, 0, 0), 1);
    // Every one of the 32 bits is set, more than the 31 columns that a new screen marks for its
    // display.
    for (uint32_t row : screen->grid.rows) EXPECT_EQ(row, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace frame_test

// The rows of the race and ship lists stand beside the 3D inset: a tap
// anywhere on a row that shows picks the row, and only taps off the rows
// turn the inset.
#include <cmath>
#include <cstdio>

#include "engine/gfx2d/sprite.h"
#include "tests/menu_input/menu_input_fixture.h"

using namespace menutest;

namespace {

// Where a press turns the inset instead of reaching the page.
constexpr double TURN_X = 74.0, TURN_Y = 136.0, TURN_RADIUS = 70.0;
constexpr int32_t SCREEN_W = 240;

class ListRows : public MenuInput {
protected:
    void SetUp() override {
        MenuInput::SetUp();
        toMainPage();
    }
    // The row's rectangle as far as it lies on the screen; false for a row
    // that does not show (no race behind it).
    bool shownRow(int32_t k, CutRect* r) const {
        char name[16];
        std::snprintf(name, sizeof name, "BUTTON%d", static_cast<int>(k));
        const CutObject* o = m->findObject(name);
        if (!o || !o->sprite || (o->sprite->flags & INVISIBLE) || o->kind == CUT_KIND_SPRITE) return false;
        if (!CutScreen::objectRect(*o, r)) return false;
        if (r->left + r->width >= SCREEN_W) r->width = SCREEN_W - 1 - r->left;
        return true;
    }
    static double nearestToTurnCentre(const CutRect& r) {
        const double nx = std::fmax(r.left, std::fmin(TURN_X, r.left + r.width));
        const double ny = std::fmax(r.top, std::fmin(TURN_Y, r.top + r.height));
        return std::hypot(nx - TURN_X, ny - TURN_Y);
    }
    // Taps every shown row at its left edge, its middle and its right edge
    // (each at its top, middle and bottom), each time coming from another
    // row so that the tap picks rather than confirms. Returns the rows seen.
    int32_t tapEveryRow(bool raceList) {
        int32_t shown = 0;
        for (int32_t k = 1; k <= 6; ++k) {
            CutRect r;
            if (!shownRow(k, &r)) continue;
            ++shown;
            EXPECT_GE(nearestToTurnCentre(r), TURN_RADIUS) << "row " << k << " reaches into the turning circle";
            const int32_t xs[] = {r.left, r.left + r.width / 2, r.left + r.width};
            const int32_t ys[] = {r.top, r.top + r.height / 2, r.top + r.height};
            for (int32_t x : xs)
                for (int32_t y : ys) {
                    leaveRow(k);
                    penTap(x, y);
                    EXPECT_EQ(m->insetDragging, 0);
                    EXPECT_STREQ(focused(), ("BUTTON" + std::to_string(k)).c_str()) << "row " << k << " at " << x << ", " << y;
                    EXPECT_EQ(m->selectedRow, k) << "row " << k << " at " << x << ", " << y;
                    if (raceList) EXPECT_EQ(gameManager.currentTrack, m->listOffset + k);
                    else EXPECT_EQ(gameManager.currentShip, k);
                    EXPECT_TRUE(m->pageStarted);
                }
        }
        return shown;
    }
    // Focus on some other shown row (or none) by keys, so the next tap on
    // row k is a first tap.
    void leaveRow(int32_t k) {
        if (std::strcmp(focused(), ("BUTTON" + std::to_string(k)).c_str()) != 0) return;
        press(k == 1 ? VK_ARROW_DOWN : VK_ARROW_UP);
        ticks(1);
    }
    void toList(const char* button, const char* file) {
        tapObject(button);
        tapObject(button);
        ticks(40);
        ASSERT_TRUE(m->isFile(file));
        ASSERT_EQ(m->pageStarted, 1);
        ASSERT_EQ(m->insetOn, 1);
    }
};

TEST_F(ListRows, EveryShownRowPicksWhereverItIsTapped) {
    struct Case {
        const char* mainButton;
        const char* raceFile;
        const char* shipFile;
        int32_t races;  // rows the demo data fills
    };
    const Case cases[] = {
        {"BUTTON1", "menu\\freetrack.cut", "menu\\freeship.cut", 3},
        {"BUTTON3", "menu\\careertrack.cut", "menu\\careership.cut", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raceFile);
        if (!m->isFile("menu\\main.cut")) {
            tapObject("BUTTONBACK");
            ticks(45);
            ASSERT_TRUE(m->isFile("menu\\main.cut"));
        }
        ticks(20);
        toList(c.mainButton, c.raceFile);
        EXPECT_EQ(tapEveryRow(true), c.races);
        // A press in the circle still turns the inset.
        pen(plat::MSG_LBUTTONDOWN, 74, 136);
        EXPECT_EQ(m->insetDragging, 1);
        pen(plat::MSG_LBUTTONUP, 74, 136);
        ticks(60);

        // On to the ship list with the first race.
        tapObject("BUTTON1");
        if (m->selectedRow == 1) ticks(60);
        tapObject("BUTTON1");
        ticks(45);
        ASSERT_TRUE(m->isFile(c.shipFile));
        ticks(20);
        EXPECT_EQ(tapEveryRow(false), 6);
        ticks(60);
        tapObject("BUTTONBACK");
        ticks(45);
        ASSERT_TRUE(m->isFile(c.raceFile));
        ticks(20);
        tapObject("BUTTONBACK");
        ticks(45);
    }
}

}  // namespace

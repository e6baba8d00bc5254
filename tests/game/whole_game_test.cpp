// A whole game through the program's own window, played with pen taps and
// key presses only: a new pilot named on the pilot-slot page, Practice on
// the first race with the first ship, the race flown at the arrow keys to
// the finish, the result table, back to the main page and out; then a
// second start that finds the pilot, the best time and the world record in
// the save file. The player looks at what the program shows (which page
// is up, where the ship flies) to choose the next tap or key, as a person
// would, and never writes into the game.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "game/core/cut_object.h"
#include "game/race/race_screen.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/play/key_pilot.h"

using namespace fetest;
using plat::headless::Pen;

namespace {

// A point in the race's 3D view.
constexpr int32_t VIEW_X = 120, VIEW_Y = 130;
constexpr uint32_t TAP_MS = 40;
// A person's pause between reading a page and tapping on it.
constexpr uint32_t LOOK_MS = 300;

const char PILOT_NAME[] = "ACE";

// Where a page shows a named button: the centre of its picture.
bool centreOf(const MenuScreen* m, const char* name, int32_t* x, int32_t* y) {
    const CutObject* o = m ? m->findObject(name) : nullptr;
    if (!o || !o->sprite) return false;
    const Sprite* s = o->sprite;
    *x = s->flags & GRAB_HCENTER ? s->x : s->x + s->frameWidth / 2;
    *y = s->flags & GRAB_VCENTER ? s->y : s->y + s->frameHeight / 2;
    return true;
}

// The centre of key i of the on-screen keyboard: rows of 10, 9 and 10
// keys 24 pixels apart, the middle row set in by half a key.
void keyCentre(const MenuScreen* m, int32_t i, int32_t* x, int32_t* y) {
    int32_t left = 0, top = 0;
    centreOf(m, "KEYBOARD", &left, &top);
    top -= 36;
    if (i < 10) *x = 24 * i + 12, *y = top + 12;
    else if (i < 19) *x = 12 + 24 * (i - 10) + 12, *y = top + 36;
    else *x = 24 * (i - 19) + 12, *y = top + 60;
}

int32_t keyOf(char c) {
    for (int32_t i = 0; i < KEYBOARD_KEY_COUNT; ++i)
        if (keyboardKeys[i] == c) return i;
    return -1;
}

enum class Step {
    NamePilot,
    TypeName,
    Start,
    Practice,
    PickRace,
    PickShip,
    Grid,
    Racing,
    Results,
    BackToMain,
    Leave,
    Done
};

// The person at the handheld: one step of the game after another, each
// taken once the program shows what the step needs.
struct Player {
    Step step = Step::NamePilot;
    uint32_t busyUntil = 0;  // no look before this tick
    int32_t typed = 0;
    int32_t taps = 0;
    std::vector<std::string> log;
    playtest::KeyHands keys{[this](uint32_t vk, int32_t, bool down) {
        plat::headless::scriptKey(now, vk, down);
    }};
    uint32_t now = 0;
    // What the race showed at the finish.
    int32_t raceTime = -1, recordTime = -1, bestTime = -1;
    int32_t finishedKeys = 0;

    // A tap, or two on the same spot: the main page and the lists take a
    // first tap to pick a button and a second one to go there.
    void tap(int32_t x, int32_t y, int32_t times = 1) {
        uint32_t at = now;
        for (int32_t i = 0; i < times; ++i) {
            plat::headless::scriptPen(at, Pen::Down, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            plat::headless::scriptPen(at + TAP_MS, Pen::Up, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            at += 2 * TAP_MS;
            ++taps;
        }
        busyUntil = at + LOOK_MS;
    }
    bool tapButton(const MenuScreen* m, const char* name, int32_t times = 1) {
        int32_t x = 0, y = 0;
        if (!centreOf(m, name, &x, &y)) return false;
        tap(x, y, times);
        return true;
    }
    void next(Step s, const char* note) {
        step = s;
        log.push_back(note);
    }
    static bool settled(const MenuScreen* m, const char* file) { return m && m->isFile(file) && m->pageStarted; }

    void look(uint32_t t) {
        now = t;
        if (static_cast<int32_t>(now - busyUntil) < 0 || !currentScreen) return;
        const bool inRace = std::string(currentScreen->name) == "Race";
        auto* m = inRace ? nullptr : static_cast<MenuScreen*>(currentScreen);
        auto* race = inRace ? static_cast<RaceScreen*>(currentScreen) : nullptr;
        switch (step) {
        case Step::NamePilot:
            // The rename button stands beside the first slot, the active one.
            if (!settled(m, "menu\\login.cut") || !tapButton(m, "BUTTONREN")) return;
            next(Step::TypeName, "rename the first slot");
            return;
        case Step::TypeName: {
            if (!m || !m->keyboardOpen) return;
            const char c = PILOT_NAME[typed] ? PILOT_NAME[typed] : '.';
            int32_t x = 0, y = 0;
            keyCentre(m, keyOf(c), &x, &y);
            tap(x, y);
            if (PILOT_NAME[typed++] == 0) next(Step::Start, "name typed");
            return;
        }
        case Step::Start:
            if (!m || m->keyboardOpen || !tapButton(m, "BUTTONNEXT")) return;
            next(Step::Practice, "start");
            return;
        case Step::Practice:
            if (!settled(m, "menu\\main.cut") || !tapButton(m, "BUTTON1", 2)) return;
            next(Step::PickRace, "practice");
            return;
        case Step::PickRace:
        case Step::PickShip: {
            const bool races = step == Step::PickRace;
            if (!settled(m, races ? "menu\\freetrack.cut" : "menu\\freeship.cut") || !tapButton(m, "BUTTON1", 2)) return;
            next(races ? Step::PickShip : Step::Grid, races ? "first race" : "first ship");
            return;
        }
        case Step::Grid:
            if (!race || !race->inputEnabled || !race->onGrid) return;
            // Any key let go starts the countdown.
            keys.tap(playtest::VK_ARROW_UP, KEY_UP);
            busyUntil = now + LOOK_MS;
            next(Step::Racing, "countdown");
            return;
        case Step::Racing: {
            if (!race) return;
            const Ship* ship = race->racerCount > 0 ? race->racers[0] : nullptr;
            if (!ship) return;
            if (!ship->finished) {
                if (!race->onGrid) keys.hold(playtest::chooseArrows(*ship, playtest::Policy::FollowTheTube));
                return;
            }
            keys.releaseAll();
            finishedKeys = keys.presses();
            raceTime = ship->raceTime;
            busyUntil = now + 4000;  // watch the others come in
            next(Step::Results, "finished");
            return;
        }
        case Step::Results:
            if (!race || race->standingsDone == 0) return;
            recordTime = gameManager.recordTime[0];
            bestTime = gameManager.activeCareer().bestTime[0];
            tap(VIEW_X, VIEW_Y);  // a tap in the view leaves the race
            next(Step::BackToMain, "results left");
            return;
        case Step::BackToMain:
            if (!settled(m, "menu\\freetrack.cut") || !tapButton(m, "BUTTONBACK")) return;
            next(Step::Leave, "back");
            return;
        case Step::Leave:
            if (!settled(m, "menu\\main.cut") || !tapButton(m, "BUTTONEXIT")) return;
            next(Step::Done, "exit");
            return;
        case Step::Done:
            return;
        }
    }

    static Player*& active() {
        static Player* p = nullptr;
        return p;
    }
    static void onIdle(uint32_t t) {
        if (active()) active()->look(t);
    }
};

std::string joined(const std::vector<std::string>& log) {
    std::string s;
    for (const std::string& l : log) s += l + "; ";
    return s;
}

class WholeGame : public FrontendTest {
protected:
    void TearDown() override {
        Player::active() = nullptr;
        plat::headless::setIdleWatcher(nullptr);
        FrontendTest::TearDown();
    }
};

TEST_F(WholeGame, NewPilotPracticeRaceAtTheKeysToTheFinishAndBackAgain) {
    Player player;
    Player::active() = &player;
    plat::headless::setIdleWatcher(Player::onIdle);
    // Only if the player got stuck: ten virtual minutes.
    plat::headless::scriptClose(T0 + 600000);
    bool closedByExit = false;
    std::string slotBefore;
    int32_t recordBefore = -1;
    Observed first;
    first.afterStart = [&] {
        slotBefore = gameManager.profiles[0].name;
        recordBefore = gameManager.recordTime[0];
    };
    first.beforeExit = [&] { closedByExit = player.step == Step::Done; };
    EXPECT_EQ(first.run(), 0);
    // A first start: no pilot yet, and no record to beat but the unset one.
    EXPECT_EQ(slotBefore, "<EMPTY1");
    EXPECT_EQ(recordBefore, UNSET_RECORD_TIME);
    EXPECT_EQ(player.step, Step::Done) << joined(player.log);
    EXPECT_TRUE(closedByExit) << "the exit button closed the window";
    EXPECT_EQ(plat::headless::windowRecord().destroyed, 1);
    EXPECT_GT(player.finishedKeys, 0) << "the ship was steered at the keys";
    ASSERT_GT(player.raceTime, 0);
    EXPECT_EQ(player.bestTime, player.raceTime);
    EXPECT_GT(player.recordTime, 0);
    EXPECT_LE(player.recordTime, player.raceTime);

    // The second start reads it all back from the save file.
    Player::active() = nullptr;
    plat::headless::resetWindows();
    destroyGameManager();
    constructGameManager();
    std::string name;
    int32_t best = -1, record = -1;
    Observed second;
    second.afterStart = [&] {
        name = gameManager.profiles[0].name;
        best = gameManager.profiles[0].bestTime[0];
        record = gameManager.recordTime[0];
    };
    plat::headless::scriptClose(plat::tickCount() + 3000);
    EXPECT_EQ(second.run(), 0);
    EXPECT_EQ(name, PILOT_NAME);
    EXPECT_EQ(best, player.raceTime);
    EXPECT_EQ(record, player.recordTime);
}

}  // namespace

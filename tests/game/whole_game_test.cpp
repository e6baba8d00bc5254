// A whole game through the program's own window, played with pen taps and
// key presses only: a new pilot named on the pilot-slot page, Practice on
// the first race with the first ship, the race flown at the arrow keys to
// the finish, the result table, back to the main page and out; then a
// second start that finds the pilot, the best time and the world record in
// the save file.
#include <string>

#include "tests/game/game_player.h"

using namespace fetest;
using namespace gametest;

namespace {

const char PILOT_NAME[] = "ACE";

enum class Step { SignIn, ToTheGrid, Grid, Racing, Results, BackToMain, Done };

struct Player : GamePlayer {
    Player() : GamePlayer(PILOT_NAME) {}
    Step step = Step::SignIn;
    // What the race showed at the finish.
    int32_t raceTime = -1, recordTime = -1, bestTime = -1;
    int32_t finishedKeys = 0;

    void next(Step s, const char* what) {
        step = s;
        note(what);
    }

    void look(MenuScreen* m, RaceScreen* race) override {
        switch (step) {
        case Step::SignIn:
            if (signIn(m)) step = Step::ToTheGrid;
            return;
        case Step::ToTheGrid:
            if (tapAlong(m, {{"menu\\main.cut", "BUTTON1", 2, "practice"},
                             {"menu\\freetrack.cut", "BUTTON1", 2, "first race"},
                             {"menu\\freeship.cut", "BUTTON1", 2, "first ship"}}))
                step = Step::Grid;
            return;
        case Step::Grid:
            if (startCountdown(race)) next(Step::Racing, "countdown");
            return;
        case Step::Racing:
            if (!flyToFinish(race)) return;
            finishedKeys = keys.presses();
            raceTime = ownShip(race)->raceTime;
            busyUntil = now + 4000;  // watch the others come in
            next(Step::Results, "finished");
            return;
        case Step::Results:
            if (!race || race->standingsDone == 0) return;
            recordTime = gameManager.recordTime[0];
            bestTime = gameManager.activeCareer().bestTime[0];
            leaveResults();
            next(Step::BackToMain, "results left");
            return;
        case Step::BackToMain:
            if (tapAlong(m, {{"menu\\freetrack.cut", "BUTTONBACK", 1, "back"},
                             {"menu\\main.cut", "BUTTONEXIT", 1, "exit"}}))
                step = Step::Done;
            return;
        case Step::Done:
            return;
        }
    }
};

class WholeGame : public GameTest {};

TEST_F(WholeGame, NewPilotPracticeRaceAtTheKeysToTheFinishAndBackAgain) {
    Player player;
    seat(player);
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
    EXPECT_EQ(player.step, Step::Done) << player.joinedLog();
    EXPECT_TRUE(closedByExit) << "the exit button closed the window";
    EXPECT_EQ(plat::headless::windowRecord().destroyed, 1);
    EXPECT_GT(player.finishedKeys, 0) << "the ship was steered at the keys";
    ASSERT_GT(player.raceTime, 0);
    EXPECT_EQ(player.bestTime, player.raceTime);
    EXPECT_GT(player.recordTime, 0);
    EXPECT_LE(player.recordTime, player.raceTime);

    // The second start reads it all back from the save file.
    restart();
    std::string name;
    int32_t best = -1, record = -1;
    EXPECT_EQ(startAgain([&] {
                  name = gameManager.profiles[0].name;
                  best = gameManager.profiles[0].bestTime[0];
                  record = gameManager.recordTime[0];
              }),
              0);
    EXPECT_EQ(name, PILOT_NAME);
    EXPECT_EQ(best, player.raceTime);
    EXPECT_EQ(record, player.recordTime);
}

}  // namespace

// A race run the way the game runs one, for the benchmark and the counting
// program: the real start-up in the headless backend over a scratch
// program folder that holds the build's data.zip, a practice race chosen
// as the race and ship pages choose one, the start by a tap, and then one
// tick and its frame at a time through the fixed-step loop, 32 ms apart
// on the virtual clock.
//
// Once the start signal has gone the player's ship flies by the player's
// own input: by default a pilot at the arrow keys who follows the tube, as
// the play tests drive it (the keys reach the race as the window hands
// them over); or no input at all; or, the old way, handed to the computer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/frame/engine_start.h"
#include "engine/frame/globals.h"
#include "engine/frame/keys.h"
#include "engine/frame/loop.h"
#include "engine/frame/screen.h"
#include "game/core/game_manager.h"
#include "game/race/race_screen.h"
#include "game/world/ship.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "tests/play/key_pilot.h"

namespace racerun {

constexpr uint32_t TICK_MS = 32;
constexpr int32_t VIEW_TAP_X = 120, VIEW_TAP_Y = 120;
// The boost button's corner, which leaves a finished race.
constexpr int32_t LEAVE_TAP_X = 20, LEAVE_TAP_Y = 310;

// Who flies the player's ship after the start signal.
enum class Pilot {
    Keys,      // the arrow keys, held to follow the tube
    HandsOff,  // nothing held
    Computer   // the computer's driving, as for a rival
};

class RaceRun {
public:
    // Starts the program once; false (with a line on stderr) when the
    // start-up or the data fails.
    bool start() {
        char pattern[] = "/tmp/quillon_race_XXXXXX";
        if (!mkdtemp(pattern)) return fail("no scratch folder");
        folder_ = pattern;
        const std::string data = plat::programFolder() + "data.zip";
        if (symlink(data.c_str(), (folder_ + "/data.zip").c_str()) != 0) return fail("no data.zip beside the program");
        plat::headless::setProgramFolder(folder_);
        plat::headless::setTick(1000000);
        if (engineStart() != 1) return fail("the start-up failed");
        started_ = true;
        return true;
    }

    ~RaceRun() {
        if (started_) engineStop();
        if (!folder_.empty()) {
            const std::string command = "rm -rf '" + folder_ + "'";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder_.c_str());
        }
    }

    // Practice race `number` with ship 1, the chase camera and the small
    // or the large view; returns once the race is on the grid.
    bool enter(int32_t number, bool smallView) {
        GameManager& g = gameManager;
        g.currentTrack = g.freeTrack = number;
        g.freeShip = g.currentShip = 1;
        g.activeCareer().cockpitView = 0;
        g.smallView = smallView ? 1 : 0;
        g.gameKind = GAME_PRACTICE;
        g.page = PAGE_SHIPS;
        g.switchTo("Race", 0);
        race_ = static_cast<RaceScreen*>(currentScreen);
        if (!race_ || race_ != g.findScreen("Race") || race_->racerCount == 0) return fail("the race did not start");
        return true;
    }

    // One tick of the race and its frame; while the race runs, the pilot
    // first holds the keys it wants.
    void tick() {
        if (flying_ && pilot_ == Pilot::Keys && inRace() && !race_->onGrid)
            keys_.hold(playtest::chooseArrows(*race_->racers[0], playtest::Policy::FollowTheTube));
        plat::headless::advance(TICK_MS);
        runFixedStepLoop();
    }

    // A tap in the view starts the countdown; ticks run until the start
    // signal.
    bool startRace(Pilot pilot) {
        if (!tap()) return false;
        for (int32_t i = 0; i < 200 && race_->onGrid; ++i) tick();
        if (race_->onGrid) return fail("no start signal");
        fly(pilot);
        return true;
    }

    // The tap that starts the countdown, once the race takes input.
    bool tap() {
        for (int32_t i = 0; i < 5 && !race_->inputEnabled; ++i) tick();
        race_->onPointer(INPUT_POINTER_DOWN, VIEW_TAP_X, VIEW_TAP_Y);
        race_->onPointer(INPUT_POINTER_UP, VIEW_TAP_X, VIEW_TAP_Y);
        if (race_->raceState() != RACE_COUNTDOWN) return fail("the tap did not start the countdown");
        return true;
    }

    // From the start signal on, the ship is the pilot's.
    void fly(Pilot pilot) {
        pilot_ = pilot;
        flying_ = true;
        if (pilot == Pilot::Computer) race_->racers[0]->isAi = 1;
    }

    bool playerFinished() const { return race_ && currentScreen == race_ && race_->racers[0]->finished; }
    bool inRace() const { return race_ && currentScreen == race_; }

    // The boost button after the finish: back to the menu.
    void leave() {
        keys_.releaseAll();
        flying_ = false;
        race_->onPointer(INPUT_POINTER_DOWN, LEAVE_TAP_X, LEAVE_TAP_Y);
        race_->onPointer(INPUT_POINTER_UP, LEAVE_TAP_X, LEAVE_TAP_Y);
    }

    RaceScreen* race() const { return race_; }

private:
    bool fail(const char* what) {
        std::fprintf(stderr, "race run: %s\n", what);
        return false;
    }

    std::string folder_;
    bool started_ = false;
    RaceScreen* race_ = nullptr;
    Pilot pilot_ = Pilot::Keys;
    bool flying_ = false;
    playtest::KeyHands keys_{[this](uint32_t virtualKey, int32_t engineKey, bool down) {
        const int32_t kind = down ? INPUT_KEY_DOWN : INPUT_KEY_UP;
        race_->setKeyHeld(kind, engineKey);
        race_->onKey(kind, engineKey, static_cast<int32_t>(virtualKey));
    }};
};

// The one program of a benchmark run, started on first use: the engine
// runs once per process, for every benchmark that needs it.
inline RaceRun* program() {
    static std::unique_ptr<RaceRun> run;
    if (!run) {
        run = std::make_unique<RaceRun>();
        if (!run->start()) std::abort();
    }
    return run.get();
}

}  // namespace racerun

// The person at the handheld in the whole-game tests: plays the program
// through its own window with pen taps and key presses only. On each look
// it reads what the program shows (which page is up, where the ship flies)
// to choose the next tap or key, as a person would, and never writes into
// the game. Each test's player says which step comes next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/race/race_screen.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/play/key_pilot.h"

namespace gametest {

// A point in the race's 3D view.
constexpr int32_t VIEW_X = 120, VIEW_Y = 130;
constexpr uint32_t TAP_MS = 40;
// A person's pause between reading a page and tapping on it.
constexpr uint32_t LOOK_MS = 300;

// One stop of a walk through the pages: the button tapped (`times` on the
// same spot) once the page stands, and what the log says of it.
struct PageTap {
    const char* page;
    const char* button;
    int32_t times;
    const char* note;
};

class GamePlayer {
public:
    explicit GamePlayer(const char* pilotName);
    virtual ~GamePlayer() = default;
    GamePlayer(const GamePlayer&) = delete;
    GamePlayer& operator=(const GamePlayer&) = delete;

    // What the player did, for a failure's message.
    std::string joinedLog() const;

    const char* const pilotName;
    std::vector<std::string> log;
    playtest::KeyHands keys;
    uint32_t now = 0;
    uint32_t busyUntil = 0;  // no look before this tick

protected:
    // One look at the game while the player is not busy: the page up, or
    // the race, whichever the program shows.
    virtual void look(MenuScreen* m, RaceScreen* race) = 0;

    void note(const char* what) { log.push_back(what); }
    // A tap, or several on the same spot: the main page and the lists take
    // a first tap to pick a button and a second one to go there.
    void tap(int32_t x, int32_t y, int32_t times = 1);
    bool tapButton(const MenuScreen* m, const char* name, int32_t times = 1);
    static bool settled(const MenuScreen* m, const char* file);
    // The button tapped once the page has come and its script started.
    bool tapOn(const MenuScreen* m, const char* file, const char* button, int32_t times = 1);
    // One stop of the walk a look; true once the last stop's tap is given.
    bool tapAlong(const MenuScreen* m, std::initializer_list<PageTap> walk);
    // The first slot renamed to the pilot's name on the on-screen keyboard
    // and the game started: true once the start button is tapped.
    bool signIn(const MenuScreen* m);
    // Any key let go on the grid starts the countdown.
    bool startCountdown(const RaceScreen* race);
    // The ship flown at the arrow keys; true once it has finished, with
    // every key let go.
    bool flyToFinish(const RaceScreen* race);
    // A press and release of one of the handheld's buttons.
    void pressButton(uint32_t virtualKey);
    // A tap in the race's view leaves the result table.
    void leaveResults() { tap(VIEW_X, VIEW_Y); }
    static const Ship* ownShip(const RaceScreen* race);

private:
    friend class GameTest;
    enum class SignIn { Rename, Type, Start, Done };

    void take(uint32_t t);
    static GamePlayer*& active();
    static void onIdle(uint32_t t);

    SignIn signIn_ = SignIn::Rename;
    int32_t typed_ = 0;
    size_t along_ = 0;
};

// Whole-program runs with a player at the window.
class GameTest : public fetest::FrontendTest {
protected:
    void TearDown() override;
    // The player takes the window from the next start on; the window
    // closes by itself only if the player gets stuck.
    static void seat(GamePlayer& player);
    // The player gone and the program's state with it: what a second start
    // finds comes from the save file alone.
    static void restart();
    // A short second start with a look right after start-up; the program's
    // exit code.
    static int startAgain(std::function<void()> afterStart);
};

}  // namespace gametest

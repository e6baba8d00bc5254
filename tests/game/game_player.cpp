/*
 * Turns the headless platform's idle callback into a player's turn: onIdle hands the tick to the
 * seated player, and take either waits out busyUntil or passes the current screen to the test's
 * look. The look answers with taps and presses scripted at now or shortly after, most of which
 * push busyUntil forward so that the next look comes after them. signIn and tapAlong do at most
 * one action a look and are called again until they return true. A test calls seat before its
 * first run, and restart before startAgain.
 */
#include "tests/game/game_player.h"

#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "game/core/cut_object.h"
#include "tests/frontend/keyboard_keys.h"

namespace gametest {

using plat::headless::Pen;

namespace {

// Where a page shows a named button: the centre of its picture.
bool centreOf(const MenuScreen* m, const char* name, int32_t* x, int32_t* y) {
    const CutObject* o = m ? m->findObject(name) : nullptr;
    if (!o || !o->sprite) return false;
    // With the centring flag set the sprite's position is already its centre; otherwise it is the
    // left or top edge, so x 10 with a frame 40 wide gives 30.
    const Sprite* s = o->sprite;
    *x = s->flags & GRAB_HCENTER ? s->x : s->x + s->frameWidth / 2;
    *y = s->flags & GRAB_VCENTER ? s->y : s->y + s->frameHeight / 2;
    return true;
}

}  // namespace

GamePlayer::GamePlayer(const char* name)
    : pilotName(name), keys([this](uint32_t vk, int32_t, bool down) { plat::headless::scriptKey(now, vk, down); }) {}

std::string GamePlayer::joinedLog() const {
    std::string s;
    for (const std::string& l : log) s += l + "; ";
    return s;
}

void GamePlayer::tap(int32_t x, int32_t y, int32_t times) {
    uint32_t at = now;
    for (int32_t i = 0; i < times; ++i) {
        plat::headless::scriptPen(at, Pen::Down, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        plat::headless::scriptPen(at + TAP_MS, Pen::Up, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        // Two taps at tick 0 go down at 0 and 80 and up at 40 and 120, and the player is busy
        // until 460.
        at += 2 * TAP_MS;
    }
    busyUntil = at + LOOK_MS;
}

bool GamePlayer::tapButton(const MenuScreen* m, const char* name, int32_t times) {
    int32_t x = 0, y = 0;
    if (!centreOf(m, name, &x, &y)) return false;
    tap(x, y, times);
    return true;
}

bool GamePlayer::settled(const MenuScreen* m, const char* file) { return m && m->isFile(file) && m->pageStarted; }

bool GamePlayer::tapOn(const MenuScreen* m, const char* file, const char* button, int32_t times) {
    return settled(m, file) && tapButton(m, button, times);
}

bool GamePlayer::tapAlong(const MenuScreen* m, std::initializer_list<PageTap> walk) {
    // One counter serves all walks of a player and returns to zero only after the last stop, so a
    // walk must be finished, with the same list each look, before another begins.
    const PageTap& stop = walk.begin()[along_];
    if (!tapOn(m, stop.page, stop.button, stop.times)) return false;
    note(stop.note);
    if (++along_ < walk.size()) return false;
    along_ = 0;
    return true;
}

bool GamePlayer::signIn(const MenuScreen* m) {
    switch (signIn_) {
    case SignIn::Rename:
        // The rename button stands beside the first slot, the active one.
        if (!tapOn(m, "menu\\login.cut", "BUTTONREN")) return false;
        signIn_ = SignIn::Type;
        note("rename the first slot");
        return false;
    case SignIn::Type: {
        if (!m || !m->keyboardOpen) return false;
        // The name's terminator is typed as '.', which is the last key: "ACE" takes four looks,
        // for A, C, E and '.'.
        const char c = pilotName[typed_] ? pilotName[typed_] : '.';
        int32_t left = 0, top = 0;
        centreOf(m, "KEYBOARD", &left, &top);
        int32_t x = 0, y = 0;
        fetest::keyCentre(top - 36, fetest::keyOf(c), &x, &y);
        tap(x, y);
        if (pilotName[typed_++] == 0) {
            signIn_ = SignIn::Start;
            note("name typed");
        }
        return false;
    }
    case SignIn::Start:
        if (!m || m->keyboardOpen || !tapButton(m, "BUTTONNEXT")) return false;
        signIn_ = SignIn::Done;
        note("start");
        return true;
    case SignIn::Done:
        return true;
    }
    return false;
}

bool GamePlayer::startCountdown(const RaceScreen* race) {
    if (!race || !race->inputEnabled || !race->onGrid) return false;
    keys.tap(playtest::VK_ARROW_UP, KEY_UP);
    busyUntil = now + LOOK_MS;
    return true;
}

const Ship* GamePlayer::ownShip(const RaceScreen* race) {
    return race && race->racerCount > 0 ? race->racers[0] : nullptr;
}

bool GamePlayer::flyToFinish(const RaceScreen* race) {
    const Ship* ship = ownShip(race);
    if (!ship) return false;
    if (!ship->finished) {
        // Arrows are held only once the ship has left the grid; the countdown is startCountdown's
        // business.
        if (!race->onGrid) keys.hold(playtest::chooseArrows(*ship, playtest::Policy::FollowTheTube));
        return false;
    }
    keys.releaseAll();
    return true;
}

void GamePlayer::pressButton(uint32_t virtualKey) {
    plat::headless::scriptKey(now, virtualKey, true);
    plat::headless::scriptKey(now + TAP_MS, virtualKey, false);
    busyUntil = now + LOOK_MS;
}

void GamePlayer::take(uint32_t t) {
    now = t;
    // The signed difference stays right when the tick counter wraps: now 5 against busyUntil
    // 0xFFFFFFF0 is 21 ticks past, not far before it.
    if (static_cast<int32_t>(now - busyUntil) < 0 || !currentScreen) return;
    const bool inRace = std::string(currentScreen->name) == "Race";
    look(inRace ? nullptr : static_cast<MenuScreen*>(currentScreen),
         inRace ? static_cast<RaceScreen*>(currentScreen) : nullptr);
}

GamePlayer*& GamePlayer::active() {
    static GamePlayer* p = nullptr;
    return p;
}

void GamePlayer::onIdle(uint32_t t) {
    if (active()) active()->take(t);
}

void GameTest::TearDown() {
    // The player is a local of the test body, which has ended by now, so the pointer must go
    // before anything can idle again.
    GamePlayer::active() = nullptr;
    plat::headless::setIdleWatcher(nullptr);
    FrontendTest::TearDown();
}

void GameTest::seat(GamePlayer& player) {
    GamePlayer::active() = &player;
    plat::headless::setIdleWatcher(GamePlayer::onIdle);
    // Ten virtual minutes.
    plat::headless::scriptClose(fetest::T0 + 600000);
}

void GameTest::restart() {
    GamePlayer::active() = nullptr;
    plat::headless::resetWindows();
    destroyGameManager();
    constructGameManager();
}

int GameTest::startAgain(std::function<void()> afterStart) {
    fetest::Observed second;
    second.afterStart = std::move(afterStart);
    plat::headless::scriptClose(plat::tickCount() + 3000);
    return second.run();
}

}  // namespace gametest

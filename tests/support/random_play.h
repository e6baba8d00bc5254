// The whole game under random input: the real window, message loop, timers
// and start-up over a program folder holding data.zip, fed a stream of pen
// presses, drags, releases and key presses chosen from a seed (a test) or
// from the bytes of a fuzz input. Between two messages the player decides
// what to do next; every message is timed, and a place (screen, menu page,
// race overlay) that random play has not left for a long while gets a
// sweep of taps over the whole screen and of every key before it counts as
// one that input can no longer leave. Shared by the test and the fuzz
// target, so it depends on no test framework.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/frame/app.h"
#include "engine/frame/engine_start.h"
#include "engine/frame/globals.h"
#include "engine/frame/screen.h"
#include "engine/frame/window_proc.h"
#include "game/core/cut_screen.h"
#include "game/core/game_manager.h"
#include "game/race/race_screen.h"
#include "game/world/ship.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "platform/sound.h"
#include "platform/window.h"

namespace randomplay {

// Where the next decision comes from.
class Choices {
public:
    virtual ~Choices() = default;
    // A number below n (n > 0); false when the stream has ended.
    virtual bool next(uint32_t n, uint32_t* out) = 0;
};

class SeededChoices : public Choices {
public:
    explicit SeededChoices(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    bool next(uint32_t n, uint32_t* out) override {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        *out = state_ % n;
        return true;
    }

private:
    uint32_t state_;
};

class ByteChoices : public Choices {
public:
    ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool next(uint32_t n, uint32_t* out) override {
        if (pos_ + 2 > size_) return false;
        *out = (static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8) % n;
        pos_ += 2;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct Limits {
    uint32_t playMs = 600000;           // virtual time of random play in all
    uint32_t messageWallMs = 2000;      // longest a single message may take on this machine
    uint32_t messageVirtualMs = 8000;   // longest a blocking sequence may hold the loop
    uint32_t quietMs = 90000;           // a place random play has not left for this long gets the sweep
    uint32_t sweepRounds = 2;           // sweeps before the place counts as one that cannot be left
};

struct Result {
    std::string problem;           // empty when nothing went wrong
    std::set<std::string> places;  // every place reached
    std::map<std::string, uint32_t> longestStay;  // the longest unbroken stay in each, in game ms
    uint32_t starts = 0;           // game starts (the menu's exit ends one, the next run starts again)
    uint64_t messages = 0;
    uint32_t longestWallMs = 0;
    uint32_t longestVirtualMs = 0;
    uint32_t inputs = 0;
};

// The keys the game knows, and a few it does not.
constexpr uint32_t KEYS[] = {0x25, 0x26, 0x27, 0x28, 0x20, 0x1B, 0x0D, 0x52, 0x31, 0x32, 0x33, 0x34,
                             0xC1, 0xC2, 0xC3, 0xC4, 0x44, 0x45, 0x4D, 0x42, 0x41, 0x5A, 0x08, 0x70};
constexpr uint32_t KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

// Where the player is: the screen, the menu page, and the race's overlays.
inline std::string place() {
    Screen* s = currentScreen;
    if (!s) return "none";
    std::string p = s->name ? s->name : "?";
    if (p == "Menu") p += "/page" + std::to_string(gameManager.page);
    if (p == "Race") {
        const auto* race = static_cast<const RaceScreen*>(s);
        if (!race->started) p += "/waiting";
        if (race->optionsOpen) p += "/options";
        if (race->paused) p += "/paused";
        if (race->racerCount > 0 && race->racers[0]->finished) p += "/finished";
    }
    return p;
}

class Player {
public:
    Player(Choices& choices, const Limits& limits) : choices_(choices), limits_(limits) {}

    Result play() {
        const uint32_t begin = plat::tickCount();
        while (result_.problem.empty() && !ended_ && elapsed(begin) < limits_.playMs) runOnce(begin);
        return result_;
    }

private:
    static uint32_t elapsed(uint32_t since) { return plat::tickCount() - since; }

    bool pick(uint32_t n, uint32_t* out) {
        if (choices_.next(n, out)) return true;
        ended_ = true;
        return false;
    }

    // One start of the program, until its window is gone.
    void runOnce(uint32_t begin) {
        plat::headless::resetWindows();
        plat::headless::resetDisplay();
        destroyGameManager();
        constructGameManager();
        setGameHooks({nullptr, nullptr});
        currentScreen = nullptr;
        frameSuspended = 0;
        plat::registerWindowClass(APP_WINDOW_CLASS, mainWindowProc);
        if (!plat::createWindow(APP_WINDOW_CLASS, APP_WINDOW_TITLE, plat::WINDOW_POPUP | plat::WINDOW_VISIBLE, 0, 0, 10,
                                10)) {
            result_.problem = "the main window was not created";
            return;
        }
        ++result_.starts;
        nextInputAt_ = plat::tickCount() + 300;
        bool closing = false;
        uint32_t closingSince = 0;
        plat::Message msg;
        while (plat::getMessage(&msg)) {
            const uint32_t virtualBefore = plat::tickCount();
            const auto wallBefore = std::chrono::steady_clock::now();
            plat::translateMessage(&msg);
            plat::dispatchMessage(&msg);
            ++result_.messages;
            const uint32_t virtualMs = plat::tickCount() - virtualBefore;
            const auto wallMs = static_cast<uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wallBefore)
                    .count());
            if (virtualMs > result_.longestVirtualMs) result_.longestVirtualMs = virtualMs;
            if (wallMs > result_.longestWallMs) result_.longestWallMs = wallMs;
            const std::string here = place();
            if ((virtualMs > limits_.messageVirtualMs || wallMs > limits_.messageWallMs) && result_.problem.empty())
                result_.problem = "message " + std::to_string(msg.message) + " on " + here + " held the loop " +
                                  std::to_string(virtualMs) + " ms of game time and " + std::to_string(wallMs) +
                                  " ms of machine time";
            if (closing) {
                if (plat::tickCount() - closingSince > CLOSE_MS) {
                    if (result_.problem.empty()) result_.problem = "the close request on " + here + " was not honoured";
                    plat::destroyWindow(mainWindow);
                    break;
                }
                continue;
            }
            notePlace(here);
            // A finding or the end of the play: the run ends the way a
            // player closes the window.
            if (!result_.problem.empty() || ended_ || elapsed(begin) >= limits_.playMs) {
                ended_ = ended_ || result_.problem.empty();
                plat::headless::scriptClose(plat::tickCount() + 1);
                closing = true;
                closingSince = plat::tickCount();
                continue;
            }
            if (static_cast<int32_t>(plat::tickCount() - nextInputAt_) >= 0) scheduleInput();
        }
        if (plat::isWindow(mainWindow) && result_.problem.empty())
            result_.problem = "the message loop ended with the window still open";
        // The run is over: whatever it left in the sound kit goes with it.
        plat::sound::close();
    }

    // The exit sequence takes a few seconds; a close that has not ended
    // the program by this time never will.
    static constexpr uint32_t CLOSE_MS = 30000;

    void notePlace(const std::string& here) {
        if (!lastPlace_.empty()) {
            uint32_t& longest = result_.longestStay[lastPlace_];
            if (plat::tickCount() - placeSince_ > longest) longest = plat::tickCount() - placeSince_;
        }
        if (here != lastPlace_) {
            lastPlace_ = here;
            placeSince_ = plat::tickCount();
            sweeping_ = 0;
            result_.places.insert(here);
            return;
        }
        if (plat::tickCount() - placeSince_ < limits_.quietMs) return;
        // A sweep is under way; a place that outlasted every sweep is a trap.
        if (sweeping_ == 0 || sweepDone()) {
            if (sweeping_ >= limits_.sweepRounds) {
                result_.problem = "no input leaves " + here;
                return;
            }
            ++sweeping_;
            sweepStep_ = 0;
        }
    }

    bool sweepDone() const { return sweepStep_ >= SWEEP_COLUMNS * SWEEP_ROWS + KEY_COUNT; }

    static constexpr uint32_t SWEEP_COLUMNS = 12, SWEEP_ROWS = 16;

    void scheduleInput() {
        const uint32_t now = plat::tickCount();
        ++result_.inputs;
        if (sweeping_ > 0 && !sweepDone()) {
            // Every point of a grid over the screen, then every key.
            const uint32_t step = sweepStep_++;
            if (step < SWEEP_COLUMNS * SWEEP_ROWS) {
                const uint32_t x = 10 + (step % SWEEP_COLUMNS) * 20, y = 10 + (step / SWEEP_COLUMNS) * 20;
                tap(now + 1, x, y, 60);
            } else {
                key(now + 1, KEYS[step - SWEEP_COLUMNS * SWEEP_ROWS], 60);
            }
            nextInputAt_ = now + 400;
            return;
        }
        uint32_t kind = 0, wait = 0;
        if (!pick(100, &kind) || !pick(32, &wait)) return;
        if (lastPlace_ == "Race" && kind < 75) {
            // Racing: mostly steering with the arrow keys, held a while.
            uint32_t k = 0, hold = 0;
            if (!pick(4, &k) || !pick(1500, &hold)) return;
            key(now + 1, KEYS[k], hold + 1);
            nextInputAt_ = now + hold + 200;
            return;
        }
        // Mostly quick, sometimes a pause that lets animations run, now and
        // then a long one in which a race can run to its end.
        const uint32_t gap = wait < 24 ? 40 + wait * 25 : wait < 30 ? 1500 : wait < 31 ? 5000 : 60000;
        uint32_t x = 0, y = 0, hold = 0;
        if (!point(&x, &y) || !pick(400, &hold)) return;
        if (kind < 45) {
            tap(now + 1, x, y, hold);
        } else if (kind < 60) {
            uint32_t x2 = 0, y2 = 0, steps = 0;
            if (!point(&x2, &y2) || !pick(6, &steps)) return;
            drag(now + 1, x, y, x2, y2, steps + 1, hold);
        } else if (kind < 66) {
            // A lone press or release, the other half missing.
            plat::headless::scriptPen(now + 1, kind < 63 ? plat::headless::Pen::Down : plat::headless::Pen::Up, x, y);
        } else if (kind < 97) {
            uint32_t k = 0;
            if (!pick(KEY_COUNT, &k)) return;
            key(now + 1, KEYS[k], hold);
        } else if (kind < 99) {
            uint32_t k = 0;
            if (!pick(KEY_COUNT, &k)) return;
            plat::headless::scriptKey(now + 1, KEYS[k], true, true);  // an auto-repeat
        } else {
            // The window loses the focus and gets it back.
            plat::headless::scriptFocus(now + 1, false);
            plat::headless::scriptFocus(now + 1 + hold, true);
        }
        nextInputAt_ = now + 1 + hold + gap;
    }

    // Half the points anywhere on the screen, half on an object of the
    // running script (buttons, check boxes, sliders, keyboard keys).
    bool point(uint32_t* x, uint32_t* y) {
        uint32_t how = 0;
        if (!pick(2, &how)) return false;
        if (how == 1) {
            Screen* s = currentScreen;
            const bool scripted = s && s->name && (std::string(s->name) == "Menu" || std::string(s->name) == "Race");
            if (scripted) {
                auto* cut = static_cast<CutScreen*>(s);
                std::vector<CutRect> rects;
                for (int32_t i = 0; i < cut->objects.length; ++i) {
                    CutRect r;
                    if (CutScreen::objectRect(*cut->objectAtIndex(i), &r) && r.width > 0 && r.height > 0) rects.push_back(r);
                }
                uint32_t which = 0, dx = 0, dy = 0;
                if (!rects.empty()) {
                    if (!pick(static_cast<uint32_t>(rects.size()), &which) || !pick(101, &dx) || !pick(101, &dy))
                        return false;
                    const CutRect& r = rects[which];
                    *x = clamp(r.left + static_cast<int32_t>(static_cast<int64_t>(r.width) * dx / 100), 239);
                    *y = clamp(r.top + static_cast<int32_t>(static_cast<int64_t>(r.height) * dy / 100), 319);
                    return true;
                }
            }
        }
        return pick(240, x) && pick(320, y);
    }

    static uint32_t clamp(int32_t v, int32_t high) { return static_cast<uint32_t>(v < 0 ? 0 : v > high ? high : v); }

    static void tap(uint32_t at, uint32_t x, uint32_t y, uint32_t hold) {
        plat::headless::scriptPen(at, plat::headless::Pen::Down, x, y);
        plat::headless::scriptPen(at + hold, plat::headless::Pen::Up, x, y);
    }

    static void drag(uint32_t at, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, uint32_t steps, uint32_t hold) {
        plat::headless::scriptPen(at, plat::headless::Pen::Down, x1, y1);
        for (uint32_t i = 1; i <= steps; ++i) {
            const uint32_t x = x1 + static_cast<uint32_t>((static_cast<int64_t>(x2) - x1) * i / steps);
            const uint32_t y = y1 + static_cast<uint32_t>((static_cast<int64_t>(y2) - y1) * i / steps);
            plat::headless::scriptPen(at + hold * i / steps, plat::headless::Pen::Move, x, y);
        }
        plat::headless::scriptPen(at + hold + 1, plat::headless::Pen::Up, x2, y2);
    }

    static void key(uint32_t at, uint32_t vk, uint32_t hold) {
        plat::headless::scriptKey(at, vk, true);
        plat::headless::scriptKey(at + hold, vk, false);
    }

    Choices& choices_;
    Limits limits_;
    Result result_;
    bool ended_ = false;
    uint32_t nextInputAt_ = 0;
    std::string lastPlace_;
    uint32_t placeSince_ = 0;
    uint32_t sweeping_ = 0;
    uint32_t sweepStep_ = 0;
};

}  // namespace randomplay

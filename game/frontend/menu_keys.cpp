// The menu's keys: the pilot's own bindings, the key page that defines
// them, paging and picking by keys, and the release rules that press,
// go back or turn a page.
#include <cstring>

#include "engine/frame/keys.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/menu_screen.h"

using namespace menu;

namespace {

constexpr int32_t BIND_BOOST = 4;
constexpr int32_t BIND_SETTINGS = 6;
// The key page's labels, one per binding in the order they are asked for.
const char* const KEY_LABELS[KEY_BINDINGS] = {"DEFRIGHT", "DEFLEFT",  "DEFUP",      "DEFDOWN",
                                              "DEFBOOST", "DEFPAUSE", "DEFSETTINGS"};
const char* const KEY_NAMES[KEY_BINDINGS] = {"Right", "Left", "Up", "Down", "Boost", "Pause", "Settings"};
// Past the last binding: every key is taken until the page has gone.
constexpr int32_t REDEFINE_DONE = KEY_BINDINGS + 1;
constexpr uint32_t Z_REDEFINE = 6000;

bool boundOrEngine(int32_t binding, int32_t engineKey, int32_t key, int32_t virtualKey) {
    return binding == -1 ? key == engineKey : virtualKey == binding;
}

}  // namespace

bool MenuScreen::isBoostKey(int32_t key, int32_t virtualKey) const {
    return boundOrEngine(gameManager.activeCareer().keys[BIND_BOOST], KEY_APP1, key, virtualKey);
}

bool MenuScreen::isSettingsKey(int32_t key, int32_t virtualKey) const {
    return boundOrEngine(gameManager.activeCareer().keys[BIND_SETTINGS], KEY_APP2, key, virtualKey);
}

// --- The key page

void MenuScreen::setUpKeyPage() {
    for (int32_t i = 0; i < KEY_BINDINGS; ++i) setObjectText(KEY_LABELS[i], KEY_NAMES[i], -1, smallFont);
    focusNext();
    showDescription(u"Press hardware buttons\nto define functions.");
    endRedefine();
    const CutObject* first = findObject(KEY_LABELS[0]);
    if (view && first && first->sprite)
        redefineHighlight = view->createSprite(u"menu\\focus_long.spr", first->sprite->x, first->sprite->y, Z_REDEFINE,
                                               0, ALPHA_LAYER, 0);
    redefineStep = 1;
}

void MenuScreen::endRedefine() {
    if (redefineHighlight && redefineHighlight->view) redefineHighlight->view->removeSprite(redefineHighlight);
    redefineHighlight = nullptr;
    // The page is on its way out: its keys are ordinary keys again.
    redefineStep = 0;
}

void MenuScreen::resetKeys() {
    GameManager& g = gameManager;
    for (int32_t& binding : g.activeCareer().keys) binding = -1;
    // The default keys must survive a restart like a defined set.
    g.saveNeeded = 1;
    endRedefine();
    startScript("ONBUTTONBACK");
}

// Each key-down takes the next binding; true when the key was taken.
bool MenuScreen::onRedefineKey(int32_t kind, int32_t virtualKey) {
    GameManager& g = gameManager;
    const int32_t s = redefineStep;
    if (s == REDEFINE_DONE) return true;
    if (s < 1 || s > KEY_BINDINGS) return false;
    g.saveNeeded = 1;
    // A release belongs to the binding its press defined, which has moved
    // on already: storing it into the next one would give two functions
    // the same key when the pilot leaves half-way.
    if (kind != INPUT_KEY_DOWN) return true;
    g.activeCareer().keys[s - 1] = virtualKey;
    playMenuSound(SOUND_CONFIRM);
    if (s < KEY_BINDINGS) {
        const CutObject* next = findObject(KEY_LABELS[s]);
        if (redefineHighlight && next && next->sprite) {
            if (SpriteView* v = redefineHighlight->view) {
                v->detachSprite(redefineHighlight);
                v->addSprite(redefineHighlight, next->sprite->x, next->sprite->y, Z_REDEFINE, 0, 0, 0);
            }
        }
        redefineStep = s + 1;
        return true;
    }
    endRedefine();
    // The last key's release must not go on to the page as a key of its own.
    redefineStep = REDEFINE_DONE;
    startScript("ONBUTTONBACK");
    return true;
}

// Which label the focus stands on, for the keys that have a label of
// their own on the page.
void MenuScreen::showKeyPageLabels() {
    const CutObject* focused = focus >= 0 && focus < objects.length ? objectAtIndex(focus) : nullptr;
    struct Label {
        const char* name;
        const char* plain;
        const char* pressed;
    };
    static const Label labels[] = {{"DEFYES", "Yes", "Press Yes"},
                                   {"DEFNO", "No", "Press No"},
                                   {"DEFBOOST", "Boost", "Press Boost"},
                                   {"DEFPAUSE", "Pause", "Press Pause"},
                                   {"DEFSETTINGS", "Settings", "Press Settings"}};
    for (const Label& l : labels) {
        const bool on = focused && std::strcmp(focused->name, l.name) == 0;
        setObjectText(l.name, on ? l.pressed : l.plain, MENU_WHITE, nullptr);
    }
}

// --- Keys

int32_t MenuScreen::onKey(int32_t kind, int32_t key, int32_t virtualKey) {
    if (!pageStarted) return 1;
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    static const int32_t directions[4] = {KEY_RIGHT, KEY_LEFT, KEY_UP, KEY_DOWN};
    for (int32_t i = 0; i < 4; ++i)
        if (profile.keys[i] != -1 && profile.keys[i] == virtualKey) key = directions[i];
    // The pilot-slot page has keys of its own, and they do not repeat.
    if (g.page == PAGE_LOGIN) return onLoginKey(kind, key, virtualKey);
    if (g.page == PAGE_KEYS && running && key != 255 && onRedefineKey(kind, virtualKey)) return 1;
    const bool boost = isBoostKey(key, virtualKey);
    const bool pause = isPauseKey(key, virtualKey);
    const bool settings = isSettingsKey(key, virtualKey);
    const bool down = kind == INPUT_KEY_DOWN;

    if (down) {
        heldKey = key;
        repeatCounter = 0;
    } else {
        heldKey = -1;
    }
    // The race list pages when the focus would leave its first or last row.
    if (down && g.page == PAGE_RACES && g.gameKind != GAME_CAREER && focus >= 0) {
        const char* focusedName = objectAtIndex(focus)->name;
        if (key == KEY_UP && std::strcmp(focusedName, "BUTTON1") == 0) {
            if (listOffset == 0) return 1;
            pageRaceList(listOffset - RACE_LIST_PAGE, listOffset);
        } else if (key == KEY_DOWN && std::strcmp(focusedName, "BUTTON6") == 0) {
            if (listOffset >= RACE_COUNT - RACE_LIST_PAGE) return 1;
            pageRaceList(listOffset + RACE_LIST_PAGE, listOffset + RACE_LIST_PAGE + 1);
        }
    }
    CutScreen::onKey(kind, key, virtualKey);
    auto focusedObject = [this]() { return focus >= 0 && focus < objects.length ? objectAtIndex(focus) : nullptr; };
    CutObject* focused = focusedObject();

    if (down) {
        if (g.page == PAGE_HELP) {
            if (textPage == 0 && key == KEY_DOWN && currentItem < HELP_TOPIC_COUNT - 1) ++currentItem;
            if (key == KEY_UP && prevLabelShown == 0 && currentItem > 0) --currentItem;
            if (textPage > 0 && (key == KEY_DOWN || key == KEY_RIGHT || key == KEY_ACTION || pause))
                startScript("ONBUTTONNEXT");
        }
        if (g.page == PAGE_BEST_TIMES && (key == KEY_DOWN || key == KEY_RIGHT || pause)) startScript("ONBUTTONNEXT");
        if (g.page == PAGE_KEYS && focused) showKeyPageLabels();
        if (settings && (g.page == PAGE_MAIN || g.page == PAGE_RACES || g.page == PAGE_SHIPS)) {
            heldKey = -1;
            startScript("ONBUTTONSETTINGS");
            playMenuSound(SOUND_CONFIRM);
            return 1;
        }
        if (key == KEY_UP || key == KEY_DOWN) playMenuSound(SOUND_CLICK);
        if (focused) onOptionKey(key, boost, pause, *focused);
        return 1;
    }

    if ((key == KEY_ACTION || key == KEY_RIGHT) && focus > 0 && focused && isCutButton(focused->kind)) {
        pressAt(*focused);
        focused = focusedObject();
    }
    // Back starts once for a release, whichever rules ask for it.
    bool back = false;
    const bool onWidget = focused && (focused->kind == CUT_KIND_CHECK || isCutSlider(focused->kind));
    if ((key == KEY_LEFT || boost) && focused && !onWidget && g.page != PAGE_MAIN) {
        if (g.page == PAGE_KEYS) endRedefine();
        playMenuSound(SOUND_CONFIRM);
        back = true;
    }
    const bool textShown = g.page == PAGE_BEST_TIMES || (g.page == PAGE_HELP && textPage > 0);
    if ((key == KEY_UP || boost) && !focused && textShown) {
        startScript("ONBUTTONPREV");
        return 1;
    }
    if ((key == KEY_LEFT || boost) && !focused) {
        if (textShown) {
            startScript("ONBUTTONPREV");
            return 1;
        }
        back = true;
    }
    if ((key == KEY_UP || key == KEY_DOWN) && focused) showFocusedRow(*focused);
    if (boost) {
        playMenuSound(SOUND_CONFIRM);
        if (g.page == PAGE_MAIN) startScript("ONBUTTONEXIT");
        else if (g.page != PAGE_OPTIONS) back = true;
    }
    if (back) startScript("ONBUTTONBACK");
    if (pause) {
        playMenuSound(SOUND_CONFIRM);
        focused = focusedObject();
        if (g.page == PAGE_OPTIONS && focused) {
            if (std::strcmp(focused->name, "REDEFINE") == 0) startScript("ONBUTTON1");
            else if (std::strcmp(focused->name, "BUTTONOK") == 0) startScript("ONBUTTONBACK");
        } else if (focused && focused->sprite) {
            onPointer(INPUT_POINTER_DOWN, focused->sprite->x + 41, focused->sprite->y + 1);
        }
    }
    return 1;
}

// A key moved the focus onto a row: the row is picked as a first tap
// picks it.
void MenuScreen::showFocusedRow(const CutObject& focused) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    const bool settingsButton = std::strcmp(focused.name, "BUTTONSETTINGS") == 0;
    int32_t k = 0;
    if (g.page == PAGE_MAIN) {
        if (isOneOf(&focused, "BUTTON", 6, &k)) selectedRow = k;
        else if (settingsButton) selectedRow = 7;
        if (k > 0 || settingsButton) {
            describeItem(selectedRow);
            g.mainMenuItem = selectedRow;
        }
    } else if (g.page == PAGE_RACES) {
        if (isOneOf(&focused, "BUTTON", MENU_CAREER_ROWS, &k) && (career || listOffset + k <= RACE_COUNT)) {
            if (career) g.currentTrack = g.careerTrack = profile.careerTrack = careerRaceList[k - 1];
            else g.currentTrack = g.freeTrack = profile.freeTrack = listOffset + k;
            selectedRow = k;
            describeItem(g.currentTrack - 1);
            showGhostButton();
        } else if (settingsButton) {
            selectedRow = -1;
            insetTurn = -1024;
            describeItem(7);
        }
    } else if (g.page == PAGE_SHIPS) {
        if (isOneOf(&focused, "BUTTON", SHIP_COUNT, &k)) {
            selectedRow = k;
            g.currentShip = k;
            if (career) g.careerShip = profile.careerShip = k;
            else g.freeShip = profile.freeShip = k;
            describeItem(k);
        } else if (settingsButton) {
            selectedRow = -1;
            insetTurn = -1024;
            describeItem(7);
        }
    }
}

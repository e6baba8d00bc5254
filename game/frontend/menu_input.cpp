// The menu's pen and keys: presses on the page's objects, the back
// button, option widgets and the key rules of every page.
#include <cstdio>
#include <cstring>

#include "engine/foundation/sound_manager.h"
#include "engine/foundation/strings.h"
#include "engine/frame/keys.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/menu_screen.h"
#include "platform/os.h"

using namespace menu;

void MenuScreen::pressAt(const CutObject& o) {
    if (!o.sprite) return;
    int32_t x = o.sprite->x + 41;
    if (x > 239) x = 239;
    onPointer(INPUT_POINTER_DOWN, x, o.sprite->y + 1);
}

int32_t MenuScreen::onPointer(int32_t kind, int32_t x, int32_t y) {
    if (onInsetPointer(kind, x, y)) return 1;
    if (kind == INPUT_POINTER_MOVE) return 1;
    if (x > 239) x = 220;
    if (!pageStarted) return 1;
    GameManager& g = gameManager;
    if (kind == INPUT_POINTER_DOWN) {
        penDownFocus = focus;
        playMenuSound(SOUND_CLICK);
    }
    const bool login = g.page == PAGE_LOGIN;
    if (login && onLoginPressBeforeWidgets(kind, x, y)) return 1;
    CutScreen::onPointer(kind, x, y);
    if (kind != INPUT_POINTER_DOWN) return 1;
    if (login && onLoginPress(x, y)) return 1;

    const CutObject* under = objectAt(x, y);
    playMenuSound(SOUND_CLICK);
    if (under && under->kind != CUT_KIND_SPRITE) playMenuSound(SOUND_CONFIRM);
    if (penDownFocus != focus && focus >= 0 && (g.page == PAGE_MAIN || g.page == PAGE_SHIPS)) {
        const CutObject* focused = objectAtIndex(focus);
        int32_t item = 0;
        if (!isOneOf(focused, "BUTTON", 6, &item) && std::strcmp(focused->name, "BUTTONSETTINGS") == 0) item = 7;
        describeItem(item);
        // The inset flies out and comes back with the item's model.
        if (g.page == PAGE_MAIN && item > 0) selectedRow = item;
    }

    if (hitTest("BUTTONBACK", x, y)) {
        backPressed();
        return 1;
    }
    // A confirming press is a second one on the focused button; a press
    // beside it (an arrow, empty space) leaves the focus alone too, but
    // confirms nothing.
    CutRect focusedRect;
    const bool confirming = penDownFocus == focus && focus >= 0 && objectRect(*objectAtIndex(focus), &focusedRect) &&
                            focusedRect.holds(x, y);
    if (g.page == PAGE_OPTIONS) storeOption(x, y);
    if (g.page == PAGE_RACES && onRaceListPress(x, y, confirming)) return 1;
    if (g.page == PAGE_SHIPS && onShipListPress(x, y, confirming)) return 1;
    if (g.page == PAGE_HELP) {
        for (int32_t k = 1; k <= HELP_TOPIC_COUNT; ++k) {
            char topic[16];
            numbered(topic, sizeof topic, "BUTTON", k, "");
            if (hitTest(topic, x, y)) currentItem = k - 1;
        }
    }

    if (openFileAt(x, y)) {
        if (std::strcmp(fileName, "MENU\\MAIN.CUT") == 0) g.setPage(PAGE_MAIN);
    } else {
        startScriptAt(x, y);
    }
    return 1;
}

void MenuScreen::backPressed() {
    GameManager& g = gameManager;
    if (descriptionSprite) {
        if (descriptionSprite->view) descriptionSprite->view->removeSprite(descriptionSprite);
        descriptionSprite = nullptr;
    }
    // A pilot without a name must type one first.
    if (g.page == PAGE_LOGIN && g.activeCareer().name[0] == '<') return;
    playMenuSound(SOUND_CONFIRM);
    startScript(g.page == PAGE_HELP && prevLabelShown > 0 ? "ONBUTTONPREV" : "ONBUTTONBACK");
}

// A pressed option widget stores its value in the game manager, to be
// saved with the game.
void MenuScreen::storeOption(int32_t x, int32_t y) {
    GameManager& g = gameManager;
    SoundManager* sound = g.soundManager;
    auto hit = [&](const char* name, int32_t* value) {
        if (!hitTest(name, x, y)) return false;
        *value = getWidgetValue(name);
        g.saveNeeded = 1;
        return true;
    };
    // A slider's value may reach its frame count at the far edge; a volume
    // never goes past full.
    auto volume = [](int32_t v) { return v < 0 ? 0 : v * 64 > 256 ? 256 : v * 64; };
    int32_t v = 0;
    if (hit("SLIDERMUSICVOLUME", &v)) {
        if (v > 0 && g.musicVolume == 0 && g.effectsVolume == 0) g.preloadSounds();
        g.musicVolume = volume(v);
        if (g.soundLevel > 1 && sound) sound->setMusicVolume(g.musicVolume);
    } else if (hit("SLIDERSNDVOLUME", &v)) {
        if (v > 0 && g.musicVolume == 0 && g.effectsVolume == 0) g.preloadSounds();
        g.effectsVolume = volume(v);
        if (g.soundLevel > 0 && sound) sound->setEffectsVolume(g.effectsVolume);
    } else if (hit("SLIDERSNDQUALITY", &v)) {
        if (g.soundLevel > 0) {
            g.soundQuality = v == 2 ? 3 : v;
            if (sound) sound->setOutput(g.soundQuality);
        }
    } else if (hit("INGAMEMUSIC", &v)) {
        g.inGameMusic = v;
    } else if (hit("DOPPLER", &v)) {
        g.dopplerOption = 1 - v;
    } else if (hit("CHECKCOCKPIT", &v)) {
        g.activeCareer().cockpitView = v;
    } else if (hit("CHECKSMALL", &v)) {
        g.smallView = 1 - v;
    } else if (hit("CHECK", &v)) {
        g.modelFillFlags = v;
    } else if (hit("CHECKTEX", &v)) {
        g.textureOption = 1 - v;
    } else if (hit("CHECKDIR", &v)) {
        g.trailsOption = v;
    } else if (hit("INVKEYS", &v)) {
        g.invertKeysA = g.invertKeysB = 1 - v;
    }
}

int32_t MenuScreen::onKey(int32_t kind, int32_t key, int32_t virtualKey) {
    if (!pageStarted) return 1;
    GameManager& g = gameManager;
    // The pilot-slot page has keys of its own, and they do not repeat.
    if (g.page == PAGE_LOGIN) return onLoginKey(kind, key, virtualKey);
    const CareerProfile& profile = g.activeCareer();
    static const int32_t directions[4] = {KEY_RIGHT, KEY_LEFT, KEY_UP, KEY_DOWN};
    for (int32_t i = 0; i < 4; ++i)
        if (profile.keys[i] != -1 && profile.keys[i] == virtualKey) key = directions[i];
    // The pilot's own keys, or the engine's while a binding is unset.
    auto bound = [&](int32_t binding, int32_t engineKey) {
        return profile.keys[binding] == -1 ? key == engineKey : virtualKey == profile.keys[binding];
    };
    const bool boost = bound(4, KEY_APP1);
    const bool settings = bound(6, KEY_APP2);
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
    CutObject* focused = focus >= 0 && focus < objects.length ? objectAtIndex(focus) : nullptr;
    if (down) {
        if (settings && (g.page == PAGE_MAIN || g.page == PAGE_RACES || g.page == PAGE_SHIPS)) {
            heldKey = -1;
            startScript("ONBUTTONSETTINGS");
            playMenuSound(SOUND_CONFIRM);
            return 1;
        }
        if (key == KEY_UP || key == KEY_DOWN) playMenuSound(SOUND_CLICK);
        return 1;
    }

    if ((key == KEY_ACTION || key == KEY_RIGHT) && focus > 0 && focused && isCutButton(focused->kind)) {
        pressAt(*focused);
        focused = focus >= 0 && focus < objects.length ? objectAtIndex(focus) : nullptr;
    }
    if ((key == KEY_LEFT || boost) && focused && focused->kind != CUT_KIND_CHECK && !isCutSlider(focused->kind) &&
        g.page != PAGE_MAIN) {
        playMenuSound(SOUND_CONFIRM);
        startScript("ONBUTTONBACK");
    }
    if ((key == KEY_LEFT || boost) && !focused) startScript("ONBUTTONBACK");
    if ((key == KEY_UP || key == KEY_DOWN) && focused) showFocusedRow(*focused);
    if (boost) {
        playMenuSound(SOUND_CONFIRM);
        if (g.page == PAGE_MAIN) startScript("ONBUTTONEXIT");
        else if (g.page != PAGE_OPTIONS) startScript("ONBUTTONBACK");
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
        if (k > 0 || settingsButton) describeItem(selectedRow);
    } else if (g.page == PAGE_RACES) {
        if (isOneOf(&focused, "BUTTON", MENU_CAREER_ROWS, &k) && (career || listOffset + k <= RACE_COUNT)) {
            if (career) g.currentTrack = g.careerTrack = profile.careerTrack = careerRaceList[k - 1];
            else g.currentTrack = g.freeTrack = profile.freeTrack = listOffset + k;
            selectedRow = k;
            describeItem(g.currentTrack - 1);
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

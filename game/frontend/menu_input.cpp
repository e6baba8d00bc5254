// The menu's pen: the rules every page shares (the key-page reset, the
// ghost delete button, the back and next buttons, the main page's bottom
// strip) around the widget rules, then the page's own rules and the
// objects' mouse targets.
#include <cstdio>
#include <cstring>

#include "engine/foundation/sound_manager.h"
#include "engine/foundation/strings.h"
#include "engine/frame/keys.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/core/ghost_file.h"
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

void MenuScreen::pressFocused(bool capped) {
    if (pressingFocused || focus < 0 || focus >= objects.length) return;
    const CutObject& o = *objectAtIndex(focus);
    if (!o.sprite) return;
    int32_t x = o.sprite->x + 41;
    if (capped && x > 239) x = 239;
    // The press may land on the very object that asked for it; answering
    // it again from inside would never end.
    pressingFocused = 1;
    onPointer(INPUT_POINTER_DOWN, x, o.sprite->y + 1);
    pressingFocused = 0;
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
    if (onPressAnyDirection(kind, x, y)) return 1;
    if (login && onLoginPress(x, y)) return 1;

    const CutObject* under = objectAt(x, y);
    playMenuSound(SOUND_CLICK);
    if (under && under->kind != CUT_KIND_SPRITE) playMenuSound(SOUND_CONFIRM);
    if (penDownFocus != focus && focus >= 0 && (g.page == PAGE_MAIN || g.page == PAGE_SHIPS)) {
        const CutObject* focused = objectAtIndex(focus);
        int32_t item = 0;
        if (!isOneOf(focused, "BUTTON", 6, &item) && std::strcmp(focused->name, "BUTTONSETTINGS") == 0) item = 7;
        describeItem(item);
    }

    if (g.page == PAGE_MAIN && y > 295 && x > 60 && x < 180) {
        leaveForPilotSlots();
        return 1;
    }
    if (hitTest("BUTTONBACK", x, y)) {
        backPressed();
        return 1;
    }
    // The next button presses what is focused; the button itself takes no
    // focus on the pages that have it, and pressing it again is not asked.
    if (hitTest("BUTTONNEXT", x, y) && focus >= 0 && !pressingFocused &&
        std::strcmp(objectAtIndex(focus)->name, "BUTTONNEXT") != 0) {
        playMenuSound(SOUND_CONFIRM);
        playMenuSound(SOUND_CONFIRM);
        pressFocused(true);
        return 1;
    }
    // A confirming press is a second one on the focused button; a press
    // beside it (an arrow, empty space) leaves the focus alone too, but
    // confirms nothing.
    CutRect focusedRect;
    const bool confirming = penDownFocus == focus && focus >= 0 && objectRect(*objectAtIndex(focus), &focusedRect) &&
                            focusedRect.holds(x, y);
    // Best times and help text: a tap on the page turns it.
    if (g.page == PAGE_BEST_TIMES && y <= 289) startScript("ONBUTTONNEXT");
    if (g.page == PAGE_HELP && y < 290) {
        bool onTopic = false;
        for (int32_t k = 1; k <= HELP_TOPIC_COUNT; ++k) {
            char topic[16];
            numbered(topic, sizeof topic, "BUTTON", k, "");
            onTopic = onTopic || hitTest(topic, x, y);
        }
        if (!onTopic) startScript("ONBUTTONNEXT");
    }
    if (g.page == PAGE_MAIN) onMainPagePress(x, y, confirming);
    if (g.page == PAGE_RACES && onRaceListPress(x, y, confirming)) return 1;
    if (g.page == PAGE_SHIPS && onShipListPress(x, y, confirming)) return 1;
    if (onOwnPagePress(x, y)) return 1;
    if (g.page == PAGE_HELP) {
        for (int32_t k = 1; k <= HELP_TOPIC_COUNT; ++k) {
            char topic[16];
            numbered(topic, sizeof topic, "BUTTON", k, "");
            if (hitTest(topic, x, y)) currentItem = k - 1;
        }
    }
    if (g.page == PAGE_OPTIONS) storeOption(x, y);

    if (openFileAt(x, y)) {
        if (std::strcmp(fileName, "MENU\\MAIN.CUT") == 0) g.setPage(PAGE_MAIN);
    } else {
        startScriptAt(x, y);
    }
    return 1;
}

// The rules that answer the pen's lift as well as its press; true when
// the event ends (every lift ends here).
bool MenuScreen::onPressAnyDirection(int32_t kind, int32_t x, int32_t y) {
    if (hitTest("KEYSRESET", x, y)) resetKeys();
    if (hitTest("BUTTONDELGHOST", x, y)) {
        CutObject* button = findObject("BUTTONDELGHOST");
        if (kind == INPUT_POINTER_DOWN) {
            if (button && button->sprite) button->sprite->setFrame(1);
            playMenuSound(SOUND_CONFIRM);
            deleteGhostFile();
        } else {
            if (button && button->sprite) button->sprite->setFrame(0);
            // The recording is gone, and so is its button.
            stopScript("BUTTONDELGHOST");
            return true;
        }
    }
    return kind != INPUT_POINTER_DOWN;
}

// The main page: a first tap selects an item, a second one on the same
// item goes there. The page comes back on the item last selected.
bool MenuScreen::onMainPagePress(int32_t x, int32_t y, bool confirming) {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    char name[16];
    for (int32_t k = 1; k <= 6; ++k) {
        numbered(name, sizeof name, "BUTTON", k, "");
        if (!hitTest(name, x, y)) continue;
        if (!confirming || k <= 2 || k == 5) selectedRow = k;
        if (confirming) {
            if (k <= 2) g.currentTrack = profile.freeTrack;
            if (k == 3) g.currentTrack = profile.careerTrack;
            numbered(name, sizeof name, "ONBUTTON", k, "");
            startScript(name);
        }
    }
    if (hitTest("BUTTONSETTINGS", x, y)) {
        selectedRow = 7;
        if (confirming) {
            startScript("ONBUTTONSETTINGS");
            playMenuSound(SOUND_CONFIRM);
        }
    }
    if (selectedRow >= 1 && selectedRow <= 7) g.mainMenuItem = selectedRow;
    return false;
}

// The pilot's name at the foot of the main page leads back to the pilot
// slots. The race screen, entered on that page, hands straight back to a
// menu built anew on it.
void MenuScreen::leaveForPilotSlots() {
    GameManager& g = gameManager;
    if (SoundManager* sound = g.soundManager) {
        const int32_t v = sound->musicVolume();
        fadeMusic(20);
        sound->stopMusic();
        sound->setMusicVolume(v);
    }
    g.page = g.previousPage = PAGE_LOGIN;
    g.switchTo("Race", 0);
}

void MenuScreen::backPressed() {
    GameManager& g = gameManager;
    if (g.page == PAGE_KEYS) endRedefine();
    if (descriptionSprite) {
        if (descriptionSprite->view) descriptionSprite->view->removeSprite(descriptionSprite);
        descriptionSprite = nullptr;
    }
    // A pilot without a name must type one first.
    if (g.page == PAGE_LOGIN && g.activeCareer().name[0] == '<') return;
    playMenuSound(SOUND_CONFIRM);
    startScript(g.page == PAGE_HELP && prevLabelShown > 0 ? "ONBUTTONPREV" : "ONBUTTONBACK");
}

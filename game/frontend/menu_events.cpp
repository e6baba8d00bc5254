// The menu's answers to the EVENT names its page scripts send, and the
// set-up of a page once its script has started.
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
#include "game/world/ship.h"
#include "platform/os.h"

using namespace menu;

// Event names are compared in this fixed order; the first one that matches
// takes the event. Returns false when the handler ended the tick.
bool MenuScreen::dispatchEvent() {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    char name[24];

    // The help and best-time names are tried before all others. Only a 0, for an event that is
    // none of theirs, goes on to the names below; a 1 comes out as true and a -1 as false, which
    // ends the tick.
    if (const int32_t help = dispatchHelpEvents()) return help > 0;
    if (takeEvent("LOGIN")) {
        g.setPage(PAGE_LOGIN);
        playMenuMusic();
        // The slots come back as a fresh page: the last visit left its
        // slot chosen.
        deleteState = 0;
        keyboardOpen = 0;
    } else if (takeEvent("MAIN")) {
        g.setPage(PAGE_MAIN);
        stop3DView();
        playMenuMusic();
        currentItem = g.gameKind;
    } else if (takeEvent("FREERACE")) {
        g.setPage(PAGE_FREE_RACE);
        playMenuMusic();
        // The page starts on the ship the pilot last picked.
        if (shipInRange(g.freeShip)) shownShipNumber = g.currentShip = g.freeShip;
    } else if (takeEvent("FREETRACK")) {
        // In a career the list is filled from the career's races. The other kinds go back to the
        // race last held in freeTrack, so a race looked at elsewhere does not carry over.
        if (career) {
            fillCareerRaceList();
        } else {
            g.currentTrack = g.freeTrack;
        }
        g.setPage(PAGE_RACES);
        playMenuMusic();
        // The list pages stand on the header's backdrop: it comes with the
        // page, before the page's own set-up renews it.
        if (!headerBackground) showHeader(g.gameKind);
        // Coming from the ship page the list pops in, from any other page it fades in. FREESHIP
        // makes the same choice the other way round.
        startScript(g.previousPage == PAGE_SHIPS ? "POPIN" : "FADEIN");
    } else if (takeEvent("MAINTITLE")) {
        static const char* const titles[] = {"MAINTITLEPRACTICE", "MAINTITLETIMETRIAL", "MAINTITLECAREER"};
        // The titles are indexed by gameKind: 0 practice, 1 time trial, 2 career. The range check
        // keeps any other value from reading outside the table; such a kind starts no title
        // script.
        if (g.gameKind >= 0 && g.gameKind <= 2) startScript(titles[g.gameKind]);
    } else if (takeEvent("FREESHIP")) {
        g.currentShip = career ? g.careerShip : g.freeShip;
        g.setPage(PAGE_SHIPS);
        playMenuMusic();
        if (!headerBackground) showHeader(g.gameKind);
        // Item 7 is the settings button, so the description line matches the page the player has
        // just left.
        if (g.previousPage == PAGE_OPTIONS) describeItem(7);
        // Angles and speeds are cleared together, so nothing of the motion of an earlier visit
        // carries over into this one.
        insetTilt = insetTurn = insetTiltSpeed = insetTurnSpeed = 0;
        startScript(g.previousPage == PAGE_RACES ? "POPIN" : "FADEIN");
    } else if (takeEvent("CHAMPIONSHIP")) {
        g.setPage(PAGE_CHAMPIONSHIP);
        g.saveGame();
        // The state has just been written, so the flag goes down after it. A later SAVEGAME event
        // then writes nothing unless something has raised the flag again.
        g.saveNeeded = 0;
        playMenuMusic();
    } else if (takeEvent("BUY")) {
        g.setPage(PAGE_BUY);
        if (shipInRange(g.careerShip)) shownShipNumber = g.careerShip;
    } else if (takeEvent("CHANGEPILOT")) {
        g.setPage(PAGE_CHANGE_PILOT);
    } else if (takeEvent("OPTIONS")) {
        // Has to come before setPage, while g.page still names the page being left. Other pages,
        // such as the key page, leave the stored value alone, so ENDSETTINGS can still find the
        // page that opened the options.
        if (g.page == PAGE_MAIN || g.page == PAGE_RACES || g.page == PAGE_SHIPS) g.optionsReturnPage = g.page;
        g.setPage(PAGE_OPTIONS);
    } else if (takeEvent("REDEFINE")) {
        g.setPage(PAGE_KEYS);
        describeItem(0);
    } else if (takeEvent("RESULTS")) {
        g.setPage(PAGE_BEST_TIMES);
        // On the best-time page textPage is 1 for the first half of the races and 0 for the
        // second. The help page uses the same field differently: 0 is its topic list and 1 upwards
        // are text pages.
        textPage = 1;
    } else if (takeEvent("HELP")) {
        g.setPage(PAGE_HELP);
        currentItem = 0;
        textPage = 0;
    } else if (takeEvent("CREDITS")) {
        g.setPage(PAGE_CREDITS);
    } else if (takeEvent("CHANGEPILOTDATA")) {
        // Object names count from 1 and the profiles from 0: PILOT1 and MONEY1 are filled from
        // profiles[0].
        for (int32_t n = 1; n <= PROFILE_COUNT; ++n) {
            numbered(name, sizeof name, "PILOT", n, "");
            setObjectText(name, g.profiles[n - 1].name, MENU_WHITE, nullptr);
            numbered(name, sizeof name, "MONEY", n, "");
            setMoneyField(name, g.profiles[n - 1].money);
        }
        setObjectText("ACTUAL", g.pilotName, MENU_WHITE, nullptr);
    } else if (takeEvent("NOTSTARTED")) {
        describeItem(-2);
        // Until STARTED arrives and onStarted raises this again, onPointer drops every press that
        // the 3D inset does not take for itself.
        pageStarted = 0;
    } else if (takeEvent("SHIPSLIDERS")) {
        setObjectText("SLIDERSPEED", "Speed", -1, smallFont);
        setObjectText("SLIDERACC", "Acc", -1, smallFont);
        setObjectText("SLIDERCONT", "Control", -1, smallFont);
    } else if (takeEvent("CAREERDATA")) {
        showCareerData();
    } else if (takeEvent("END3D")) {
        stop3DView();
    } else if (takeEvent("ENDWIN")) {
        if (SoundManager* sound = g.soundManager) {
            // Read before the fade and set again after it, so the fade makes no lasting change to
            // the music volume.
            const int32_t v = sound->musicVolume();
            fadeMusic(10);
            sound->setMusicVolume(v);
            sound->stopMusic();
        }
        // Each finished career makes the profile five percent harder, and the steps multiply: 1
        // becomes 1.05, then 1.1025. The new value is saved at once.
        profile.difficulty *= 1.05f;
        g.saveGame();
    } else if (takeEvent("INIT3DTRACK")) {
        initTrackInset();
    } else if (takeEvent("ARROWS")) {
        showListArrows();
    } else if (takeEvent("INIT3DWIN")) {
        start3DView(34, 50, 162, 172, INSET_FAR);
        // Room for NAME_SIZE characters, the two of " !" and the closing zero, with one byte to
        // spare. snprintf cuts whatever is longer.
        char winner[NAME_SIZE + 4];
        std::snprintf(winner, sizeof winner, "%s !", g.pilotName);
        setObjectText("WINTEXT2", winner, MENU_WHITE, nullptr);
        // The flag belongs to the text sprite and not to the object, so the text must be set
        // first. Without an object or a text sprite there is nothing to centre.
        if (CutObject* o = findObject("WINTEXT2"))
            if (o->textSprite) o->textSprite->addFlags(GRAB_CENTER);
        // The lowest bit of one random number picks between the two sounds. Without a sound
        // manager no number is drawn at all.
        if (g.soundManager)
            g.soundManager->playEffect(plat::random() & 1 ? u"sounds\\congrats.wav" : u"sounds\\congrats2.wav", 256, -1,
                                       0);
    } else if (takeEvent("WINRESTART")) {
        setObjectText("WINTEXT4", "Continue your career", 0xFF, smallFont);
        setObjectText("WINTEXT5", "on a higher level!", 0xFF, smallFont);
        for (const char* text : {"WINTEXT4", "WINTEXT5"})
            if (CutObject* o = findObject(text))
                if (o->textSprite) o->textSprite->addFlags(GRAB_CENTER);
    } else if (takeEvent("INIT3D")) {
        initInset();
    } else if (takeEvent("ENDBACKGROUND")) {
        showHeader(-1);
        freeTrackPreview();
    } else if (takeEvent("ENDTUBES")) {
    } else if (takeEvent("FREEDATA")) {
        showRaceName();
    } else if (takeEvent("INITFREESLIDER")) {
        showShipSliders();
    } else {
        return dispatchLaterEvents();
    }
    return true;
}

// Second step of the name chain, reached when dispatchEvent knows no match. It tries the numbered
// row names, then the purchase, championship and settings names, and passes the rest to
// dispatchPageEvents. The result goes straight back up, so false still ends the tick.
bool MenuScreen::dispatchLaterEvents() {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    char name[24];

    // The names are built one after another, SHIPDATA1, SHIPDATA2 and so on, and the number that
    // matches is the row to fill. The return leaves the loop after one event.
    for (int32_t k = 1; k <= SHIP_COUNT; ++k) {
        numbered(name, sizeof name, "SHIPDATA", k, "");
        if (takeEvent(name)) {
            showShipRow(k);
            return true;
        }
    }
    for (int32_t k = 1; k <= MENU_CAREER_ROWS; ++k) {
        numbered(name, sizeof name, "TRACKDATA", k, "");
        if (takeEvent(name)) {
            showTrackRow(k);
            return true;
        }
    }
    if (takeEvent("BUYDATA")) {
        showShipOffer();
        // The pilot's own money: the working copy lags behind the races.
        setMoneyField("GAMEMONEY", profile.money);
        if (const Ship* traded = g.showroomShip) {
            setObjectText("GAMESHIpIconNAME", traded->name, MENU_WHITE, nullptr);
            // The ship given in exchange counts for half its price: one priced at 3000 shows 1500.
            setMoneyField("GAMESHIPPRICE", traded->price / 2);
        }
        return true;
    }
    if (takeEvent("CHAMPDATA")) {
        fillChampionship();
        return true;
    }
    if (takeEvent("EXIT")) {
        g.quit();
        return false;
    }
    if (takeEvent("ACTUALPILOT")) {
        setObjectText("ACTUALPILOT", g.pilotName, MENU_WHITE, nullptr);
    } else if (takeEvent("INITSLIDER")) {
        setWidgetValue("SLIDERMUSICVOLUME", g.musicVolume / 64);
        setWidgetValue("SLIDERSNDVOLUME", g.effectsVolume / 64);
        // The slider has no place of its own for quality 3; it stands at 2, the same as quality 2.
        setWidgetValue("SLIDERSNDQUALITY", g.soundQuality == 3 ? 2 : g.soundQuality);
    } else if (takeEvent("INITCHECK")) {
        // Only ticks are written here; a box whose test fails keeps the state it already has. The
        // tests are not alike: some options tick their box when they differ from 1, others when
        // they are not zero. A dopplerOption of 0 ticks its box, while a trailsOption of 0 does
        // not.
        if (g.dopplerOption != 1) setWidgetValueRaw("DOPPLER", 1);
        if (g.inGameMusic) setWidgetValueRaw("INGAMEMUSIC", 1);
        if (profile.cockpitView) setWidgetValueRaw("CHECKCOCKPIT", 1);
        if (g.smallView != 1) setWidgetValueRaw("CHECKSMALL", 1);
        if (g.modelFillFlags) setWidgetValueRaw("CHECK", 1);
        if (g.textureOption != 1) setWidgetValueRaw("CHECKTEX", 1);
        if (g.trailsOption) setWidgetValueRaw("CHECKDIR", 1);
        if (g.invertKeysA != 1) setWidgetValueRaw("INVKEYS", 1);
        setObjectText("REDEFINE", "Redefine Keys", -1, smallFont);
    } else if (takeEvent("BUTTONREN")) {
        openKeyboard();
    } else if (takeEvent("BUTTONDEL")) {
        askDelete();
    } else if (takeEvent("SURE")) {
        if (CutObject* no = findObject("NO"))
            if (no->sprite) no->sprite->setFrame(1);
    } else {
        // Reached on the ticks where no name so far has matched, so the cursor blinks only on
        // those. The cycle is 16 ticks long: counts 0 to 7 show frame 0, 8 to 15 show frame 1, and
        // 16 is back at frame 0.
        if (keyboardOpen) {
            ++menuTicks;
            if (cursorSprite) cursorSprite->setFrame(menuTicks % 16 > 7 ? 1 : 0);
        }
        return dispatchPageEvents();
    }
    return true;
}

// Last step of the name chain. A name that is unknown here too ends with true, so it is ignored
// and the tick goes on; false comes back only where the game switches to the race screen.
bool MenuScreen::dispatchPageEvents() {
    GameManager& g = gameManager;
    char name[24];

    if (takeEvent("STARTED")) {
        onStarted();
        return true;
    }
    for (int32_t n = 1; n <= PROFILE_COUNT; ++n) {
        numbered(name, sizeof name, "BUTTON", n, "NAME");
        if (!takeEvent(name)) continue;
        const CareerProfile& slot = g.profiles[n - 1];
        // The event was, say, BUTTON2NAME, but the object that shows the name is BUTTON2. The
        // buffer is rebuilt for it and must stay so for the focus call below, which is why the
        // PLAYER names get a buffer of their own.
        numbered(name, sizeof name, "BUTTON", n, "");
        setObjectText(name, slot.name, MENU_WHITE, nullptr);
        char field[24];
        numbered(field, sizeof field, "PLAYER", n, "MONEY");
        setMoneyField(field, slot.money);
        numbered(field, sizeof field, "PLAYER", n, "DATE");
        setCountField(field, slot.year, slot.season, fieldFont);
        // Only the active pilot's slot takes the focus, and only while the screen is running. The
        // focus sprites are loaded before the focus moves, and slotFocus keeps the resulting
        // index.
        if (n - 1 == g.activeProfile && running) {
            loadFocusSprites();
            focusByName(name);
            slotFocus = focus;
        }
        return true;
    }
    if (takeEvent("SAVEGAME")) {
        if (g.saveNeeded) g.saveGame();
        return true;
    }
    if (takeEvent("STARTFREERACE")) {
        fadeMusic(50);
        g.switchTo("Race", 0);
        return false;
    }
    if (takeEvent("STARTDEMO")) {
        fadeMusic(50);
        g.level = 1;
        g.activeProfile = 0;
        // The free, the career and the working number are all set, here and for the track, so the
        // pilot's earlier choices have no say in the demo.
        g.freeShip = g.careerShip = g.currentShip = 1;
        g.careerTrack = g.freeTrack = g.currentTrack = 1;
        g.page = PAGE_DEMO;
        g.switchTo("Race", 0);
        return false;
    }
    if (takeEvent("EXITGAME")) {
        g.quit();
        return true;
    }
    if (takeEvent("ENDSETTINGS")) {
        // Either value may name the page to return to. After a visit to the key page, previousPage
        // no longer tells who opened the options, but optionsReturnPage does. The main page wins
        // over the races and the races over the ships; if neither value is one of these, nothing
        // is loaded.
        const int32_t a = g.previousPage, b = g.optionsReturnPage;
        const bool career = g.gameKind == GAME_CAREER;
        if (a == PAGE_MAIN || b == PAGE_MAIN) loadFileNarrow("menu\\main.cut");
        else if (a == PAGE_RACES || b == PAGE_RACES) loadFileNarrow(career ? "menu\\careertrack.cut" : "menu\\freetrack.cut");
        else if (a == PAGE_SHIPS || b == PAGE_SHIPS) loadFileNarrow(career ? "menu\\careership.cut" : "menu\\freeship.cut");
        return true;
    }
    if (takeEvent("MENUIN")) {
        playMenuSound(SOUND_PAGE_IN);
        return true;
    }
    if (takeEvent("MENUIN2")) {
        g.playSound(SOUND_PAGE_IN, 100, -1, 0);
        return true;
    }
    if (takeEvent("MENUOUT")) {
        playMenuSound(SOUND_PAGE_OUT);
        return true;
    }
    for (int32_t n = 1; n <= MENU_CHAMPIONSHIP_PICKS; ++n) {
        numbered(name, sizeof name, "CHAMPRACE", n, "");
        if (!takeEvent(name)) continue;
        const int32_t pick = championshipPicks[n - 1];
        // The picks count races from 0 and currentTrack from 1, so a pick of 4 starts race 5. A
        // pick outside the data uses up the event and stays in the menu.
        if (pick < 0 || pick >= RACE_COUNT) return true;
        g.currentTrack = pick + 1;
        g.switchTo("Race", 0);
        return false;
    }
    if (takeEvent("MESSAGEBOX")) return true;
    // The place in this table becomes gameKind, so the order is fixed: RACETIMETRIAL sets 1. The
    // title scripts in dispatchEvent are indexed by the same value.
    static const char* const kinds[] = {"RACEFREERACE", "RACETIMETRIAL", "RACECAREER"};
    for (int32_t k = 0; k < 3; ++k)
        if (takeEvent(kinds[k])) {
            g.gameKind = k;
            return true;
        }
    return true;
}

// The page's script has set itself up: focus and texts by page.
void MenuScreen::onStarted() {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    // The page load forgot the old page's line; one made by a tap while
    // this page flew in goes now, or it would stay behind the page's own.
    if (descriptionSprite && view) view->removeSprite(descriptionSprite);
    descriptionSprite = nullptr;
    heldKey = -1;
    pageStarted = 1;
    // Comes before the switch, since nearly every page below moves the focus.
    if (!highlight) loadFocusSprites();
    // A stored row is a number of steps: 3 calls focusNext three times, and 0 leaves the focus
    // where it is.
    auto focusTimes = [this](int32_t n) {
        for (int32_t i = 0; i < n; ++i) focusNext();
    };
    switch (g.page) {
        case PAGE_LOGIN: placeSideButtons(); break;
        case PAGE_MAIN: {
            // Back on the item last used, whatever order the page's
            // buttons come in.
            char name[16];
            numbered(name, sizeof name, "BUTTON", g.mainMenuItem, "");
            // Item 7 has no numbered button, its object is BUTTONSETTINGS. The others are found by
            // number, and reached by steps if the page has no object of that name.
            if (g.mainMenuItem == 7) focusByName("BUTTONSETTINGS");
            else if (findObject(name)) focusByName(name);
            else focusTimes(g.mainMenuItem);
            describeItem(g.mainMenuItem);
            break;
        }
        case PAGE_RACES:
            showHeader(g.gameKind);
            focusTimes(career ? profile.careerRaceRow : profile.freeRaceRow);
            showGhostButton();
            break;
        case PAGE_SHIPS:
            focusTimes(career ? profile.careerShipRow : profile.freeShipRow);
            // The race page renews its header each time; here one that is already up, such as the
            // one FREESHIP made, is kept.
            if (!headerBackground) showHeader(g.gameKind);
            describeItem(g.currentShip);
            break;
        case PAGE_BEST_TIMES: focusNext(); break;
        case PAGE_OPTIONS: focusTimes(13); break;
        case PAGE_KEYS: setUpKeyPage(); break;
        case PAGE_HELP:
            // helpFocus holds the number of a topic button plus 10, so 13 puts the focus on
            // BUTTON3. Values outside 11 to 16 leave the focus alone.
            if (helpFocus >= 11 && helpFocus <= 16) {
                char name[16];
                numbered(name, sizeof name, "BUTTON", helpFocus - 10, "");
                focusByName(name);
            }
            break;
        default: break;
    }
}

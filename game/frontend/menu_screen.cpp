#include "game/frontend/menu_screen.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/sound_manager.h"
#include "engine/foundation/strings.h"
#include "engine/frame/background_object.h"
#include "engine/frame/keys.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "platform/os.h"

namespace {

const char16_t* const FOCUS_SPRITES[CUT_HIGHLIGHTS] = {
    u"menu\\focus_button.spr", u"menu\\focus_long.spr", u"menu\\focus_check.spr",
    u"menu\\focus_slider.spr", u"menu\\focus_slider2.spr",
};

bool raceInRange(int32_t race) { return race >= 1 && race <= RACE_COUNT; }
bool shipInRange(int32_t ship) { return ship >= 1 && ship <= SHIP_COUNT; }

int32_t entryFee(int32_t race) { return raceInRange(race) ? gameManager.careerCosts[race - 1].entryFee : 0; }
int32_t shipRent(int32_t ship) { return shipInRange(ship) ? gameManager.shipCosts[ship - 1].rent : 0; }

// The n-th of a family of numbered names ("BUTTON" 3 "NAME" gives
// "BUTTON3NAME").
void numbered(char* out, size_t size, const char* head, int32_t n, const char* tail) {
    std::snprintf(out, size, "%s%d%s", head, static_cast<int>(n), tail);
}

bool isOneOf(const CutObject* o, const char* head, int32_t count, int32_t* n) {
    if (!o) return false;
    const size_t len = std::strlen(head);
    if (std::strncmp(o->name, head, len) != 0) return false;
    const char* tail = o->name + len;
    if (tail[0] < '1' || tail[0] > '0' + count || tail[1] != 0) return false;
    *n = tail[0] - '0';
    return true;
}

}  // namespace

void formatMoney(char* out, int32_t amount) {
    char digits[16];
    const int64_t wide = amount;
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(wide < 0 ? -wide : wide));
    const int32_t n = static_cast<int32_t>(std::strlen(digits));
    int32_t o = 0;
    out[o++] = '$';
    out[o++] = '_';
    if (wide < 0) out[o++] = '-';
    for (int32_t i = 0; i < n; ++i) {
        out[o++] = digits[i];
        const int32_t behind = n - 1 - i;
        if (behind > 0 && behind % 3 == 0) out[o++] = '.';
    }
    out[o] = 0;
}

MenuScreen::MenuScreen(Display* display_, const char* name_) : CutScreen(display_, name_) {}

MenuScreen::~MenuScreen() {
    // A menu deleted while entered (the loading screen, or endAll without a
    // leave) still gives back what enter built.
    if (built) leave();
}

// --- Entering and leaving

void MenuScreen::enter(int32_t /*argument*/) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    if (profile.money > MENU_MONEY_CAP) profile.money = MENU_MONEY_CAP;
    if (g.saveNeeded) g.saveGame();
    for (int32_t i = 0; i < 4; ++i) savedDirectionKeys[i] = profile.keys[i];
    if (g.restartRace) {
        g.switchTo("Race", 0);
        return;
    }
    g.resetShipTextureFlags();
    updatePeriod = MENU_PERIOD;
    renderPeriod = MENU_PERIOD;

    view = new SpriteView();
    layer = addLayer(0, 0, 240, 320, 1);
    layer->addObject(view, 101);
    background = new BackgroundObject();
    background->setColour(0);
    layer->addObject(background, 50);
    headerView = new SpriteView();
    layer->addObject(headerView, 51);
    soundManager = g.soundManager;
    built = 1;

    // The fonts first: the page's MAIN section writes texts on its first
    // tick, and its first SET lines may already use them.
    font = new Font();
    font->load(u"arialbki11pt");
    font2 = new Font();
    font2->load(u"arialbki9pt_a");
    fieldFont = font2;
    smallFont = new Font();
    smallFont->load(u"arialbki9pt_a");

    if (g.page == PAGE_LOGIN) {
        keyboardOpen = 0;
        deleteState = 0;
        keyHighlight = nullptr;
        cursorSprite = nullptr;
    }
    loadPageFile();
    descriptionSprite = nullptr;
    loadRaceTable();

    pageStarted = 0;
    selectedRow = 0;
    heldKey = -1;
    repeatCounter = 0;
    repeatDelay = MENU_REPEAT_FIRST;
    lockedColour = MENU_LOCKED_COLOUR;
    careerFreePicks = g.careerFreePicks;
    for (int32_t& pick : championshipPicks) pick = -1;
    for (int32_t i = 0; i < SHIP_COUNT; ++i) numbered(g.shipFiles[i], NAME_SIZE, "ship", i + 1, ".txt");
    insetTilt = 0;
    insetTiltSpeed = 0;
    insetTurnSpeed = 8;
    redefineHighlight = nullptr;
    const int32_t ship = g.gameKind == GAME_CAREER ? g.careerShip : g.freeShip;
    g.currentShip = ship;
    shownShipNumber = shipInRange(ship) ? ship : 1;
}

// The page number picks the file. Pages without a file of their own are
// reached only by a script's FILE command, so entering on one plays nothing.
void MenuScreen::loadPageFile() {
    GameManager& g = gameManager;
    const bool career = g.gameKind == GAME_CAREER;
    const char* file = nullptr;
    switch (g.page) {
        case PAGE_DEMO: file = "menu\\demooptions.cut"; break;
        case PAGE_CUP_WON:
            if (soundManager) {
                soundManager->playMusic(u"music\\terrafying.xm", 180);
                soundManager->setMusicVolume(g.musicVolume);
            }
            file = "menu\\win.cut";
            break;
        case PAGE_LOGIN:
            g.saveGame();
            file = "menu\\login.cut";
            break;
        case PAGE_MAIN: file = "menu\\main.cut"; break;
        case PAGE_RACES: file = career ? "menu\\careertrack.cut" : "menu\\freetrack.cut"; break;
        case PAGE_SHIPS: file = career ? "menu\\careership.cut" : "menu\\freeship.cut"; break;
        case PAGE_FREE_RACE: file = "menu\\freerace.cut"; break;
        case PAGE_CHAMPIONSHIP: file = "menu\\championship.cut"; break;
        case PAGE_CHANGE_PILOT: file = "menu\\changepilot.cut"; break;
        case PAGE_OPTIONS: file = "menu\\options.cut"; break;
        case PAGE_CREDITS: file = "menu\\credits.cut"; break;
        case PAGE_HELP: file = "menu\\help.cut"; break;
        case PAGE_BEST_TIMES: file = "menu\\results.cut"; break;
        default: break;
    }
    if (file) loadFileNarrow(file);
}

void MenuScreen::leave() {
    GameManager& g = gameManager;
    if (g.restartRace && !built) {
        g.restartRace = 0;
        return;
    }
    if (!built) return;
    built = 0;
    // The script's objects take their sprites out of the view, so they go
    // before the view does.
    if (headerView) headerView->clear();
    headerBackground = headerTitle = headerNameLine = headerDateLine = nullptr;
    clearScript();
    document.sections.clear();
    document.symbols.clear();
    descriptionSprite = nullptr;
    redefineHighlight = nullptr;
    cursorSprite = nullptr;
    keyHighlight = nullptr;
    forgetBestTimes();
    fieldFont = nullptr;
    delete smallFont;
    smallFont = nullptr;
    delete font2;
    font2 = nullptr;
    delete font;
    font = nullptr;
    removeLayer(layer);  // with the background and both views
    layer = nullptr;
    view = nullptr;
    headerView = nullptr;
    background = nullptr;
    soundManager = nullptr;
}

// --- The race table

void MenuScreen::loadRaceTable() {
    GameManager& g = gameManager;
    for (int32_t n = 1; n <= RACE_COUNT; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "race%02d.txt", static_cast<int>(n));
        RaceTextFile file(name);  // read from the race folder
        RaceInfo info = g.raceInfo[n - 1];
        int32_t seasons[SEASON_COUNT];
        bool whole = file.text(info.name, sizeof info.name) && file.integer(info.fileValues[0]) &&
                     file.integer(info.fileValues[1]);
        for (int32_t s = 0; whole && s < SEASON_COUNT; ++s) whole = file.integer(seasons[s]);
        if (!whole) return;  // this race and the later ones keep their values
        const int32_t season = g.season >= 0 && g.season < SEASON_COUNT ? g.season : 0;
        const bool evenYear = g.year % 2 == 0;
        if ((evenYear && (n == 17 || n == 18)) || (!evenYear && (n == 19 || n == 20))) seasons[season] = 0;
        std::memcpy(g.raceSeasonValues[n - 1], seasons, sizeof seasons);
        info.heldThisSeason = seasons[season];
        info.level = n / 4;
        g.raceInfo[n - 1] = info;
    }
}

// --- Named-object fillers

void MenuScreen::loadFocusSprites() {
    for (int32_t i = 0; i < CUT_HIGHLIGHTS; ++i) {
        if (highlightSprites[i]) continue;
        highlightSprites[i] = new Sprite();
        highlightSprites[i]->setDefinition(FOCUS_SPRITES[i]);
    }
    clearFocus();
}

void MenuScreen::showCareerData() {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    showCareerName();
    if (CutObject* name = findObject("CAREERNAME"))
        if (name->textSprite) name->textSprite->addFlags(GRAB_CENTER);
    setDateField("CAREERDATE", profile.year, profile.season, font);
    char money[24], text[48];
    formatMoney(money, entryFee(g.careerTrack));
    std::snprintf(text, sizeof text, "Entry: %s", money);
    setObjectText("CAREERENTRY", text, -1, font2);
    formatMoney(money, raceInRange(g.careerTrack) ? g.careerCosts[g.careerTrack - 1].prize : 0);
    std::snprintf(text, sizeof text, "Prize: %s", g.careerTrack == RACE_COUNT ? "Zarn Cup" : money);
    setObjectText("CAREERPRIZE", text, -1, font2);
    formatMoney(money, shipRent(g.careerShip));
    std::snprintf(text, sizeof text, "Rent: %s", money);
    setObjectText("CAREERRENT", text, -1, font2);
}

void MenuScreen::setMoneyField(const char* objectName, int32_t amount) {
    char text[24];
    formatMoney(text, amount);
    setObjectText(objectName, text, -1, fieldFont);
}

void MenuScreen::setCountField(const char* objectName, int32_t year, int32_t season, Font* givenFont) {
    char text[32];
    std::snprintf(text, sizeof text, "%d_/_%d", static_cast<int>(year), static_cast<int>(season + 1));
    setObjectText(objectName, text, -1, givenFont);
}

// --- Sound

void MenuScreen::playMenuMusic() {
    GameManager& g = gameManager;
    g.playMusic(MUSIC_MENU, 255);
    if (g.soundManager) g.soundManager->setMusicVolume(g.musicVolume);
}

void MenuScreen::playMenuSound(int32_t index) { gameManager.playSound(index, 255, -1, 0); }

void MenuScreen::fadeMusic(uint32_t stepMs) {
    SoundManager* sound = gameManager.soundManager;
    if (!sound) return;
    const int32_t v = sound->musicVolume();
    for (int32_t i = 0; i <= 32; ++i) {
        sound->setMusicVolume(v * (32 - i) / 32);
        plat::sleepMs(stepMs);
    }
}

// --- One tick

void MenuScreen::update() {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    for (int32_t r = 0; r < 4; ++r) profile.raceOpen[r] = 1;
    profile.shipOwned[1] = 1;

    ++repeatCounter;
    if (heldKey != -1) {
        if (repeatCounter > repeatDelay) {
            onKey(INPUT_KEY_DOWN, heldKey, 0);
            repeatDelay = MENU_REPEAT_NEXT;
        }
    } else {
        repeatDelay = MENU_REPEAT_FIRST;
    }
    if (!running) pageStarted = 0;
    CutScreen::update();
    if (redefineHighlight) {
        const uint32_t a = redefineHighlight->alpha;
        redefineHighlight->setAlpha(a == 0 ? 32 : a - 1);
    }
    dispatchEvent();
}

void MenuScreen::showShipRow(int32_t k) {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    const bool usable = g.gameKind == GAME_CAREER ? g.money >= shipRent(k) + entryFee(g.currentTrack)
                                                  : profile.shipOwned[k] != 0;
    char name[16];
    numbered(name, sizeof name, "BUTTON", k, "");
    setObjectText(name, g.shipData[k - 1].name, usable ? MENU_WHITE : lockedColour, nullptr);
    numbered(name, sizeof name, "LOGO", k, "");
    if (CutObject* logo = findObject(name))
        if (logo->sprite) logo->sprite->setFrame(k - 1);
}

void MenuScreen::showTrackRow(int32_t k) {
    GameManager& g = gameManager;
    char name[16];
    numbered(name, sizeof name, "BUTTON", k, "");
    if (g.gameKind == GAME_CAREER) {
        const int32_t race = careerRaceList[k - 1];
        if (!raceInRange(race)) return;
        setObjectText(name, g.raceInfo[race - 1].name, g.money < entryFee(race) ? lockedColour : MENU_WHITE,
                      nullptr);
    } else if (listOffset + k <= RACE_COUNT && listOffset + k >= 1) {
        const int32_t race = listOffset + k;
        setObjectText(name, g.raceInfo[race - 1].name,
                      g.activeCareer().raceOpen[race - 1] ? MENU_WHITE : lockedColour, nullptr);
    }
}

// Event names are compared in this fixed order; the first one that matches
// takes the event. Returns false when the handler ended the tick.
bool MenuScreen::dispatchEvent() {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    char name[24];

    if (const int32_t help = dispatchHelpEvents()) return help > 0;
    if (takeEvent("LOGIN")) {
        g.setPage(PAGE_LOGIN);
        playMenuMusic();
    } else if (takeEvent("MAIN")) {
        g.setPage(PAGE_MAIN);
        playMenuMusic();
        currentItem = g.gameKind;
    } else if (takeEvent("FREERACE")) {
        g.setPage(PAGE_FREE_RACE);
        playMenuMusic();
    } else if (takeEvent("FREETRACK")) {
        if (career) {
            for (int32_t i = 0; i < MENU_CAREER_ROWS; ++i) careerRaceList[i] = profile.season + 1 + 4 * i;
            const int32_t row = profile.careerRaceRow;
            if (row >= 1 && row <= MENU_CAREER_ROWS) profile.careerTrack = careerRaceList[row - 1];
            g.careerTrack = g.currentTrack = profile.careerTrack;
        } else {
            g.currentTrack = g.freeTrack;
        }
        g.setPage(PAGE_RACES);
        playMenuMusic();
        startScript(g.previousPage == PAGE_SHIPS ? "POPIN" : "FADEIN");
    } else if (takeEvent("MAINTITLE")) {
        static const char* const titles[] = {"MAINTITLEPRACTICE", "MAINTITLETIMETRIAL", "MAINTITLECAREER"};
        if (g.gameKind >= 0 && g.gameKind <= 2) startScript(titles[g.gameKind]);
    } else if (takeEvent("FREESHIP")) {
        g.currentShip = career ? g.careerShip : g.freeShip;
        g.setPage(PAGE_SHIPS);
        playMenuMusic();
        if (g.previousPage == PAGE_OPTIONS) describeItem(7);
        insetTilt = insetTurn = insetTiltSpeed = insetTurnSpeed = 0;
        startScript(g.previousPage == PAGE_RACES ? "POPIN" : "FADEIN");
    } else if (takeEvent("CHAMPIONSHIP")) {
        g.setPage(PAGE_CHAMPIONSHIP);
        g.saveGame();
        g.saveNeeded = 0;
        playMenuMusic();
    } else if (takeEvent("BUY")) {
        g.setPage(PAGE_BUY);
    } else if (takeEvent("CHANGEPILOT")) {
        g.setPage(PAGE_CHANGE_PILOT);
    } else if (takeEvent("OPTIONS")) {
        if (g.page == PAGE_MAIN || g.page == PAGE_RACES || g.page == PAGE_SHIPS) g.optionsReturnPage = g.page;
        g.setPage(PAGE_OPTIONS);
    } else if (takeEvent("REDEFINE")) {
        g.setPage(PAGE_KEYS);
        describeItem(0);
    } else if (takeEvent("RESULTS")) {
        g.setPage(PAGE_BEST_TIMES);
        textPage = 1;
    } else if (takeEvent("HELP")) {
        g.setPage(PAGE_HELP);
        currentItem = 0;
        textPage = 0;
    } else if (takeEvent("CREDITS")) {
        g.setPage(PAGE_CREDITS);
    } else if (takeEvent("CHANGEPILOTDATA")) {
        for (int32_t n = 1; n <= PROFILE_COUNT; ++n) {
            numbered(name, sizeof name, "PILOT", n, "");
            setObjectText(name, g.profiles[n - 1].name, MENU_WHITE, nullptr);
            numbered(name, sizeof name, "MONEY", n, "");
            setMoneyField(name, g.profiles[n - 1].money);
        }
        setObjectText("ACTUAL", g.pilotName, MENU_WHITE, nullptr);
    } else if (takeEvent("NOTSTARTED")) {
        describeItem(-2);
        pageStarted = 0;
    } else if (takeEvent("SHIPSLIDERS")) {
        setObjectText("SLIDERSPEED", "Speed", -1, smallFont);
        setObjectText("SLIDERACC", "Acc", -1, smallFont);
        setObjectText("SLIDERCONT", "Control", -1, smallFont);
    } else if (takeEvent("CAREERDATA")) {
        showCareerData();
    } else if (takeEvent("END3D")) {
    } else if (takeEvent("ENDWIN")) {
        if (SoundManager* sound = g.soundManager) {
            const int32_t v = sound->musicVolume();
            fadeMusic(10);
            sound->setMusicVolume(v);
            sound->stopMusic();
        }
        profile.difficulty *= 1.05f;
        g.saveGame();
    } else if (takeEvent("INIT3DTRACK")) {
        g.currentTrack = career ? profile.careerTrack : profile.freeTrack;
    } else if (takeEvent("ARROWS")) {
        if (CutObject* up = findObject("BUTTONUP")) up->alpha.init(listOffset < 1 ? 0 : 16);
        if (CutObject* down = findObject("BUTTONDOWN")) down->alpha.init(listOffset > 17 ? 0 : 16);
    } else if (takeEvent("INIT3DWIN")) {
        char winner[NAME_SIZE + 4];
        std::snprintf(winner, sizeof winner, "%s !", g.pilotName);
        setObjectText("WINTEXT2", winner, MENU_WHITE, nullptr);
        if (CutObject* o = findObject("WINTEXT2"))
            if (o->textSprite) o->textSprite->addFlags(GRAB_CENTER);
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
    } else if (takeEvent("ENDBACKGROUND")) {
        showHeader(-1);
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

bool MenuScreen::dispatchLaterEvents() {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    char name[24];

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
        setMoneyField("GAMEMONEY", g.money);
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
        setWidgetValue("SLIDERSNDQUALITY", g.soundQuality == 3 ? 2 : g.soundQuality);
    } else if (takeEvent("INITCHECK")) {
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
        if (keyboardOpen) {
            ++menuTicks;
            if (cursorSprite) cursorSprite->setFrame(menuTicks % 16 > 7 ? 1 : 0);
        }
        return dispatchPageEvents();
    }
    return true;
}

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
        numbered(name, sizeof name, "BUTTON", n, "");
        setObjectText(name, slot.name, MENU_WHITE, nullptr);
        char field[24];
        numbered(field, sizeof field, "PLAYER", n, "MONEY");
        setMoneyField(field, slot.money);
        numbered(field, sizeof field, "PLAYER", n, "DATE");
        setCountField(field, slot.year, slot.season, fieldFont);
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
        if (pick < 0 || pick >= RACE_COUNT) return true;
        g.currentTrack = pick + 1;
        g.switchTo("Race", 0);
        return false;
    }
    if (takeEvent("MESSAGEBOX")) return true;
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
    descriptionSprite = nullptr;
    heldKey = -1;
    pageStarted = 1;
    if (!highlight) loadFocusSprites();
    auto focusTimes = [this](int32_t n) {
        for (int32_t i = 0; i < n; ++i) focusNext();
    };
    switch (g.page) {
        case PAGE_LOGIN: placeSideButtons(); break;
        case PAGE_MAIN:
            focusTimes(g.mainMenuItem);
            describeItem(g.mainMenuItem);
            break;
        case PAGE_RACES:
            showHeader(g.gameKind);
            focusTimes(career ? profile.careerRaceRow : profile.freeRaceRow);
            break;
        case PAGE_SHIPS:
            focusTimes(career ? profile.careerShipRow : profile.freeShipRow);
            if (!headerBackground) showHeader(g.gameKind);
            describeItem(g.currentShip);
            break;
        case PAGE_BEST_TIMES: focusNext(); break;
        case PAGE_OPTIONS: focusTimes(13); break;
        case PAGE_HELP:
            if (helpFocus >= 11 && helpFocus <= 16) {
                char name[16];
                numbered(name, sizeof name, "BUTTON", helpFocus - 10, "");
                focusByName(name);
            }
            break;
        default: break;
    }
}

// --- Input


void MenuScreen::pressAt(const CutObject& o) {
    if (!o.sprite) return;
    int32_t x = o.sprite->x + 41;
    if (x > 239) x = 239;
    onPointer(INPUT_POINTER_DOWN, x, o.sprite->y + 1);
}

int32_t MenuScreen::onPointer(int32_t kind, int32_t x, int32_t y) {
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

void MenuScreen::fillTrackList() {
    char name[16];
    for (int32_t k = 1; k <= MENU_CAREER_ROWS; ++k) {
        numbered(name, sizeof name, "BUTTON", k, "");
        CutObject* row = findObject(name);
        if (!row) continue;
        if (listOffset + k <= RACE_COUNT) {
            showTrackRow(k);
            row->kind = CUT_KIND_BUTTON;
        } else {
            setObjectText(name, "", MENU_WHITE, nullptr);
            row->kind = CUT_KIND_SPRITE;
        }
    }
}

// The race list pages by six; the arrows fade out at either end.
void MenuScreen::pageRaceList(int32_t offset, int32_t firstRace) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    listOffset = profile.trackListOffset = g.trackListOffset = offset;
    g.currentTrack = g.freeTrack = firstRace;
    fillTrackList();
    selectedRow = profile.freeRaceRow;
    if (CutObject* up = findObject("BUTTONUP")) up->alpha.init(listOffset < 1 ? 0 : 16);
    if (CutObject* down = findObject("BUTTONDOWN")) down->alpha.init(listOffset > 17 ? 0 : 16);
}

bool MenuScreen::onRaceListPress(int32_t x, int32_t y, bool confirming) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    if (hitTest("BUTTONUP", x, y) && listOffset > 0) pageRaceList(listOffset - RACE_LIST_PAGE, listOffset);
    if (hitTest("BUTTONDOWN", x, y) && listOffset < RACE_COUNT - RACE_LIST_PAGE)
        pageRaceList(listOffset + RACE_LIST_PAGE, listOffset + RACE_LIST_PAGE + 1);
    char name[16];
    for (int32_t k = 1; k <= MENU_CAREER_ROWS; ++k) {
        numbered(name, sizeof name, "BUTTON", k, "");
        if (!hitTest(name, x, y) || listOffset + k > RACE_COUNT) continue;
        if (career) {
            g.currentTrack = g.careerTrack = profile.careerTrack = careerRaceList[k - 1];
            // The fee and prize lines follow the pick.
            showCareerData();
        } else {
            g.currentTrack = g.freeTrack = profile.freeTrack = listOffset + k;
        }
        if (!confirming) selectedRow = k;
        focusByName(name);
    }
    if (hitTest("BUTTONSETTINGS", x, y)) selectedRow = -1;
    if (!confirming || focus < 0) return false;
    int32_t k = 0;
    if (!confirmedRow(MENU_CAREER_ROWS, &k)) return false;
    if (k > 0 && listOffset + k <= RACE_COUNT) {
        const bool open = careerFreePicks != 0 || (career ? profile.money >= entryFee(g.currentTrack)
                                                          : profile.raceOpen[listOffset + k - 1] != 0);
        if (open) startRow(k, raceInRange(g.currentTrack) ? g.raceSoundFiles[g.currentTrack - 1] : nullptr);
    }
    return true;
}

// What a confirming press confirms: false for the back button (the press
// goes on); else true, with *row the list row 1..rows, or 0 when it was
// the settings button (whose section starts here) or anything else.
bool MenuScreen::confirmedRow(int32_t rows, int32_t* row) {
    const CutObject* focused = objectAtIndex(focus);
    *row = 0;
    if (std::strcmp(focused->name, "BUTTONBACK") == 0) return false;
    if (!isOneOf(focused, "BUTTON", rows, row) && std::strcmp(focused->name, "BUTTONSETTINGS") == 0)
        startScript("ONBUTTONSETTINGS");
    return true;
}

// The row's sound (a file of the sound lists) and its section.
void MenuScreen::startRow(int32_t k, const char* soundFile) {
    GameManager& g = gameManager;
    if (g.soundManager && soundFile) {
        char16_t wide[PATH_SIZE + 1];
        narrowToWide(wide, soundFile);
        g.soundManager->playEffect(wide, 256, -1, 0);
    }
    char name[24];
    numbered(name, sizeof name, "ONBUTTON", k, "");
    startScript(name);
}

bool MenuScreen::onShipListPress(int32_t x, int32_t y, bool confirming) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    char name[16];
    for (int32_t k = 1; k <= SHIP_COUNT; ++k) {
        numbered(name, sizeof name, "BUTTON", k, "");
        if (!hitTest(name, x, y)) continue;
        if (!confirming) selectedRow = k;
        (career ? g.careerShip : g.freeShip) = k;
        g.currentShip = k;
        focusByName(name);
    }
    if (hitTest("BUTTONSETTINGS", x, y)) selectedRow = -1;
    if (!confirming || focus < 0) return false;
    int32_t k = 0;
    if (!confirmedRow(SHIP_COUNT, &k)) return false;
    if (k > 0) {
        const bool usable = careerFreePicks != 0 ||
                            (career ? profile.money >= shipRent(g.currentShip) + entryFee(g.currentTrack)
                                    : profile.shipOwned[shipInRange(g.currentShip) ? g.currentShip : 0] != 0);
        if (usable) startRow(k, shipInRange(g.currentShip) ? g.engineSoundFiles[g.currentShip - 1] : nullptr);
    }
    return true;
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

/*
 * Carries the menu from entry to exit. Entering brings the game manager's working values in line
 * with the pilot's profile, then builds the layer, views, fonts, page script and inset models.
 * Each tick runs the script first, then answers the event it left pending, and moves the 3D inset
 * only if the handler lets the tick go on. Leaving takes everything apart in an order that keeps
 * the views alive until the script's objects are gone. The built flag ties these together: it
 * tells leave, and through it the destructor, whether there is anything to undo.
 */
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
#include "game/frontend/menu_helpers.h"
#include "platform/os.h"

using namespace menu;

namespace {

// Entry i becomes highlightSprites[i], so the order here has to match the highlight numbers the
// cut screen uses.
const char16_t* const FOCUS_SPRITES[CUT_HIGHLIGHTS] = {
    u"menu\\focus_button.spr", u"menu\\focus_long.spr", u"menu\\focus_check.spr",
    u"menu\\focus_slider.spr", u"menu\\focus_slider2.spr",
};

}  // namespace

MenuScreen::MenuScreen(Display* display_, const char* name_) : CutScreen(display_, name_) {}

MenuScreen::~MenuScreen() {
    // A menu deleted while entered (the loading screen, or endAll without a
    // leave) still gives back what enter built.
    if (built) leave();
    // The cached tube set outlives leave, so that a later entry can build previews without reading
    // the file again. That makes the destructor responsible for freeing it.
    dropPreviewTubeset();
}

// --- Entering and leaving

void MenuScreen::enter(int32_t /*argument*/) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    // The cap is written into the profile itself, before the copy and the save below, so money
    // above it is gone for good and not just hidden.
    if (profile.money > MENU_MONEY_CAP) profile.money = MENU_MONEY_CAP;
    // A race charged and paid the pilot and moved the season on: the
    // working copy follows, so the pages show what the save will hold.
    g.money = profile.money;
    g.year = profile.year;
    g.season = profile.season;
    if (g.saveNeeded) g.saveGame();
    for (int32_t i = 0; i < 4; ++i) savedDirectionKeys[i] = profile.keys[i];
    // Nothing has been built yet and restartRace stays set. The leave that follows sees the flag
    // with built still 0 and clears it; otherwise the next enter would go straight back to the
    // race.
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
    // Set as soon as the layer and views exist, so a leave from here on does the full clean-up.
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
    // Needs g.year and g.season from above, because they decide which races count as held. The
    // career race list further down relies on the result.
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
    penLastX = penLastY = 0;
    insetDragging = 0;
    insetFlagIndex = 0;
    redefineHighlight = nullptr;
    // The race list shown after a race offers the new season's races.
    if (g.gameKind == GAME_CAREER) fillCareerRaceList();
    createInsetModels();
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
            // The pointer was taken from the game manager earlier in enter; without a sound
            // manager the page still loads, only silently.
            if (soundManager) {
                soundManager->playMusic(u"music\\terrafying.xm", 180);
                soundManager->setMusicVolume(g.musicVolume);
            }
            file = "menu\\win.cut";
            break;
        case PAGE_LOGIN:
            // Saves on every entry to this page, whatever saveNeeded says.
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
    // Cleared before the work starts, so a second leave, or the destructor after a normal leave,
    // returns at the check above.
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
    // Only an alias of font2, so it is dropped here and not deleted; deleting both would free the
    // same font twice.
    fieldFont = nullptr;
    delete smallFont;
    smallFont = nullptr;
    delete font2;
    font2 = nullptr;
    delete font;
    font = nullptr;
    freeInsetModels();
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
        // Works on a copy, so a file that ends early leaves the table's entry untouched, and
        // fields not read here keep their values.
        RaceInfo info = g.raceInfo[n - 1];
        int32_t seasons[SEASON_COUNT];
        bool whole = file.text(info.name, sizeof info.name) && file.integer(info.fileValues[0]) &&
                     file.integer(info.fileValues[1]);
        for (int32_t s = 0; whole && s < SEASON_COUNT; ++s) whole = file.integer(seasons[s]);
        if (!whole) return;  // this race and the later ones keep their values
        const int32_t season = g.season >= 0 && g.season < SEASON_COUNT ? g.season : 0;
        const bool evenYear = g.year % 2 == 0;
        // Two pairs of races alternate by year, and the zero marks one as not held in the current
        // season. In 2031, an odd year, races 19 and 20 are zeroed while 17 and 18 keep the file's
        // value. The other seasons' values stay as read.
        if ((evenYear && (n == 17 || n == 18)) || (!evenYear && (n == 19 || n == 20))) seasons[season] = 0;
        std::memcpy(g.raceSeasonValues[n - 1], seasons, sizeof seasons);
        info.heldThisSeason = seasons[season];
        // Integer division: races 1 to 3 get level 0, races 4 to 7 level 1, and race 24 level 6.
        info.level = n / 4;
        g.raceInfo[n - 1] = info;
    }
}

// --- Focus highlights

void MenuScreen::loadFocusSprites() {
    for (int32_t i = 0; i < CUT_HIGHLIGHTS; ++i) {
        if (highlightSprites[i]) continue;
        highlightSprites[i] = new Sprite();
        highlightSprites[i]->setDefinition(FOCUS_SPRITES[i]);
    }
    clearFocus();
}

// --- Sound

void MenuScreen::playMenuMusic() {
    GameManager& g = gameManager;
    g.playMusic(MUSIC_MENU, 255);
    if (g.soundManager) g.soundManager->setMusicVolume(g.musicVolume);
}

void MenuScreen::playMenuSound(int32_t index) { gameManager.playSound(index, 255, -1, 0); }

// Blocks the caller while it sleeps: 33 steps at 10 ms take about a third of a second. From volume
// 180, step 16 sets 90 and step 32 sets 0. The volume stays at 0 until something sets it again, as
// playMenuMusic does.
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

void MenuScreen::fileLoaded() {
    forgetBestTimes();
    descriptionSprite = nullptr;
    cursorSprite = nullptr;
    keyHighlight = nullptr;
    redefineHighlight = nullptr;
}

void MenuScreen::update() {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    // Entries 0 to 3 are races 1 to 4, since raceOpen is indexed by race number less one.
    // shipOwned below is indexed by the ship number itself, so its entry 1 is ship 1. Setting both
    // on every tick keeps them available whichever profile is active.
    for (int32_t r = 0; r < 4; ++r) profile.raceOpen[r] = 1;
    profile.shipOwned[1] = 1;

    ++repeatCounter;
    if (heldKey != -1) {
        // The count must pass the limit, so with a limit of 20 the repeat is sent at 21. The
        // shorter limit then holds until no key is held.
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
        // Steps down by one each tick and jumps from 0 back to 32, so the highlight pulses in a
        // cycle of 33 ticks.
        redefineHighlight->setAlpha(a == 0 ? 32 : a - 1);
    }
    // Taken after the script has run and before the event is answered, so it keeps the name as
    // sent even if the handler changes pendingEvent.
    copyCutName(answeredEvent, pendingEvent);
    // A false result means the handler ended the tick, so the inset is left alone; the handler may
    // have moved on from the page that owned it.
    if (dispatchEvent()) animate3DView();
}

// The game's start-up and exit. Both block the message loop while they
// run and show their frames themselves, with pauses between the steps.
#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/foundation/sound_manager.h"
#include "engine/frame/background_object.h"
#include "engine/frame/display.h"
#include "engine/frame/engine_start.h"
#include "engine/frame/fade_object.h"
#include "engine/frame/globals.h"
#include "engine/frame/layer.h"
#include "engine/frame/present_frame.h"
#include "engine/frame/screen.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/render3d/fixed_math.h"
#include "engine/render3d/model_slot.h"
#include "engine/render3d/texture.h"
#include "game/core/game_manager.h"
#include "game/frontend/game_start.h"
#include "game/frontend/market_screen.h"
#include "game/frontend/menu_screen.h"
#include "game/race/race_screen.h"
#include "platform/os.h"

Display* gameDisplay = nullptr;

const char* const TIME_TRIAL_FOLDERS[5] = {
    "timetrial", "timetrial\\Login_1", "timetrial\\Login_2", "timetrial\\Login_3", "timetrial\\Login_4",
};

namespace {

// The pictures fade by their alpha, which a sprite uses only with
// ALPHA_LAYER; their definitions need not ask for it.
constexpr uint32_t PICTURE_FLAGS = ALPHA_LAYER;

// Steps a sprite's alpha from `from` toward `to` by `step`, both ends
// included, showing a frame after each.
void fadeSprite(Sprite* sprite, int32_t from, int32_t to, int32_t step) {
    // The loop ends only when a equals to, so step must have the right sign and divide the
    // distance exactly. From 0 to 32 by 4 shows nine frames, from 32 to 0 by -8 five.
    for (int32_t a = from;; a += step) {
        sprite->setAlpha(static_cast<uint32_t>(a));
        presentFrame();
        if (a == to) break;
    }
}

// The list names the parent folder timetrial first, so it is in place before the folders inside it
// are made.
void makeTimeTrialFolders() {
    for (const char* folder : TIME_TRIAL_FOLDERS) {
        const std::u16string wide = plat::utf8ToWide(folder);
        const std::string path = makeProgramPath(wide.c_str());
        if (!path.empty()) plat::createDirectory(path);  // an existing folder is fine
    }
}

void setDefaults(GameManager& g) {
    g.gameKind = GAME_PRACTICE;
    g.page = PAGE_LOGIN;
    g.previousPage = 0;
    g.optionsReturnPage = 1;
    g.level = 1;
    g.activeProfile = 0;
    g.freeShip = g.careerShip = g.currentShip = 1;
    g.freeTrack = g.careerTrack = g.currentTrack = 1;
    g.trackListOffset = 0;
    g.mainMenuItem = 1;
    g.penPadOption = 1;
    g.lowResTextures = 0;
    g.trailsOption = 1;
    g.smallView = 1;
    g.careerFreePicks = 0;
    g.invertKeysA = 0;
    g.invertKeysB = 0;
}

// Race number r straight from start-up: practice with ship 4 in slot 2,
// cockpit view and the small view.
void prepareQuickStart(GameManager& g, int32_t race) {
    // The choice is written both to the game-wide fields and to profile 1, which becomes the
    // active one, so the two agree whichever is read.
    g.currentTrack = g.freeTrack = g.careerTrack = race;
    g.activeProfile = 1;
    CareerProfile& p = g.profiles[1];
    p.freeTrack = p.careerTrack = race;
    g.freeShip = g.careerShip = g.currentShip = 4;
    p.freeShip = p.careerShip = 4;
    p.cockpitView = 1;
    g.smallView = 1;
    g.gameKind = GAME_PRACTICE;
    g.page = PAGE_SHIPS;
}

void emptyCache(ResourceCache* cache) {
    if (!cache) return;
    cache->clearNames();
    cache->clearObjects();
}

}  // namespace

// Works in three stages: the first picture fades in, the game's data is loaded while it stands,
// then the second picture leads over to the first real screen. The result is 1 on every path.
int gameStart() {
    GameManager& g = gameManager;
    gameDisplay = new Display();
    gameDisplay->open(1, 240, 320);
    initMathTables();
    // The caches get their file system before the first sprite is created by file name below.
    imageCache->fileSystem = fileSystem;
    spriteDefinitionCache->fileSystem = fileSystem;
    plat::seedRandom(plat::tickCount());
    imageCache->keepNamed = 1;
    spriteDefinitionCache->keepNamed = 1;

    // The loading screen is never registered: it is made current directly
    // so that presentFrame draws its layer.
    MenuScreen* loading = new MenuScreen(gameDisplay, "Load");
    currentScreen = loading;
    Layer* layer = loading->addLayer(0, 0, 240, 320, 0);
    auto* black = new BackgroundObject();
    black->setColour(0);
    layer->addObject(black, 0);
    auto* pictures = new SpriteView();
    layer->addObject(pictures, 1);
    Sprite* first = pictures->createSprite(u"load\\load1.spr", 0, 0, 5, 0, PICTURE_FLAGS, 0);
    fadeSprite(first, 0, 32, 4);
    plat::sleepMs(LOAD_FIRST_PAUSE);
    layer->removeObject(black);

    // This function shows no frame of its own from here until the next fade, so the first picture
    // stays up during the loading.
    createTextureCache();
    initModelSlots();
    makeTimeTrialFolders();

    // Defaults go in before the data and profile calls, so nothing those calls set is overwritten
    // by them.
    setDefaults(g);
    g.loadShipData();
    g.initProfiles();
    g.initSound();
    g.saveNeeded = 0;
    g.restartRace = 0;
    g.commentaryOn = 1;
    g.playMusic(MUSIC_MENU, 255);
    g.loadCareerTable();
    g.loadDriverNames();
    g.setDescriptions();

    // The names given here are the ones switchTo is called with, so the screens are registered
    // before the switch at the end.
    g.addScreen(new MenuScreen(gameDisplay, "Menu"));
    g.addScreen(new MarketScreen(gameDisplay, "Market"));
    g.addScreen(new RaceScreen(gameDisplay, "Race"));

    // The second picture sits at z 3, beneath the first at z 5, and starts at alpha 32. Fading the
    // first one out therefore uncovers it, with no fade-in of its own.
    Sprite* second = pictures->createSprite(u"load\\load2.spr", 0, 0, 3, 0, PICTURE_FLAGS, 0);
    second->setAlpha(32);
    fadeSprite(first, 32, 0, -8);
    plat::sleepMs(LOAD_SECOND_PAUSE);
    fadeSprite(second, 32, 0, -8);

    layer->removeObject(pictures);
    delete loading;
    // The pointer still names the deleted loading screen; it is nulled before switchTo runs.
    currentScreen = nullptr;

    if (g.autoStartRace == 0) {
        g.page = PAGE_LOGIN;
        g.switchTo("Menu", 0);
    } else {
        // This has to follow setDefaults and initProfiles, because it overwrites game-wide choices
        // and fields of profile 1.
        prepareQuickStart(g, g.autoStartRace);
        g.switchTo("Race", 0);
    }
    return 1;
}

// Shows the closing picture, fades out the music and then the image, and afterwards takes down
// what gameStart and the game built up.
int gameExit() {
    GameManager& g = gameManager;
    Screen* screen = currentScreen;
    // Without a current screen, or with one that has no layers, the closing sequence is skipped
    // and only the teardown runs.
    Layer* layer = screen && screen->layers.length > 0 ? screen->layers.at<Layer>(0) : nullptr;
    if (layer) {
        auto* pictureView = new SpriteView();
        // The high z values put the closing picture over what the layer already shows; the
        // market's topmost view, for example, is at 6000.
        layer->addObject(pictureView, 10000);
        layer->addObject(new SpriteView(), 11000);
        Sprite* picture = pictureView->createSprite(u"load\\load3.spr", 0, 0, 3, 0, PICTURE_FLAGS, 0);
        // With the sound level at 0 the pointer stays null, so the volume is left alone but the
        // pauses below are kept.
        SoundManager* sound = g.soundLevel != 0 ? g.soundManager : nullptr;
        const int32_t music = sound ? sound->musicVolume() : 0;
        for (int32_t a = 0; a <= 32; a += 4) {
            picture->setAlpha(static_cast<uint32_t>(a));
            layer->invalidateAll();
            presentFrame();
        }
        plat::sleepMs(EXIT_PICTURE_PAUSE);
        for (int32_t k = 0; k <= 32; ++k) {
            // Scales from the volume read at the start, not from the last step, so rounding does
            // not add up. A volume of 200 is 150 at k = 8 and 0 at k = 32; the 33 steps take about
            // 660 ms.
            if (sound) sound->setMusicVolume(music * (32 - k) / 32);
            plat::sleepMs(EXIT_MUSIC_STEP);
        }
        auto* black = new FadeObject();
        black->setColour(0);
        // At z 12000 the black covers the picture too, and it deepens over nine frames, level 0 to
        // 32.
        layer->addObject(black, 12000);
        for (int32_t level = 0; level <= 32; level += 4) {
            black->setLevel(level);
            presentFrame();
        }
        plat::sleepMs(EXIT_BLACK_PAUSE);
    }
    // From here on the things that drawing relies on are released, so the last presentFrame must
    // come before this.
    g.endAll();

    // These two caches are emptied but not deleted, since gameStart uses them without creating
    // them.
    emptyCache(spriteDefinitionCache);
    emptyCache(imageCache);
    releaseAllModels();
    purgeTextureCache();
    purgeModelSlots();
    // The renderer's caches and the slot table go too, so that a later
    // start in the same process begins from nothing.
    delete meshCache;
    meshCache = nullptr;
    delete textureCache;
    textureCache = nullptr;
    // The table is reset right after its array is freed, so no pointer to the old slots remains.
    heapFree(modelSlotTable.slots);
    modelSlotTable = ModelSlotTable{};

    // The sound manager goes only now because the music fade above still used it.
    delete g.soundManager;
    g.soundManager = nullptr;
    if (gameDisplay) {
        gameDisplay->close();
        delete gameDisplay;
        gameDisplay = nullptr;
    }
    return 0;
}

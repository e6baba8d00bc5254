// Building a race on entry to the race screen and freeing it on exit: the
// race's tuning from race\setup.txt, the layer with the 3D view and the
// flash overlay, the track, the racers with their flames and the cockpit
// model, the engine sounds and the career's fees.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/file_system.h"
#include "engine/foundation/resource_cache.h"
#include "engine/foundation/sound_manager.h"
#include "engine/foundation/strings.h"
#include "engine/frame/background_object.h"
#include "engine/frame/fade_object.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/render3d/model_slot.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene_view.h"
#include "engine/render3d/texture.h"
#include "game/core/game_manager.h"
#include "game/core/ghost_file.h"
#include "game/core/text_reader.h"
#include "game/race/race_screen.h"
#include "game/world/game_scene.h"
#include "game/world/ship.h"
#include "game/world/sprite_object.h"
#include "platform/os.h"

namespace {

constexpr int32_t VIEW_TOP = 45;
constexpr int32_t VIEW_BOTTOM_SMALL = 225;
constexpr int32_t VIEW_BOTTOM_LARGE = 285;
constexpr int32_t SCREEN_W = 240;
constexpr int32_t SCREEN_H = 320;
constexpr uint32_t Z_BACKDROP = 800;
constexpr uint32_t Z_SCENE = 850;
constexpr uint32_t Z_FLASH = 900;
constexpr uint32_t Z_HUD = 1000;
// Where the chase camera starts: behind the ship.
constexpr float START_CAMERA_DISTANCE = -6.1f;

// Sound list entries: a ship's engine is its number plus this; the wind.
constexpr int32_t ENGINE_SOUND_BASE = 23;
// With ENGINE_SOUND_BASE above, ships 1 to 6 take entries 24 to 29 of the sound list, so this
// entry is clear of them.
constexpr int32_t WIND_SOUND = 36;

// The fields are not in view order: y and zLarge serve the large view, ySmall and zSmall the small
// one. Ship 4 sits at y 5000, z -9000 in the large view and at y 6000, z -6000 in the small one. A
// new row must keep this order.
struct CockpitPlace {
    float scale;
    int32_t y, zSmall, zLarge, ySmall;
};
// By ship number 1..6: model scale, and where the cockpit model sits in
// the small and the large view.
const CockpitPlace cockpitPlaces[SHIP_COUNT] = {
    {1.3f, 5000, -7000, -7000, 5000}, {1.0f, 5000, -3000, -5000, 5000}, {1.0f, 5000, -4000, -6000, 5000},
    {1.35f, 5000, -6000, -9000, 6000}, {1.4f, 5000, -5000, -9000, 5000}, {1.1f, 5000, -7000, -9000, 5000},
};

// The caller owns the font; the three loaded by enter are deleted in leave.
Font* loadFont(const char16_t* name) {
    Font* font = new Font;
    font->load(name);
    return font;
}

// Gives null without a texture cache. Textures taken here go back through the same cache in leave,
// so they must not be deleted directly.
Texture* cachedTexture(const char16_t* name) {
    return textureCache ? static_cast<Texture*>(textureCache->getOrLoad(name, 0)) : nullptr;
}

// The start values every racer and the cockpit model share.
void placeOnLane(Ship* ship, int32_t a, int32_t b, int32_t c) {
    ship->position.x = static_cast<int64_t>(a) * FIXED_ONE;
    // The lanes are 0.9 units apart in height around 1.0: b = 0 gives 65536, b = 1 gives 124518
    // and b = -1 gives 6553 in 16.16. The cast drops the fraction.
    ship->position.y = static_cast<int32_t>((b * 0.9 + 1.0) * 65536.0);
    ship->position.z = static_cast<int64_t>(c) * 2 * FIXED_ONE;
    ship->setOrientation(0, 0, 0, FIXED_ONE);
    ship->rightVector = {FIXED_ONE, 0, 0};
    ship->upVector = {0, FIXED_ONE, 0};
    ship->forwardVector = {0, 0, FIXED_ONE};
}

void swapInts(int32_t& a, int32_t& b) {
    const int32_t t = a;
    a = b;
    b = t;
}

}  // namespace

// The file has no keys: each value is known only by its place, so every number must be read in
// this order even when it is not wanted. A missing file or a failed read returns at once and
// leaves the remaining fields as they were.
void RaceScreen::loadSetup() {
    RaceTextFile f("setup.txt");
    if (!f.found()) return;
    int32_t skipped = 0;
    float skippedFloat = 0;
    // The game manager's values: four numbers, the tube piece values (two
    // decimals, two integers), then five numbers.
    for (int32_t i = 0; i < 4; ++i)
        if (!f.integer(skipped)) return;
    if (!f.decimal(skippedFloat) || !f.decimal(skippedFloat) || !f.integer(skipped) || !f.integer(skipped)) return;
    // These four end the game manager's twelve values. The thirteenth is the first one the race
    // keeps.
    for (int32_t i = 0; i < 4; ++i)
        if (!f.integer(skipped)) return;
    if (!f.integer(autoThrottleSetting)) return;
    int32_t count = 0;
    if (!f.integer(count)) return;
    // Only ten triples have room; more are read past so the values after
    // them still land in their own fields.
    cameraLimitCount = count < 0 ? 0 : count > CAMERA_LIMIT_COUNT ? CAMERA_LIMIT_COUNT : count;
    // The loop runs to the file's own count, not the clamped one. With a count of 12, twelve
    // triples are read, ten are stored and cameraLimitCount is 10; a negative count reads none. A
    // triple is stored only once all three of its numbers were read.
    for (int32_t i = 0; i < count; ++i) {
        float v[3];
        if (!f.decimal(v[0]) || !f.decimal(v[1]) || !f.decimal(v[2])) return;
        if (i < CAMERA_LIMIT_COUNT)
            for (int32_t k = 0; k < 3; ++k) cameraLimits[k][i] = v[k];
    }
    cockpitView = 0;
    cameraFar = cameraLimits[0][0];
    cameraNear = cameraLimits[1][0];
    cameraPitchOffset = cameraLimits[2][0];
    if (!f.decimal(aiBrakeSetting) || !f.decimal(hitSlowSetting) || !f.decimal(speedScaleA)) return;
    // Copied before the cockpit reduction below, so the ships' radius scale never gets it. With
    // 1.0 in the file and the cockpit view on, speedScaleA drops to 0.84 while radiusScaleSetting
    // stays 1.0.
    radiusScaleSetting = speedScaleA;
    if (!f.decimal(speedScaleB) || !f.integer(keepCameraInTube) || !f.decimal(cameraTubeRadius)) return;
    if (gameManager.activeCareer().cockpitView) {
        cameraTubeRadius = static_cast<float>(cameraTubeRadius - 0.16);
        speedScaleA = static_cast<float>(speedScaleA - 0.16);
        speedScaleB = static_cast<float>(speedScaleB - 0.16);
    }
}

// The order of the steps matters. The tuning comes first because the track and the ships use it,
// then the layer, HUD and scene, then the track, then the racers, who copy their start values from
// the track. Positions, sounds and fees come last because they need the final racer list.
void RaceScreen::enter(int32_t) {
    GameManager& gm = gameManager;
    if (gm.page == PAGE_LOGIN) {
        // The pilot-slot page: the menu reloads from its first page.
        gm.switchTo("Menu", 0);
        return;
    }
    if (gm.soundManager) gm.soundManager->stopMusic();
    countdownStart = 0;
    gm.resetShipTextureFlags();
    loadSetup();
    smallView = gm.smallView;

    updatePeriod = renderPeriod = 32;
    layer = addLayer(0, 0, SCREEN_W, SCREEN_H, 0);
    // The view begins at row 45 in both sizes and is 180 rows high when small, 240 when large. The
    // overlay, the renderer and both 3D views all take their height from this value, so they stay
    // aligned.
    const int32_t viewBottom = smallView ? VIEW_BOTTOM_SMALL : VIEW_BOTTOM_LARGE;

    flashOverlay = new FadeObject;
    layer->addObject(flashOverlay, Z_FLASH);
    flashOverlay->setPosition(0, VIEW_TOP);
    flashOverlay->setSize(SCREEN_W, viewBottom - VIEW_TOP);
    flashOverlay->setLevel(0);
    flashOverlay->setColour(0xFFFF);
    hudView = new SpriteView;
    layer->addObject(hudView, Z_HUD);
    flashLevel = flashStep = 0;

    gm.raceArrowMaterials[0] = cachedTexture(u"materials/arrow_on.bmp");
    gm.raceArrowMaterials[1] = cachedTexture(u"materials/arrow_off.bmp");

    hudFont = loadFont(u"arialbki9pt");
    messageFont = loadFont(u"arialbk12pt");
    tableFont = loadFont(u"arialbki9pt");

    // The HUD view holds the sprites and leave empties that view without clearing these slots. On
    // a second entry they could still point at sprites of the race before, so they are emptied
    // before buildHud runs.
    for (Sprite*& s : panelSprites) s = nullptr;
    for (auto& column : tableCells)
        for (RaceTableCell& cell : column) cell.sprite = nullptr;
    countdownSprite = nullptr;
    optionsOpen = 0;
    for (Sprite*& s : optionSprites) s = nullptr;
    buildHud();

    scene = new GameScene;
    // The backdrop and the scene view share this one renderer and scene, so a camera set on the
    // renderer applies to both.
    renderer = new Renderer(VIEW_TOP, static_cast<uint16_t>(viewBottom), 0, SCREEN_W, SCREEN_W, 16);
    renderer->flags = RENDERER_CLEAR_COLOUR;
    backdropView = new BackdropView(scene, renderer, 0);
    layer->addObject(backdropView, Z_BACKDROP);
    // The backdrop clears the view's colour pixels every frame, so the
    // ground need not paint them first.
    backdropView->flags |= DO_OPAQUE;
    sceneView = new SceneView(scene, renderer);
    layer->addObject(sceneView, Z_SCENE);
    scene->view = sceneView;
    backdropView->setSizeSilently(SCREEN_W, viewBottom - VIEW_TOP);
    sceneView->setSizeSilently(SCREEN_W, viewBottom - VIEW_TOP);
    backdropView->setPosition(0, VIEW_TOP);
    sceneView->setPosition(0, VIEW_TOP);

    cameraForward = {0, 0, FIXED_ONE};
    cameraUp = {0, -FIXED_ONE, 0};
    cameraPosition = {0, 0, 0};
    renderer->setCamera(cameraForward, cameraUp);
    renderer->position = cameraPosition;
    scene->setRenderer(renderer);
    wobblePhase = (plat::random() & 0x7FF) + 1024;
    wobblePitch = wobbleYaw = 0;
    cameraPitch = 1024;
    cameraYaw = 0;
    cameraDistance = START_CAMERA_DISTANCE;
    penSteering = steerTicks = steerMask = 0;
    penPadCentreX = penPadCentreY = penPadX = penPadY = 0;
    boundKeyMask = 0;

    onGrid = 1;
    paused = started = inputEnabled = playerIndex = 0;
    // Stands when the race file gives no lap count, for example because it is missing. It must be
    // set before loadRaceFile, or it would overwrite the count read there.
    lapCount = 2;
    finishedCount = standingsDone = 0;
    gm.tickCounter = 0;
    passingRows = lastMessage = arrowHold = barSoundLatch = recordPlace = 0;
    messageTick = lastPassTick = playerPassTick = lastHitTick = raceStartTick = 0;
    leader = nullptr;
    finishTick = -2;
    // addRacer appends at this index, so the count must be zero before the first call for the
    // player to become racer 0, which playerIndex names.
    racerCount = 0;
    for (Ship*& r : racers) r = nullptr;
    cockpitShip = nullptr;
    for (SpriteGroup*& g : flameGroups) g = nullptr;

    nitroSet = new SpriteLodSet;
    nitroSet->load("gamescreen\\nitro_64.spr", "gamescreen\\nitro_32.spr", "gamescreen\\nitro_16.spr");
    flameSet06 = new SpriteLodSet;
    flameSet06->load("gamescreen\\flames\\06_64.spr", "gamescreen\\flames\\06_32.spr", "gamescreen\\flames\\06_16.spr");
    flameSet02 = new SpriteLodSet;
    flameSet02->load("gamescreen\\flames\\02_64.spr", "gamescreen\\flames\\02_32.spr", "gamescreen\\flames\\02_16.spr");

    // Must come before any ship is made: it sets the tube set, tube mode, segment size, lap count,
    // first segment and rival ship that the racers are built from. It builds the track as it
    // reads, so the scene and the values of loadSetup must already be there.
    loadRaceFile();

    int32_t skins[5] = {0, 2, 3, 4, 5};  // rivals' skins at 1..4
    // Shuffles entries 1 to 4. Each step swaps the last open entry with a lower one, never with
    // itself, so no skin stays where it began. If every draw is 0, 2 3 4 5 becomes 5 3 4 2, then 4
    // 3 5 2, then 3 4 5 2.
    for (int32_t n = 3; n >= 1; --n) swapInts(skins[plat::random() % n + 1], skins[n + 1]);

    // The player goes in first and takes the middle lane. The flag is 1 here as for the rivals, so
    // the player's ship also starts with isAi set.
    addRacer(scene, renderer, gm.currentShip, 1, 0, 0, 5, 1);
    addCockpitShip(scene, renderer, gm.currentShip, 1, 0, 0, 5, 1);
    Ship* player = racers[0];
    player->setFill(gm.modelFillFlags | FILL_DEPTH_TEST);

    int32_t models[4] = {rivalShipModel, rivalShipModel, rivalShipModel, rivalShipModel};
    // Puts the base model or the one below it into a random rival slot. Draws may hit the same
    // slot, in which case the later one wins, so two calls change one or two rivals.
    auto pickModel = [&](int32_t base) {
        const int32_t value = base - plat::random() % 2;  // drawn before the index
        models[plat::random() % 4] = value;
    };
    // Above 1 only, since the draw may go one lower and ship numbers start at 1. One slot is
    // always drawn, and a second in one race out of five.
    if (rivalShipModel > 1) {
        if (plat::random() % 5 == 0) pickModel(rivalShipModel);
        pickModel(rivalShipModel);
    }
    // When the player flies a higher ship, half the races lift one or two rivals towards it. With
    // rival ship 2 and player ship 4, those rivals get 3 or 4.
    if (gm.currentShip > rivalShipModel && plat::random() % 2 != 0) {
        pickModel(gm.currentShip);
        pickModel(gm.currentShip);
    }
    // Comes after the other draws so that nothing can overwrite it: a practice race always has a
    // rival in the player's ship.
    if (gm.gameKind == GAME_PRACTICE) models[plat::random() % 4] = gm.currentShip;

    const CareerProfile& pilot = gm.activeCareer();
    if (gm.gameKind == GAME_TIME_TRIAL) {
        addGhostOrRival();
        copyName(player->name, NAME_SIZE, pilot.name);
    } else {
        // Right, left, above and below the player's middle lane, all at the same distance along
        // the track.
        static const int32_t lanes[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (int32_t k = 0; k < 4; ++k) {
            addRacer(scene, renderer, models[k], skins[k + 1], lanes[k][0], lanes[k][1], 5, 1);
            racers[racerCount - 1]->setFill(gm.modelFillFlags | FILL_DEPTH_TEST);
        }
        // Ten random swaps mix the rival indices 1 to 4. Entry 0 is never drawn, so the player
        // keeps the pilot's name.
        int32_t order[5] = {0, 1, 2, 3, 4};
        for (int32_t k = 0; k < 10; ++k) {
            const int32_t a = plat::random() % 4 + 1;
            const int32_t b = plat::random() % 4 + 1;
            swapInts(order[a], order[b]);
        }
        // Drivers come in fives by level; a race may bring one from the
        // level below and one from above.
        const int32_t level = (gm.currentTrack - 1) / 4;
        // Four of the level's five drivers are picked. Race 9 is level 2: the list starts as 10 to
        // 13, and r from 0 to 3 puts 14 in place of one of them, while r = 4 leaves 14 out.
        int32_t names[4] = {5 * level, 5 * level + 1, 5 * level + 2, 5 * level + 3};
        const int32_t r = plat::random() % 5;
        if (r < 4) names[r] = 5 * level + 4;
        // Two times in three a driver of the level below steps in, for level 2 one of 5 to 9. The
        // first level has none below it. The draw from the level above may land on the same slot
        // and replace this one.
        if (level > 0 && plat::random() % 3 != 0) {
            const int32_t v = plat::random() % 5;
            names[plat::random() % 4] = 5 * level + v - 5;
        }
        if (level < 5 && plat::random() % 3 != 0) {
            const int32_t v = plat::random() % 5;
            names[plat::random() % 4] = 5 * level + v + 5;
        }
        copyName(player->name, NAME_SIZE, pilot.name);
        for (int32_t k = 1; k <= 4; ++k) {
            const int32_t n = names[k - 1];
            // A race number outside 1..24 would point past the name table.
            if (n >= 0 && n < DRIVER_NAME_COUNT && racers[order[k]])
                copyName(racers[order[k]]->name, NAME_SIZE, gm.driverNames[n]);
        }
    }
    // The grid counts backwards: of five racers the player, racer 0, starts fifth and racer 4
    // first. This needs the final racerCount, so it follows the last addRacer.
    for (int32_t i = 0; i < racerCount; ++i) racers[i]->racePosition = racerCount - i;

    buildGridTable();
    buildProgressBar();

    if (SoundManager* sound = gm.soundManager) {
        // Here only the player's engine runs. Otherwise racer i has channel RACE_ENGINE_CHANNEL +
        // i and the wind the one after the last racer, 45 with five racers.
        if (gm.dopplerOption || gm.gameKind == GAME_TIME_TRIAL) {
            gm.playSound(player->model + ENGINE_SOUND_BASE, 40, RACE_ENGINE_CHANNEL, 1);
            sound->setChannelFrequency(RACE_ENGINE_CHANNEL, 4000);
            sound->setChannelVolume(RACE_ENGINE_CHANNEL, 50);
        } else if (gm.soundLevel != 0) {
            for (int32_t i = 0; i < racerCount; ++i) {
                gm.playSound(racers[i]->model + ENGINE_SOUND_BASE, 40, RACE_ENGINE_CHANNEL + i, 1);
                sound->setChannelFrequency(RACE_ENGINE_CHANNEL + i, 4000);
                sound->setChannelVolume(RACE_ENGINE_CHANNEL + i, 50);
            }
            gm.playSound(WIND_SOUND, 100, RACE_ENGINE_CHANNEL + racerCount, 1);
        }
    }

    if (gm.gameKind == GAME_CAREER) {
        CareerProfile& career = gm.activeCareer();
        // The cost tables and raceOpen count from 0, but shipOwned is indexed by the ship number
        // itself. The range tests keep a number outside the tables from charging or marking
        // anything.
        if (gm.currentTrack >= 1 && gm.currentTrack <= RACE_COUNT) {
            career.money -= gm.careerCosts[gm.currentTrack - 1].entryFee;
            career.raceOpen[gm.currentTrack - 1] = 1;
        }
        if (gm.currentShip >= 1 && gm.currentShip <= SHIP_COUNT) {
            career.money -= gm.shipCosts[gm.currentShip - 1].rent;
            career.shipOwned[gm.currentShip] = 1;
        }
        gm.saveNeeded = 1;
    }

    const int32_t shipNumber = player->model;
    if (shipNumber >= 1 && shipNumber <= SHIP_COUNT) {
        const CockpitPlace& c = cockpitPlaces[shipNumber - 1];
        setCockpitOffset(c.scale, 0, smallView ? c.ySmall : c.y, smallView ? c.zSmall : c.zLarge);
    }
}

void RaceScreen::addCockpitShip(GameScene* raceScene, Renderer*, int32_t shipModel, int32_t skin, int32_t laneX,
                                int32_t laneY, int32_t laneZ, int32_t aiFlag) {
    // The cockpit model gets the same start state as the player's ship but is not entered in
    // racers, so it has no race position, flames or engine channel.
    cockpitShip = newShipOnLane(raceScene, shipModel, skin, laneX, laneY, laneZ, aiFlag);
}

// The caller owns the ship returned. The lane must be set before takeRaceValues, which copies
// position.z into lineZ.
Ship* RaceScreen::newShipOnLane(GameScene* raceScene, int32_t shipModel, int32_t skin, int32_t laneX, int32_t laneY,
                                int32_t laneZ, int32_t aiFlag) {
    Ship* ship = new Ship;
    ship->resetForRace();
    ship->load(shipModel, tubeSetNumber, skin);
    placeOnLane(ship, laneX, laneY, laneZ);
    takeRaceValues(ship, aiFlag, raceScene);
    return ship;
}

void RaceScreen::takeRaceValues(Ship* ship, int32_t aiFlag, GameScene* raceScene) {
    ship->isAi = aiFlag;
    ship->tubeMode = tubeMode;
    ship->tubeSize = segmentSize;
    ship->lap = 1;
    ship->laps = lapCount;
    ship->segment = ship->lastMoveSegment = firstSegment;
    ship->waypointIndex = 1;
    // Matches waypointIndex 1 above. Without a track the segment stays null and the target is the
    // origin.
    ship->aiTarget = firstSegment ? firstSegment->points[1] : Vec3L{0, 0, 0};
    ship->radiusScale = radiusScaleSetting;
    ship->autoThrottle = autoThrottleSetting;
    ship->hitSlowFraction = hitSlowSetting;
    ship->lastLapSpeedFraction = aiBrakeSetting;
    ship->forcedLod = -1;
    ship->userWords[0] = 1;
    ship->scene = raceScene;
    ship->finished = ship->wallHits = 0;
    ship->driftVelocity = {0, 0, 0};
    ship->lineZ = ship->position.z;
    ship->wallRatio = 0;
    ship->fuel = ship->boostTicks = 0;
    ship->boostSpeed = 0;
    ship->overrideTexture = nullptr;
    // One of five values from 0.0 to 0.4, drawn for each ship.
    ship->aiJitter = static_cast<float>((plat::random() % 5) * 0.1);
    ship->flamesOn = gameManager.trailsOption;
}

void RaceScreen::addRacer(GameScene* raceScene, Renderer* raceRenderer, int32_t shipModel, int32_t skin,
                          int32_t laneX, int32_t laneY, int32_t laneZ, int32_t aiFlag) {
    // A full table adds nothing and reports nothing, so racers[racerCount - 1] is then still the
    // racer before.
    if (racerCount >= MAX_RACERS) return;
    Ship* ship = newShipOnLane(raceScene, shipModel, skin, laneX, laneY, laneZ, aiFlag);
    ship->loopHeading = TUBE_POS_Z;
    // The result runs from -65536 to 131069, that is from -1 to just under 2 units in 16.16.
    ship->aiHeightOffset = static_cast<int32_t>((plat::random() & 0xFFFF) * 3 - 65536);
    racers[racerCount] = ship;

    SpriteLodSet* flames = ship->model >= 1 && ship->model <= 3 ? flameSet06 : flameSet02;
    SpriteGroup* group = new SpriteGroup(ship, flames, nitroSet, raceRenderer);
    flameGroups[racerCount] = group;
    // racerCount is still this racer's own index here, so in a time trial only the player's flames
    // enter the scene. The group is made and kept in either case, and freeFlameGroups frees it.
    if (gameManager.trailsOption && (gameManager.gameKind != GAME_TIME_TRIAL || racerCount == 0))
        group->attach(raceScene);

    raceScene->addWithChild(ship);
    // The table has six entries, so any racer past the sixth shares the last one.
    engineVolumes[racerCount < 6 ? racerCount : 5] = 0;
    ++racerCount;
}

// The leading :: picks the free function; without it the method would call itself without end.
bool RaceScreen::ghostFileName(char* out, int32_t size) const { return ::ghostFileName(out, size); }

int32_t RaceScreen::addGhostOrRival() {
    GameManager& gm = gameManager;
    const std::string path = ghostFilePath();
    const bool found = ghostFileExists(path);
    Ship* player = racers[0];
    if (found && racerCount < MAX_RACERS) {
        Ship* ghost = new Ship;
        ghost->resetForRace();
        ghost->allocGhost();
        // The first read tells which ship was recorded, which load needs. The file is read again
        // after load so that its values come last, and only then is the ghost moved to the
        // player's place.
        if (ghost->readGhostFile(path.c_str())) {
            const int32_t recordedModel = ghost->model;
            ghost->model = 0;
            ghost->load(recordedModel, tubeSetNumber, 1);
            ghost->setTint(0xFFE0, 0x001F);
            ghost->readGhostFile(path.c_str());
            ghost->position = player ? player->position : Vec3L{0, 0, 0};
            // Follows the position because lineZ is taken from it. The ghost is marked as not AI,
            // and it gets no flame group, so its flameGroups slot stays null.
            takeRaceValues(ghost, 0, scene);
            ghost->aiHeightOffset = static_cast<int32_t>((plat::random() & 0xFFFF) * 3 - 65536);
            scene->addWithChild(ghost);
            engineVolumes[racerCount < 6 ? racerCount : 5] = 0;
            racers[racerCount++] = ghost;
            return 1;
        }
        // A file that is there but holds no whole recording counts as none.
        ghost->freeGhost();
        delete ghost;
    }
    addRacer(scene, renderer, gm.currentShip, 1, 0, 0, 5, 1);
    Ship* rival = racers[racerCount - 1];
    copyName(rival->name, NAME_SIZE, "AI");
    rival->setTint(0xFFE0, 0x001F);
    return 0;
}

void RaceScreen::setCockpitOffset(float modelScale, int32_t x, int32_t y, int32_t z) {
    if (cockpitShip) cockpitShip->prepareModel(modelScale, 2);
    cockpitOffset[0] = x;
    cockpitOffset[1] = y;
    cockpitOffset[2] = z;
}

void RaceScreen::freeRacers() {
    for (int32_t i = 0; i < racerCount; ++i) {
        Ship* ship = racers[i];
        if (!ship) continue;
        if (scene) scene->removeWithChild(ship);
        ship->freeGhost();
        delete ship;
        racers[i] = nullptr;
    }
    racerCount = 0;
    if (cockpitShip) {
        if (scene) scene->removeWithChild(cockpitShip);
        delete cockpitShip;
        cockpitShip = nullptr;
    }
    // The leader points at one of the ships just deleted.
    leader = nullptr;
}

void RaceScreen::freeFlameGroups() {
    for (SpriteGroup*& group : flameGroups) {
        if (!group) continue;
        // Taken out of the scene whatever the race left its count at.
        group->shownCount = 1;
        group->detach(scene);
        delete group;
        group = nullptr;
    }
}

void RaceScreen::leave() {
    GameManager& gm = gameManager;
    if (gm.soundManager) {
        gm.soundManager->stopMusic();
        gm.soundManager->setMusicVolume(0);
    }
    if (!layer) return;  // entered on the pilot-slot page: no race was built

    if (gm.gameKind == GAME_CAREER) {
        CareerProfile& career = gm.activeCareer();
        // Seasons run from 0 to 3: leaving a race in season 3 makes it 4, which wraps to 0 and
        // starts the next year.
        if (++career.season > 3) {
            career.season = 0;
            ++career.year;
        }
        // The race start cleared the flag the fee set; whatever the race
        // charged, paid or moved on must reach the save.
        gm.saveNeeded = 1;
    }

    if (firstSegment) hideTrack(firstSegment);
    // Items left the scene's list keeping their old neighbour links, which
    // may name ships or pieces freed below; the track's own unsorted test
    // would read through them.
    for (int32_t i = 0; i < trackModelCount; ++i)
        for (GameObject* o = trackModels[i]; o; o = o->child)
            if (!o->inScene) o->next = o->previous = nullptr;
    // Track objects, flames and ships are all taken out of the scene as they are freed, so these
    // steps must stay ahead of the scene's deletion.
    freeTrack();
    // The flames hang from the ships: they go first.
    freeFlameGroups();
    freeRacers();
    for (SpriteLodSet** set : {&flameSet06, &flameSet02, &nitroSet}) {
        if (!*set) continue;
        (*set)->destroy();
        delete *set;
        *set = nullptr;
    }
    freeHud();

    // These pointers live in the game manager and outlast the screen, so they are cleared to keep
    // a later leave from releasing them twice.
    for (Texture*& arrow : gm.raceArrowMaterials) {
        if (arrow && textureCache) textureCache->release(arrow);
        arrow = nullptr;
    }
    releaseAllModels();
    releaseMaterials();

    if (hudView) hudView->clear();
    delete scene;
    scene = nullptr;
    delete renderer;
    renderer = nullptr;
    delete tableFont;
    delete messageFont;
    delete hudFont;
    tableFont = messageFont = hudFont = nullptr;
    countdownSprite = nullptr;

    // The layer owns the ground, so only the pointer is dropped.
    ground = nullptr;
    for (DisplayObject* o : {static_cast<DisplayObject*>(backdropView), static_cast<DisplayObject*>(sceneView),
                             static_cast<DisplayObject*>(hudView), static_cast<DisplayObject*>(flashOverlay)})
        if (o) layer->removeObject(o);
    backdropView = nullptr;
    sceneView = nullptr;
    hudView = nullptr;
    flashOverlay = nullptr;
    removeLayer(layer);
    // A null layer marks the race as gone: another leave stops after the music.
    layer = nullptr;
}

// Building a race on entry and freeing it on exit: the view, the racers on
// their lanes, the tuning from race\setup.txt, rival names, time trial
// without and with a recorded run, the career's fees and seasons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/frame/fade_object.h"
#include "engine/frame/layer.h"
#include "engine/render3d/renderer.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/render3d/scene_view.h"
#include "game/world/game_scene.h"
#include "tests/race/race_fixture.h"

using namespace racetest;

namespace {

int64_t units(double u) { return static_cast<int64_t>(u * 65536); }

}  // namespace

TEST_F(RaceTest, EnterBuildsTheViewTrackAndRacersAndLeaveGivesEverythingBack) {
    enterRace();
    ASSERT_NE(race->layer, nullptr);
    EXPECT_EQ(race->updatePeriod, 32);
    EXPECT_EQ(race->renderPeriod, 32);
    // The black ground, backdrop, scene view, flash and HUD view, in that
    // z order.
    ASSERT_EQ(race->layer->objectCount(), 5);
    EXPECT_EQ(race->layer->objectAt(1), race->backdropView);
    EXPECT_EQ(race->layer->objectAt(2), race->sceneView);
    EXPECT_EQ(race->layer->objectAt(3), race->flashOverlay);
    EXPECT_EQ(race->layer->objectAt(4), static_cast<DisplayObject*>(race->hudView));
    EXPECT_EQ(race->layer->zAt(0), 0u);
    EXPECT_EQ(race->layer->zAt(1), 800u);
    EXPECT_EQ(race->layer->zAt(4), 1000u);
    // The two rows bound the 3D view, so their difference has to match the heights below: 285 - 45
    // = 240.
    EXPECT_EQ(race->renderer->viewTop, 45);
    EXPECT_EQ(race->renderer->viewBottom, 285);
    EXPECT_EQ(race->sceneView->height, 240);
    EXPECT_EQ(race->flashOverlay->height, 240);
    EXPECT_EQ(race->flashOverlay->colour, 0xFFFF);
    EXPECT_GT(race->segmentCount, 0);
    EXPECT_EQ(race->lapCount, 3);  // from race01.txt
    EXPECT_EQ(race->onGrid, 1);
    EXPECT_EQ(race->finishTick, -2);
    EXPECT_EQ(race->raceState(), RACE_GRID);

    // The player and four rivals on their lanes, facing +z, the player last.
    ASSERT_EQ(race->racerCount, 5);
    // Each row is x, y, z in world units for the racer of the same index, with the player at 0.
    // Racers 1 and 2 sit one unit to either side of the player, racers 3 and 4 sit 0.9 above and
    // below.
    const double lanes[5][3] = {{0, 1.0, 10}, {1, 1.0, 10}, {-1, 1.0, 10}, {0, 1.9, 10}, {0, 0.1, 10}};
    for (int32_t i = 0; i < 5; ++i) {
        const Ship* s = race->racers[i];
        EXPECT_EQ(s->position.x, units(lanes[i][0])) << i;
        // 1.9 and 0.1 have no exact binary form, so the height may differ by one raw fixed-point
        // step; x and z are whole units and must match exactly.
        EXPECT_NEAR(static_cast<double>(s->position.y), static_cast<double>(units(lanes[i][1])), 1.0) << i;
        EXPECT_EQ(s->position.z, units(lanes[i][2])) << i;
        EXPECT_EQ(s->forwardVector.z, 0x10000) << i;
        // Places run against the array order: racer 0 starts fifth and racer 4 first.
        EXPECT_EQ(s->racePosition, 5 - i) << i;
        EXPECT_EQ(s->segment, race->firstSegment) << i;
        EXPECT_EQ(s->laps, 3) << i;
        EXPECT_NE(race->flameGroups[i], nullptr) << i;
        EXPECT_STRNE(s->name, "") << i;
    }
    EXPECT_EQ(player()->model, 1);
    EXPECT_NE(race->cockpitShip, nullptr);
    EXPECT_EQ(race->cockpitOffset[2], -7000);
    EXPECT_NE(gameManager.raceArrowMaterials[0], nullptr);

    leaveRace();
    EXPECT_EQ(race->layer, nullptr);
    EXPECT_EQ(race->layers.length, 0);
    EXPECT_EQ(race->scene, nullptr);
    EXPECT_EQ(race->renderer, nullptr);
    EXPECT_EQ(race->racerCount, 0);
    EXPECT_EQ(race->cockpitShip, nullptr);
    EXPECT_EQ(race->segmentCount, 0);
    // The arrow materials hang on the game manager rather than on the race screen, so clearing the
    // race's own fields would not cover them.
    EXPECT_EQ(gameManager.raceArrowMaterials[0], nullptr);
    expectNothingHeld();
}

// The bottom row moves up by 60, from 285 to 225, and the scene view and flash lose the same 60
// rows, 240 to 180. The cockpit offset does not depend on the view size.
TEST_F(RaceTest, SmallViewNarrowsTheViewportAndFlash) {
    gameManager.smallView = 1;
    enterRace();
    EXPECT_EQ(race->renderer->viewBottom, 225);
    EXPECT_EQ(race->sceneView->height, 180);
    EXPECT_EQ(race->backdropView->height, 180);
    EXPECT_EQ(race->flashOverlay->height, 180);
    EXPECT_EQ(race->cockpitOffset[2], -7000);
}

// The 40 ticks pass on the grid, as no countdown is started. Anything left over from one round
// would show in the next as a wrong racer count or a held resource.
TEST_F(RaceTest, RaceEnteredRepeatedlyBuildsTheSameRaceEachTime) {
    for (int round = 0; round < 3; ++round) {
        enterRace();
        ASSERT_EQ(race->racerCount, 5);
        ticks(40);
        leaveRace();
        expectNothingHeld();
    }
}

TEST_F(RaceTest, OnThePilotSlotPageTheMenuComesBackAndNothingIsBuilt) {
    GameManager& gm = gameManager;
    gm.page = PAGE_LOGIN;
    gm.gameKind = GAME_CAREER;
    // This is a copy, not a reference, so a fee or season change made to the live profile during
    // entry would show up in the comparisons below.
    const CareerProfile before = gm.activeCareer();
    enterRace();
    EXPECT_EQ(currentScreen, menu);
    EXPECT_EQ(race->layer, nullptr);
    EXPECT_EQ(race->racerCount, 0);
    EXPECT_EQ(gm.activeCareer().season, before.season);
    EXPECT_EQ(gm.activeCareer().year, before.year);
    EXPECT_EQ(gm.activeCareer().money, before.money);
}

TEST_F(RaceTest, SetupValuesFollowTheManagerValues) {
    struct Case {
        int32_t triples;
        int32_t cockpit;
    };
    // The cases cover a normal list with and without the cockpit view, a list longer than the ten
    // triples kept, and an empty one.
    for (const Case c : {Case{2, 0}, Case{2, 1}, Case{12, 0}, Case{0, 0}}) {
        std::vector<std::string> t = managerSetup();
        t.push_back("1");  // auto throttle
        t.push_back(std::to_string(c.triples));
        // Only the first triple holds the expected camera values. The others are all -9.0, so
        // taking the camera from a later triple would fail the checks.
        for (int32_t i = 0; i < c.triples; ++i)
            for (const char* v : {"-6.0", "-1.5", "0.25"}) t.push_back(i == 0 ? v : "-9.0");
        for (const char* v : {"0.85", "0.5", "1.0", "0.75", "1", "2.0"}) t.push_back(v);
        put("race/setup.txt", quoted(t));
        gameManager.activeCareer().cockpitView = c.cockpit;
        // An impossible count beforehand proves that loading writes the field, which matters most
        // for the case with zero triples.
        race->cameraLimitCount = -1;
        race->loadSetup();
        SCOPED_TRACE(c.triples);
        EXPECT_EQ(race->autoThrottleSetting, 1);
        // Of 12 triples 10 are kept, but the other two must still be read past; otherwise the next
        // setting would pick up -9.0 instead of 0.85.
        EXPECT_EQ(race->cameraLimitCount, c.triples > 10 ? 10 : c.triples);
        if (c.triples > 0) {
            EXPECT_FLOAT_EQ(race->cameraFar, -6.0f);
            EXPECT_FLOAT_EQ(race->cameraNear, -1.5f);
            EXPECT_FLOAT_EQ(race->cameraPitchOffset, 0.25f);
        }
        // The values after the triples land in their fields however many
        // triples there were.
        EXPECT_FLOAT_EQ(race->aiBrakeSetting, 0.85f);
        EXPECT_FLOAT_EQ(race->hitSlowSetting, 0.5f);
        EXPECT_FLOAT_EQ(race->radiusScaleSetting, 1.0f);
        EXPECT_EQ(race->keepCameraInTube, 1);
        // The cockpit view takes 0.16 off both speed scales and the tube radius: 1.0 becomes 0.84,
        // 0.75 becomes 0.59 and 2.0 becomes 1.84.
        const float lower = c.cockpit ? 0.16f : 0.0f;
        EXPECT_FLOAT_EQ(race->speedScaleA, 1.0f - lower);
        EXPECT_FLOAT_EQ(race->speedScaleB, 0.75f - lower);
        EXPECT_FLOAT_EQ(race->cameraTubeRadius, 2.0f - lower);
    }
}

TEST_F(RaceTest, RivalNamesComeFromTheRaceLevelAndItsNeighbours) {
    GameManager& gm = gameManager;
    // Each name carries its own index, so the test can work back from a rival's name to the list
    // entry it was drawn from.
    for (int32_t i = 0; i < DRIVER_NAME_COUNT; ++i) std::snprintf(gm.driverNames[i], NAME_SIZE, "D%02d", i);
    // Races without a file build no track; the racers and names still come.
    struct Case {
        int32_t race, level;
    };
    for (const Case c : {Case{9, 2}, Case{1, 0}, Case{24, 5}}) {
        gm.currentTrack = c.race;
        // The names are drawn at random, so the limits are checked over 40 fixed seeds, which also
        // makes a failure repeatable.
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            plat::seedRandom(seed);
            enterRace();
            ASSERT_EQ(race->racerCount, 5);
            int32_t below = 0, above = 0;
            for (int32_t i = 1; i < 5; ++i) {
                // Skipping the leading D turns "D12" into 12, and with five names to a level 12 /
                // 5 gives level 2.
                const int32_t n = std::atoi(race->racers[i]->name + 1);
                const int32_t level = n / 5;
                EXPECT_GE(level, c.level - 1) << c.race << " seed " << seed;
                EXPECT_LE(level, c.level + 1) << c.race << " seed " << seed;
                below += level < c.level;
                above += level > c.level;
            }
            // With at most one name from the level below and one from the level above, at least
            // two of the four rivals come from the race's own level.
            EXPECT_LE(below, 1);
            EXPECT_LE(above, 1);
            // At the ends of the range one neighbour is missing: nothing may come from below level
            // 0 or, in the next check, from above level 5.
            if (c.level == 0) {
                EXPECT_EQ(below, 0);
            }
            if (c.level == 5) {
                EXPECT_EQ(above, 0);
            }
            ticks(3);
            leaveRace();
        }
    }
}

TEST_F(RaceTest, PracticeHasOneRivalInThePlayersShip) {
    GameManager& gm = gameManager;
    gm.currentShip = 2;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        plat::seedRandom(seed);
        enterRace();
        int32_t same = 0;
        for (int32_t i = 1; i < race->racerCount; ++i) same += race->racers[i]->model == 2;
        // The count starts at racer 1 to leave out the player, and asks for at least one match
        // because further rivals may have the same model.
        EXPECT_GE(same, 1) << "seed " << seed;
        leaveRace();
    }
}

TEST_F(RaceTest, TimeTrialWithoutARecordingRacesATintedRivalNamedAI) {
    gameManager.gameKind = GAME_TIME_TRIAL;
    gameManager.currentShip = 3;
    enterRace();
    ASSERT_EQ(race->racerCount, 2);
    const Ship* rival = race->racers[1];
    EXPECT_STREQ(rival->name, "AI");
    EXPECT_EQ(rival->model, 3);
    // The mask and the colour share no bits and together fill all sixteen: 0xFFE0 + 0x001F =
    // 0xFFFF.
    EXPECT_EQ(rival->tintMask, 0xFFE0);
    EXPECT_EQ(rival->tintColour, 0x001F);
    EXPECT_EQ(rival->isGhost, 0);
    EXPECT_STREQ(player()->name, gameManager.activeCareer().name);
}

TEST_F(RaceTest, TimeTrialWithARecordingRacesTheGhost) {
    GameManager& gm = gameManager;
    gm.gameKind = GAME_TIME_TRIAL;
    // Profile index 1 goes with the folder Login_2 used below, since the folder number is one
    // higher than the index.
    gm.activeProfile = 1;
    // A short recorded run of ship 4.
    Ship recorded;
    recorded.model = 4;
    recorded.allocGhost();
    recorded.recordingGhost = 1;
    for (int32_t i = 0; i < 5; ++i) {
        recorded.position = {0, units(1.0), units(10.0 + i)};
        recorded.recordGhostSample();
    }
    recorded.ghostTime = 40;
    // The size is asked for only after the samples are recorded, so that the buffer fits the
    // finished run.
    std::vector<uint8_t> bytes(static_cast<size_t>(recorded.ghostFileSize()));
    char pilotName[NAME_SIZE] = "Recorder";  // the name field's whole width
    recorded.encodeGhost(bytes.data(), pilotName);
    // The encoded bytes are already a separate copy, so the recording can be released here; the
    // race then has only the file to load the ghost from.
    recorded.freeGhost();
    put("timetrial/Login_2/race01.zrn", std::string(bytes.begin(), bytes.end()));

    enterRace();
    ASSERT_EQ(race->racerCount, 2);
    const Ship* ghost = race->racers[1];
    EXPECT_EQ(ghost->isGhost, 1);
    EXPECT_EQ(ghost->isAi, 0);
    EXPECT_EQ(ghost->model, 4);
    EXPECT_STREQ(ghost->name, "Recorder");  // the file's name over the ship file's
    EXPECT_EQ(ghost->tintMask, 0xFFE0);
    EXPECT_EQ(ghost->flamesOn, gm.trailsOption);
    // Unlike the racers of an ordinary race, the ghost gets no flame group, so code walking the
    // groups must accept a null entry.
    EXPECT_EQ(race->flameGroups[1], nullptr);
    startRace();
    ticks(20);
    leaveRace();
    expectNothingHeld();
}

// The name is what follows the tracks folder in the race's sound path, with its last three
// characters replaced by zrn. "abc" is therefore just long enough and becomes "zrn", while "ab" is
// refused, as is a remainder containing a slash of either kind.
TEST_F(RaceTest, GhostFileNamesStayInsideThePilotsFolder) {
    struct Case {
        const char* sound;
        const char* name;  // null: no usable name
    };
    const Case cases[] = {
        {"sounds\\tracks\\race01.wav", "race01.zrn"},
        {"sounds\\tracks\\abc", "zrn"},
        {"sounds\\tracks\\ab", nullptr},
        {"sounds\\tracks\\..\\..\\x.wav", nullptr},
        {"sounds\\tracks\\sub/x.wav", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        copyName(gameManager.raceSoundFiles[0], PATH_SIZE, c.sound);
        // The buffer starts with a known text, so reporting success without writing a name would
        // fail the comparison.
        char out[PATH_SIZE] = "untouched";
        const bool ok = race->ghostFileName(out, PATH_SIZE);
        EXPECT_EQ(ok, c.name != nullptr) << c.sound;
        if (c.name) {
            EXPECT_STREQ(out, c.name) << c.sound;
        }
    }
}

TEST_F(RaceTest, CareerChargesOnEntryAndMovesTheSeasonOnLeaving) {
    GameManager& gm = gameManager;
    gm.gameKind = GAME_CAREER;
    gm.careerCosts[0].entryFee = 100;
    // Ship costs are indexed one below the ship number, so entry 1 is the rent of ship 2.
    gm.shipCosts[1].rent = 250;
    gm.currentShip = 2;
    CareerProfile& career = gm.activeCareer();
    career.money = 3000;
    career.year = 2031;
    // Seasons run from 0 to 3. Two exits take 2 to 3 and then round to 0, and only that wrap
    // raises the year.
    career.season = 2;
    career.shipOwned[2] = 0;
    for (int32_t round = 0; round < 2; ++round) {
        enterRace();
        // Every entry costs the fee plus the rent, 100 + 250 = 350, so the money goes from 3000 to
        // 2650 and then 2300.
        EXPECT_EQ(career.money, 3000 - 350 * (round + 1));
        EXPECT_EQ(career.shipOwned[2], 1);
        EXPECT_EQ(career.raceOpen[0], 1);
        EXPECT_EQ(gm.saveNeeded, 1);
        // The first round is left from the grid and the second while racing, as the season has to
        // move on in both cases.
        if (round == 1) {
            startRace();  // left after the start this time
            ticks(10);
        }
        leaveRace();
    }
    // Autumn, Winter, then Spring of the next year.
    EXPECT_EQ(career.season, 0);
    EXPECT_EQ(career.year, 2032);
}

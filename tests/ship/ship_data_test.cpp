// Loading a ship from its ship file and the shipdata row: models, skins,
// tuning, ratings, the variant digit, low-resolution textures, short files
// and bad ship numbers; and the reset before a race.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/foundation/resource_cache.h"
#include "engine/render3d/mesh.h"
#include "engine/render3d/model_slot.h"
#include "engine/render3d/texture.h"
#include "tests/ship/ship_fixture.h"
#include "tools/common/bmp_writer.h"

using namespace stest;

namespace {

// The file name a texture was loaded under ("materials/...").
std::string textureName(const Texture* texture) {
    for (int32_t i = 0; i < textureCache->count(); ++i) {
        if (textureCache->resourceAt(i) != texture) continue;
        const char16_t* name = textureCache->entryAt(i)->name;
        return name ? plat::wideToUtf8(name) : std::string("<unnamed>");
    }
    return "<none>";
}

// Counts filled slots over the whole table. Other objects may hold slots too, so callers compare
// with a count taken beforehand instead of expecting a fixed total.
int32_t usedModelSlots() {
    int32_t used = 0;
    for (int32_t i = 0; i < modelSlotTable.capacity; ++i) used += modelSlotTable.slots[i] != nullptr;
    return used;
}

// A ship file with its nineteen tokens; tokens from `keep` on are left out.
std::string shipFile(const std::string& name, int32_t price, const std::string& farTexture = "ship.bmp",
                     int32_t keep = 19) {
    // The order is what the loader depends on: name, price, top speed, then drag fifth, steering
    // sixth and climb seventh. Mesh and texture names follow in pairs, one for each detail level,
    // nearest first, so `farTexture` is token 15.
    const std::string tokens[19] = {name,       std::to_string(price), "55.5",     "0.25",  "0.98",
                                    "0.015",    "1",                   "ship.g3d", "ship.bmp", "12.5",
                                    "ship.g3d", "ship.bmp",            "40.0",     "ship.g3d", farTexture,
                                    "150.0",    "9",                   "8",        "7"};
    std::string text = "a test ship\n";
    // Each value is quoted on a line of its own. With `keep` at 0 only the heading line is left, a
    // file without a single token.
    for (int32_t i = 0; i < keep; ++i) text += "token " + std::to_string(i + 1) + " \"" + tokens[i] + "\"\n";
    return text;
}

}  // namespace

TEST_F(ShipTest, DemoShipTakesModelsFromItsFileAndDrivingValuesFromTheShipdataRow) {
    Ship& ship = newShip();
    // The arguments are ship number, variant and skin. Ship numbers start at 1, so ship 3 reads
    // row 2 of shipData.
    ship.load(3, 0, 2);
    const ShipDataRow& row = gameManager.shipData[2];
    ASSERT_STREQ(row.name, "Falcon");

    EXPECT_EQ(ship.model, 3);
    EXPECT_STREQ(ship.name, row.name);
    EXPECT_EQ(ship.price, 4500);
    EXPECT_EQ(ship.climb, 1);
    EXPECT_FLOAT_EQ(ship.maxSpeed, row.maxSpeed);
    EXPECT_FLOAT_EQ(ship.baseMaxSpeed, row.maxSpeed);
    // Acceleration is the one driving value compared here that is scaled on loading; top speed and
    // drag are taken from the row unchanged.
    EXPECT_FLOAT_EQ(ship.acceleration, row.acceleration * 1.5f);
    EXPECT_FLOAT_EQ(ship.drag, row.drag);
    // Angles count 4096 to a full turn, and the cast drops the fraction: a steering rate of 0.015
    // gives 61.44, stored as 61.
    const int32_t rate = static_cast<int32_t>(row.steeringRate * 4096.0);
    // If the row's rate came out as 0, six fields that were never filled would pass the comparison
    // below.
    EXPECT_GT(rate, 0);
    for (int32_t v : {ship.pitchRate, ship.yawRate, ship.rollRate, ship.pitchStep, ship.yawStep, ship.rollStep})
        EXPECT_EQ(v, rate);
    EXPECT_EQ(ship.speedRating, row.speedRating);
    EXPECT_EQ(ship.accelRating, row.accelerationRating);
    EXPECT_EQ(ship.controlRating, row.controlRating);

    for (int32_t level = 0; level < 3; ++level) ASSERT_NE(ship.lodSlots[level], -1) << level;
    // Skin 2 replaces the texture of the two nearer levels; the far level keeps the one named in
    // the ship file.
    EXPECT_EQ(textureName(ship.levelTexture(0)), "materials/ship_3_2.bmp");
    EXPECT_EQ(textureName(ship.levelTexture(1)), "materials/ship_3_2.bmp");
    EXPECT_EQ(textureName(ship.levelTexture(2)), "materials/ship.bmp");
    // Depths are 16.16 fixed point, so 10 * ONE is 655360.
    EXPECT_EQ(ship.lodDepth1, 10 * ONE);
    EXPECT_EQ(ship.lodDepth2, 30 * ONE);
    EXPECT_EQ(ship.maxDepth, 200 * ONE);
    // Levels 0 and 1 are enlarged by 1.7, the far level is not.
    const Mesh* near = ship.levelMesh(0);
    const Mesh* far = ship.levelMesh(2);
    ASSERT_TRUE(near && far);
    // This must stop the test on a mismatch, because the loop indexes both meshes with the near
    // mesh's count.
    ASSERT_EQ(near->vertexCount, far->vertexCount);
    for (int32_t i = 0; i < near->vertexCount; ++i) {
        // The far mesh serves as the unscaled reference. The product is cut toward zero, not
        // rounded: 3 becomes 5.1 and then 5, and -3 becomes -5.
        EXPECT_EQ(near->vertices[i].z, static_cast<int32_t>(static_cast<float>(far->vertices[i].z) * 1.7f));
        EXPECT_EQ(near->vertices[i].x, static_cast<int32_t>(static_cast<float>(far->vertices[i].x) * 1.7f));
    }
    EXPECT_EQ(ship.nearZ, 1280);
    EXPECT_EQ(ship.forcedLod, -1);
    EXPECT_EQ(ship.userWords[0], 1);
    EXPECT_EQ(ship.userWords[1], 20 * ONE + ONE / 2);
    EXPECT_EQ(ship.userWords[2], -20 * ONE);
    EXPECT_EQ(ship.userWords[3], 0);
    // This array is indexed by the ship number itself, unlike shipData, which uses the number less
    // one.
    EXPECT_EQ(gameManager.shipTexturesReleased[3], 1);
}

TEST_F(ShipTest, EverySkinOfEveryDemoShipLoads) {
    for (int32_t number = 1; number <= SHIP_COUNT; ++number) {
        for (int32_t skin = 1; skin <= SHIP_SKIN_COUNT; ++skin) {
            // The fixture keeps each ship until TearDown, so later loads run while the earlier
            // ships still hold their model slots.
            Ship& ship = newShip();
            ship.load(number, 0, skin);
            const std::string expected =
                "materials/ship_" + std::to_string(number) + "_" + std::to_string(skin) + ".bmp";
            EXPECT_EQ(textureName(ship.levelTexture(0)), expected);
            EXPECT_EQ(ship.model, number);
        }
    }
}

TEST_F(ShipTest, DemoShipsLoadUnderTheMenuNamesAndTheTubeSetNames) {
    for (int32_t number = 1; number <= SHIP_COUNT; ++number) {
        Ship& menuShip = newShip();
        // The menu ship has to load first: the lines below overwrite the table entry that gives
        // its file name.
        menuShip.load(number, 0, 1);
        EXPECT_EQ(menuShip.model, number);
        EXPECT_NE(menuShip.lodSlots[0], -1);
        // The demo tube set names shipN_1.txt; tube set 3 asks for that too.
        char name[] = "shipN_1.txt";
        name[4] = static_cast<char>('0' + number);
        copyName(gameManager.shipFiles[number - 1], NAME_SIZE, name);
        // Index 6 is the variant digit. Variant 3 turns this '0' into '1' again, so the load opens
        // shipN_1.txt although the table names shipN_0.txt.
        name[6] = '0';
        copyName(gameManager.shipFiles[number - 1], NAME_SIZE, name);
        Ship& raceShip = newShip();
        raceShip.load(number, 3, 1);
        EXPECT_EQ(raceShip.model, number);
        EXPECT_EQ(raceShip.price, menuShip.price);
        EXPECT_EQ(raceShip.climb, menuShip.climb);
    }
}

TEST_F(ShipTest, SkinZeroPicksOneOfTheFiveSkinsAtRandom) {
    std::set<std::string> seen;
    // Fixed seeds make the draws repeatable. Twelve of them need to yield just two different
    // skins, so the test does not depend on an even spread.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        plat::seedRandom(seed);
        Ship& ship = newShip();
        ship.load(3, 0, 0);
        const std::string name = textureName(ship.levelTexture(0));
        EXPECT_EQ(name.rfind("materials/ship_3_", 0), 0u) << name;
        // Both near levels must share a single draw; a separate draw for each could put two skins
        // on one ship.
        EXPECT_EQ(textureName(ship.levelTexture(1)), name);
        seen.insert(name);
    }
    for (const std::string& name : seen) {
        // "materials/ship_3_" is 17 characters long, so index 17 holds the skin digit.
        const char skin = name[17];
        EXPECT_TRUE(skin >= '1' && skin <= '5') << name;
    }
    EXPECT_GE(seen.size(), 2u);
}

TEST_F(ShipTest, PriceIsThreeQuartersAtLevelZero) {
    // 1001 is not a multiple of four, which exposes the rounding: three quarters is 750.75, and
    // the price is cut to 750.
    put("race/ship1.txt", shipFile("Cheap", 1001));
    struct Case {
        int32_t level, price;
    } cases[] = {{0, 750}, {1, 1001}, {2, 1001}};
    for (const Case& c : cases) {
        // The level has to be set before the load, since that is when the price is worked out.
        gameManager.level = c.level;
        Ship& ship = newShip();
        ship.load(1, 0, 1);
        EXPECT_EQ(ship.price, c.price) << "level " << c.level;
    }
}

TEST_F(ShipTest, VariantReplacesTheSixthByteOfTheFileName) {
    copyName(gameManager.shipFiles[0], NAME_SIZE, "shipA_0.txt");
    put("race/shipA_0.txt", shipFile("Zero", 100));
    put("race/shipA_1.txt", shipFile("One", 200));
    // Variant 0 selects the '0' file, and the nonzero variants tried all select '1': 2 and 9 do
    // not look for shipA_2.txt or shipA_9.txt.
    struct Case {
        int32_t variant, price;
    } cases[] = {{0, 100}, {1, 200}, {2, 200}, {9, 200}};
    for (const Case& c : cases) {
        Ship& ship = newShip();
        ship.load(1, c.variant, 1);
        EXPECT_EQ(ship.price, c.price) << "variant " << c.variant;
        EXPECT_EQ(ship.model, 1);
    }
}

TEST_F(ShipTest, LowResolutionTexturesSwapSixtyFourForThirtyTwo) {
    bmpwriter::Picture p;
    p.width = p.height = 32;
    p.bitsPerPixel = 8;
    p.palette.assign(256, bmpwriter::Colour{90, 90, 90, 0});
    p.indices.assign(32 * 32, 3);
    const std::vector<uint8_t> bytes = bmpwriter::encode(p);
    // Built from the byte range because a bitmap contains zero bytes, at which a C string would
    // end.
    put("materials/far_32.bmp", std::string(bytes.begin(), bytes.end()));
    // The ship file asks for far_64.bmp while the test writes only far_32.bmp, so finding the
    // latter shows that the name was changed before loading.
    put("race/ship1.txt", shipFile("Far", 10, "far_64.bmp"));
    gameManager.lowResTextures = 1;
    Ship& ship = newShip();
    ship.load(1, 0, 4);
    EXPECT_EQ(textureName(ship.levelTexture(2)), "materials/far_32.bmp");
    // The skins replace the near textures whatever the option.
    EXPECT_EQ(textureName(ship.levelTexture(0)), "materials/ship_1_4.bmp");
}

TEST_F(ShipTest, ShortShipFileKeepsWhatItReadAndSetsNoModels) {
    struct Case {
        int32_t keep;
        const char* name;
        int32_t price;
        float maxSpeed;
        int32_t climb;
    } cases[] = {
        {0, "", 0, 0.0f, 0}, {2, "Short", 321, 0.0f, 0}, {7, "Short", 321, 55.5f, 1}, {18, "Short", 321, 55.5f, 1}};
    // Fields are filled as tokens arrive, but the model number and slots wait for the complete
    // file: with 18 of 19 tokens the speed is the file's own 55.5 and there is still no model.
    for (const Case& c : cases) {
        put("race/ship2.txt", shipFile("Short", 321, "ship.bmp", c.keep));
        Ship& ship = newShip();
        ship.load(2, 0, 1);
        EXPECT_STREQ(ship.name, c.name) << c.keep;
        EXPECT_EQ(ship.price, c.price) << c.keep;
        EXPECT_FLOAT_EQ(ship.maxSpeed, c.maxSpeed) << c.keep;
        EXPECT_EQ(ship.climb, c.climb) << c.keep;
        EXPECT_EQ(ship.model, -1) << c.keep;
        for (int32_t slot : ship.lodSlots) EXPECT_EQ(slot, -1) << c.keep;
    }
    // The steering token read before the gap fills all six fields.
    put("race/ship2.txt", shipFile("Short", 321, "ship.bmp", 6));
    Ship& ship = newShip();
    ship.load(2, 0, 1);
    // Twice 2048 is the same 4096 steps to a turn: 0.015 gives 61.44, cut to 61.
    EXPECT_EQ(ship.yawRate, static_cast<int32_t>(0.015f * 2.0 * 2048.0));
    EXPECT_EQ(ship.rollStep, ship.yawRate);
    EXPECT_FLOAT_EQ(ship.drag, 0.98f);
}

TEST_F(ShipTest, ShipNumberOutsideOneToSixLoadsNothing) {
    // 0 and 7 are the nearest numbers outside the range. The ship must stay as newShip left it,
    // with model -1 and an empty name.
    for (int32_t number : {-1, 0, 7, 1000}) {
        Ship& ship = newShip();
        ship.load(number, 0, 1);
        EXPECT_EQ(ship.model, -1) << number;
        EXPECT_STREQ(ship.name, "") << number;
        for (int32_t slot : ship.lodSlots) EXPECT_EQ(slot, -1) << number;
    }
}

TEST_F(ShipTest, ReloadingAShipReplacesItsModelSlots) {
    Ship& ship = newShip();
    const int32_t before = usedModelSlots();
    ship.load(4, 0, 1);
    EXPECT_EQ(usedModelSlots(), before + 3);
    ship.load(5, 0, 3);
    // Three more than before, not six: the second load gives back the first ship's slots before or
    // as it takes its own.
    EXPECT_EQ(usedModelSlots(), before + 3);
    EXPECT_EQ(textureName(ship.levelTexture(0)), "materials/ship_5_3.bmp");
    // Destroying the ship frees its slots. It also ends the life of the object `ship` refers to,
    // so the reference must not be used after this.
    ships.clear();
    EXPECT_EQ(usedModelSlots(), before);
}

TEST_F(ShipTest, ResetForRaceSetsTheStartingValues) {
    Ship& ship = newShip();
    ship.load(2, 0, 1);
    ship.allocGhost();
    // The fields set here get values that differ from the ones expected after the reset, so a
    // field the reset skipped would show.
    ship.pitch = ship.yaw = ship.roll = 77;
    ship.speed = 12.0f;
    ship.lap = 3;
    ship.wallTimers[2] = 4;
    ship.isGhost = 1;
    ship.racePosition = 1;
    ship.entryDir = 0;
    ship.lastEntryDir = 2;
    ship.resetForRace();
    EXPECT_EQ(ship.pitch, 0);
    EXPECT_EQ(ship.yaw, 0);
    EXPECT_EQ(ship.roll, 0);
    EXPECT_EQ(ship.speed, 0.0f);
    EXPECT_EQ(ship.lap, 0);
    EXPECT_EQ(ship.climb, 0);
    EXPECT_EQ(ship.wallTimers[2], 0);
    EXPECT_EQ(ship.isGhost, 0);
    EXPECT_EQ(ship.ghostSamples, nullptr);
    EXPECT_EQ(ship.ghostCount, 0);
    EXPECT_EQ(ship.lastEntryDir, -1);
    EXPECT_EQ(ship.wallTimerReload, 10);
    // The reset also forgets the loaded model, so a ship has to be reset first and loaded
    // afterwards, as newShip and its callers do.
    EXPECT_EQ(ship.model, -1);
    EXPECT_EQ(ship.racePosition, 5);
    EXPECT_EQ(ship.entryDir, TUBE_POS_Z);
    EXPECT_EQ(ship.nearZ, 0);
    EXPECT_GE(ship.hoverPhase, 0);
    EXPECT_LT(ship.hoverPhase, 4096);
}

TEST_F(ShipTest, OutOfRangeNumbersFromTheFilesStopAtTheLimits) {
    // 1e30 times 4096 is far beyond 32 bits, and C++ leaves such a float-to-integer cast
    // undefined, so the value has to be limited before it is converted.
    gameManager.shipData[0].steeringRate = 1e30f;
    gameManager.shipData[1].steeringRate = -1e30f;
    Ship& fast = newShip();
    fast.load(1, 0, 1);
    EXPECT_EQ(fast.yawRate, INT32_MAX);
    Ship& back = newShip();
    back.load(2, 0, 1);
    EXPECT_EQ(back.pitchStep, INT32_MIN);
    // A tube radius factor that no tube has still gives a finite wall.
    Ship& ship = newShip();
    TubeSegment piece;
    StaticModel model;
    piece.model = &model;
    piece.travelDir = piece.entryDir = TUBE_POS_Z;
    piece.branchDir = -1;
    // Equal factors are used directly, without a ramp. The wall normally lies 2.5 units from the
    // centre line times this factor, so the ship 100 units out counts as inside and must not be
    // moved.
    piece.speedScaleIn = piece.speedScaleOut = 1e30f;
    piece.points[3] = at(0, 0, 10);
    ship.segment = &piece;
    ship.position = at(100, 0, 5);
    EXPECT_EQ(ship.move(), HIT_NONE);
    EXPECT_EQ(ship.position.x, units(100));
}

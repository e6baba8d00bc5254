// The race\ start-up files, with the demo data and with small fixtures.
#include "game/core/text_reader.h"
#include "tests/gamecore/game_fixture.h"

#include <cstring>

namespace {

using GameData = GameTest;

// A complete setup.txt holds these twelve quoted values in the order loadSetup takes them. The
// fourth, "99", is read and thrown away, the fifth and sixth become 16.16 fixed point, and the
// others are stored as integers. The stored ones are all nonzero, so a field that was read can be
// told from one left at its zero start.
const std::vector<std::string> SETUP_TOKENS = {"1", "7", "1", "99", "1.5", "-0.25", "3", "-4", "5", "4500", "2040", "2"};

// None of the four calls below is loadSetup, yet set-up fields are checked. The fixture's new
// manager starts at zero, so money can only be 3000 if one of these loaders reads setup.txt on its
// way.
TEST_F(GameData, DemoFilesFillTheTables) {
    useDemoData();
    GameManager& g = gameManager;
    g.loadShipData();
    g.initProfiles();
    g.loadCareerTable();
    g.loadDriverNames();

    EXPECT_EQ(g.soundLevel, 2);
    EXPECT_EQ(g.autoStartRace, 0);
    EXPECT_EQ(g.careerFreePicks, 0);
    // The first two display values are 16.16 fixed point, so 1.0 is held as 65536 and 0.5 as
    // 32768; the last two stay plain integers.
    EXPECT_EQ(g.tubeDisplayValues[0], 65536);
    EXPECT_EQ(g.tubeDisplayValues[1], 32768);
    EXPECT_EQ(g.tubeDisplayValues[2], 1);
    EXPECT_EQ(g.tubeDisplayValues[3], 0);
    EXPECT_EQ(g.currentShip, 1);
    EXPECT_EQ(g.money, 3000);
    EXPECT_EQ(g.year, 2031);
    EXPECT_EQ(g.season, 0);
    EXPECT_STREQ(g.shipFiles[0], "ship1.txt");
    EXPECT_STREQ(g.shipFiles[5], "ship6.txt");

    // The career file is a flat run of tokens without row marks, so one token lost or read twice
    // would shift everything after it. Checking the first and the last rows shows that the count
    // held.
    EXPECT_EQ(g.careerCosts[0].entryFee, 100);
    EXPECT_EQ(g.careerCosts[0].prize, 400);
    EXPECT_EQ(g.careerCosts[23].entryFee, 3750);
    EXPECT_EQ(g.shipCosts[0].rent, 0);
    EXPECT_EQ(g.shipCosts[5].rent, 2500);
    EXPECT_EQ(g.shipCosts[5].secondValue, 25000);

    EXPECT_STREQ(g.shipData[0].name, "Sparrow");
    EXPECT_FLOAT_EQ(g.shipData[0].maxSpeed, 60.0f);
    EXPECT_FLOAT_EQ(g.shipData[5].drag, 0.995f);
    EXPECT_EQ(g.shipData[5].controlRating, 2);

    EXPECT_STREQ(g.driverNames[0], "Ada Quill");
    EXPECT_STREQ(g.driverNames[29], "Dora Vask");
}

TEST_F(GameData, SetupTokensLandInTheirFields) {
    // Two more quoted values follow the twelve. They must be left alone: loadSetup takes a fixed
    // number of tokens, not all it can find.
    putRace("setup.txt", quoted(SETUP_TOKENS) + "race values \"1\" \"2\"");
    mount();
    GameManager& g = gameManager;
    g.loadSetup();
    EXPECT_EQ(g.soundLevel, 1);
    EXPECT_EQ(g.autoStartRace, 7);
    EXPECT_EQ(g.careerFreePicks, 1);
    EXPECT_EQ(g.tubeDisplayValues[0], 98304);  // 1.5 in 16.16
    EXPECT_EQ(g.tubeDisplayValues[1], -16384);
    EXPECT_EQ(g.tubeDisplayValues[2], 3);
    EXPECT_EQ(g.tubeDisplayValues[3], -4);
    EXPECT_EQ(g.currentShip, 5);
    EXPECT_EQ(g.money, 4500);
    EXPECT_EQ(g.year, 2040);
    EXPECT_EQ(g.season, 2);
    // The text names no ship files, so loadSetup builds these names itself from the ship number,
    // counted from one: index 0 gives ship1.txt.
    for (int s = 0; s < SHIP_COUNT; ++s) EXPECT_EQ(std::string(g.shipFiles[s]), "ship" + std::to_string(s + 1) + ".txt");
}

TEST_F(GameData, ShortSetupKeepsWhatItReadAndNoShipFiles) {
    GameManager& g = gameManager;
    // Each pass cuts the list after a different token, from none up to eleven, so every field is
    // once the first one missing.
    for (size_t present = 0; present < SETUP_TOKENS.size(); ++present) {
        // Without a new manager, values read in the pass before would still be there and could
        // hide a token that was not read this time.
        destroyGameManager();
        constructGameManager();
        // These two marks stand for earlier contents. The season is the last token and so is
        // missing in every pass; it has to stay 3.
        std::strcpy(g.shipFiles[2], "kept.txt");
        g.season = 3;
        std::vector<std::string> tokens(SETUP_TOKENS.begin(), SETUP_TOKENS.begin() + static_cast<long>(present));
        // The open quote starts a token that never closes. It has to count as missing, not as an
        // empty value that would be stored as zero.
        putRace("setup.txt", quoted(tokens) + "\"");  // a dangling quote ends it
        mount();
        g.loadSetup();
        // The three arrays run parallel to the tokens, with a zero filling the place of the
        // dropped fourth one, so that index i is also the token's position.
        int32_t got[] = {g.soundLevel, g.autoStartRace, g.careerFreePicks, 0, g.tubeDisplayValues[0],
                         g.tubeDisplayValues[1], g.tubeDisplayValues[2], g.tubeDisplayValues[3], g.currentShip,
                         g.money, g.year, g.season};
        int32_t full[] = {1, 7, 1, 0, 98304, -16384, 3, -4, 5, 4500, 2040, 2};
        int32_t before[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
        for (size_t i = 0; i < 12; ++i) {
            if (i == 3) continue;  // read and dropped
            // With five tokens present, value 5 (i = 4) must be 98304, while value 6 (i = 5) must
            // still be 0.
            EXPECT_EQ(got[i], i < present ? full[i] : before[i]) << present << " tokens, value " << i + 1;
        }
        // The ship file names are filled in only after the twelfth token, so a short file leaves
        // both the marked name and the empty one as they were.
        EXPECT_STREQ(g.shipFiles[2], "kept.txt") << present;
        EXPECT_STREQ(g.shipFiles[0], "") << present;
    }
}

TEST_F(GameData, SetupNumbersThatIndexTablesAreStoredOnlyInRange) {
    GameManager& g = gameManager;
    // The rows try the highest accepted values (race 24, ship 6, season 3), then one above them,
    // one below the lowest, and numbers too large for 32 bits. A refused value leaves the field as
    // it was, which is why the wanted ship is then 1.
    struct Case {
        const char *race, *ship, *season;
        int32_t wantRace, wantShip, wantSeason;
    } cases[] = {
        {"24", "6", "3", 24, 6, 3},
        {"25", "7", "4", 0, 1, 0},
        {"-1", "0", "-1", 0, 1, 0},
        {"99999999999", "-99999999999", "999", 0, 1, 0},
    };
    for (const Case& c : cases) {
        destroyGameManager();
        constructGameManager();
        // A new manager has ship 0, which is itself out of range here. Starting from 1 shows that
        // a refused "0" was not stored.
        g.currentShip = 1;
        putRace("setup.txt", quoted({"1", c.race, "0", "0", "1", "1", "0", "0", c.ship, "10", "2031", c.season}));
        mount();
        g.loadSetup();
        EXPECT_EQ(g.autoStartRace, c.wantRace) << c.race;
        EXPECT_EQ(g.currentShip, c.wantShip) << c.ship;
        EXPECT_EQ(g.season, c.wantSeason) << c.season;
        EXPECT_EQ(g.year, 2031) << "reading goes on past a value out of range";
        EXPECT_STREQ(g.shipFiles[5], "ship6.txt");
    }
}

TEST_F(GameData, MissingFilesChangeNothing) {
    // The test has put no files in the folder, so every loader below fails to find its own. The
    // marks set next show that a loader neither clears its table first nor writes defaults.
    mount();
    GameManager& g = gameManager;
    g.money = 12;
    g.careerCosts[3].prize = 7;
    std::strcpy(g.driverNames[0], "Kept");
    std::strcpy(g.shipData[1].name, "Kept");
    g.loadSetup();
    g.loadCareerTable();
    g.loadShipData();
    g.loadDriverNames();
    EXPECT_EQ(g.money, 12);
    EXPECT_EQ(g.careerCosts[3].prize, 7);
    EXPECT_STREQ(g.driverNames[0], "Kept");
    EXPECT_STREQ(g.shipData[1].name, "Kept");
    EXPECT_STREQ(g.shipFiles[0], "");
}

TEST_F(GameData, CareerTableStopsAtTheFirstMissingToken) {
    std::vector<std::string> tokens;
    // Race r gets an entry fee of r * 10 and a prize of r * 100, so a swapped pair or a shifted
    // row shows at once: race 24 must hold 240 and 2400.
    for (int r = 1; r <= 24; ++r) {
        tokens.push_back(std::to_string(r * 10));
        tokens.push_back(std::to_string(r * 100));
    }
    tokens.push_back("50");
    tokens.push_back("60");
    tokens.push_back("70");  // ship 2's rent; its second value is missing
    putRace("career.txt", quoted(tokens));
    mount();
    GameManager& g = gameManager;
    // Negative numbers occur nowhere in the file, so these two can survive only if nothing was
    // written over them.
    g.shipCosts[1].secondValue = -5;
    g.shipCosts[2].rent = -6;
    g.loadCareerTable();
    EXPECT_EQ(g.careerCosts[0].entryFee, 10);
    EXPECT_EQ(g.careerCosts[0].prize, 100);
    EXPECT_EQ(g.careerCosts[23].entryFee, 240);
    EXPECT_EQ(g.careerCosts[23].prize, 2400);
    EXPECT_EQ(g.shipCosts[0].rent, 50);
    EXPECT_EQ(g.shipCosts[0].secondValue, 60);
    // A row is not held back until it is complete: the rent is stored as soon as it is read,
    // although its partner never comes.
    EXPECT_EQ(g.shipCosts[1].rent, 70);
    EXPECT_EQ(g.shipCosts[1].secondValue, -5);
    EXPECT_EQ(g.shipCosts[2].rent, -6);
}

TEST_F(GameData, ShipDataRowsAndAShortRow) {
    // Only quoted text counts as a token, so the row numbers in "ship 1:" are skipped. A row is a
    // name, four decimals and three whole numbers; the second stops after its third decimal, the
    // drag.
    std::string text = "ship 1: \"Light\" \"1.5\" \"2.25\" \"0.5\" \"3\" \"4\" \"5\" \"6\"\n"
                       "ship 2: \"Heavy one\" \"10\" \"20\" \"30\"";
    putRace("shipdata.txt", text);
    mount();
    GameManager& g = gameManager;
    g.shipData[1].steeringRate = 9.0f;
    g.shipData[1].speedRating = 9;
    std::strcpy(g.shipData[2].name, "Untouched");
    g.loadShipData();
    const ShipDataRow& a = g.shipData[0];
    EXPECT_STREQ(a.name, "Light");
    // Exact comparison works because 1.5, 2.25 and 0.5 have exact binary forms. The demo drag of
    // 0.995 has none and is compared with EXPECT_FLOAT_EQ.
    EXPECT_EQ(a.maxSpeed, 1.5f);
    EXPECT_EQ(a.acceleration, 2.25f);
    EXPECT_EQ(a.drag, 0.5f);
    EXPECT_EQ(a.steeringRate, 3.0f);
    EXPECT_EQ(a.speedRating, 4);
    EXPECT_EQ(a.accelerationRating, 5);
    EXPECT_EQ(a.controlRating, 6);
    const ShipDataRow& b = g.shipData[1];
    EXPECT_STREQ(b.name, "Heavy one");
    EXPECT_EQ(b.maxSpeed, 10.0f);
    EXPECT_EQ(b.drag, 30.0f);
    EXPECT_EQ(b.steeringRate, 9.0f);
    EXPECT_EQ(b.speedRating, 9);
    EXPECT_STREQ(g.shipData[2].name, "Untouched");
}

TEST_F(GameData, DriverNamesTakeAtMostThirty) {
    GameManager& g = gameManager;
    struct Case {
        int names;
        int stored;
    } cases[] = {{40, 30}, {30, 30}, {5, 5}, {0, 0}};
    for (const Case& c : cases) {
        destroyGameManager();
        constructGameManager();
        // Marking every entry shows where the loader stopped: with five names, entry 4 is "Driver
        // 4" and entry 5 still says "before".
        for (auto& n : g.driverNames) std::strcpy(n, "before");
        std::vector<std::string> names;
        for (int i = 0; i < c.names; ++i) names.push_back("Driver " + std::to_string(i));
        putRace("names.txt", quoted(names));
        mount();
        g.loadDriverNames();
        for (int i = 0; i < DRIVER_NAME_COUNT; ++i)
            EXPECT_EQ(std::string(g.driverNames[i]), i < c.stored ? "Driver " + std::to_string(i) : "before")
                << c.names << " names, entry " << i;
    }
}

TEST_F(GameData, OverlongNamesAreCutToTheirFields) {
    std::string longName(80, 'x');
    putRace("names.txt", "\"" + longName + "\" \"second\"");
    putRace("shipdata.txt", "\"" + std::string(300, 'y') + "\" \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\"");
    mount();
    GameManager& g = gameManager;
    // The file has only two names, so the third entry must stay untouched.
    std::strcpy(g.driverNames[2], "after");
    g.loadDriverNames();
    g.loadShipData();
    // A name keeps at most 31 characters, which leaves room for the terminating zero.
    EXPECT_EQ(std::string(g.driverNames[0]), std::string(31, 'x'));
    EXPECT_STREQ(g.driverNames[1], "second");
    EXPECT_STREQ(g.driverNames[2], "after") << "the long name must not spill into the next one";
    EXPECT_EQ(std::string(g.shipData[0].name), std::string(31, 'y'));
    // The cut must not leave the rest of the long token in the stream: the speed has to come from
    // the next token, "1", and the last rating from "7".
    EXPECT_EQ(g.shipData[0].maxSpeed, 1.0f);
    EXPECT_EQ(g.shipData[0].controlRating, 7);
}

TEST_F(GameData, BuiltInDescriptions) {
    GameManager& g = gameManager;
    // The texts are built in, so no file system is mounted here.
    g.setDescriptions();
    EXPECT_STREQ(g.raceDescriptions[0], "Simple one-plane track \nfor beginners.");
    EXPECT_STREQ(g.raceDescriptions[12], "Watch out \nfor it's sharp turns.");
    EXPECT_STREQ(g.raceDescriptions[18], "Good luck.");
    EXPECT_STREQ(g.raceDescriptions[23], "Every pilot's dream. \nDo you have what it takes?");
    EXPECT_STREQ(g.shipDescriptions[0], "A light ship available for free. \nYou get what you pay for.");
    EXPECT_STREQ(g.shipDescriptions[5], "Absolute winner. \nA real man's ship.");
    // Every entry filled, and distinct, so that no line was skipped or doubled.
    for (int r = 0; r < RACE_COUNT; ++r) {
        size_t n = std::strlen(g.raceDescriptions[r]);
        // This has to stop the test on an empty text: n - 1 would wrap around in the unsigned type
        // and index far outside the array.
        ASSERT_GT(n, 0u) << r;
        EXPECT_NE(std::strchr(".!?", g.raceDescriptions[r][n - 1]), nullptr) << r;
        for (int o = 0; o < r; ++o) EXPECT_STRNE(g.raceDescriptions[r], g.raceDescriptions[o]) << r;
    }
    // Unlike the races, ships are compared only with their neighbour, which catches a line entered
    // twice in a row.
    for (int s = 1; s < SHIP_COUNT; ++s) EXPECT_STRNE(g.shipDescriptions[s], g.shipDescriptions[s - 1]);
}

TEST_F(GameData, ShipTextureFlagsReset) {
    GameManager& g = gameManager;
    // A new manager already has zeros here, so without this the test would pass even if the reset
    // did nothing.
    for (int32_t& f : g.shipTexturesReleased) f = 1;
    g.resetShipTextureFlags();
    for (int32_t f : g.shipTexturesReleased) EXPECT_EQ(f, 0);
}

}  // namespace

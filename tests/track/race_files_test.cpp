// Reading the race file and the tube-set file: every field in its place,
// the file names, the low-resolution texture names, the quiet stop at the
// first missing token, and the demo data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/track/track_fixture.h"

using namespace ttest;

namespace {

std::vector<std::string> fullRaceTokens() {
    return {"A name that runs well past thirty-one characters",
            "5", "6",                  // menu values
            "1", "2", "3", "4",        // season values
            "0",                       // tube set
            "9",                       // unused
            "4",                       // laps
            "8",                       // unused
            "3",                       // rivals' ship
            "2", "0000s3g0g4", "0001", // layout lines
            "0",                       // closing slot
            "3", "first", "first b", "second", "second b", "third", "third b",
            "1", "hidden", "hidden b"};
}

}  // namespace

TEST_F(TrackTest, RaceFileFieldsGoToTheirPlaces) {
    put("tubeset0.txt", quoted(builderTubeSet()));
    put("race01.txt", quoted(fullRaceTokens()));
    // Entry 5 is past the three messages in the file, so the loop at the end can tell whether
    // loading clears the old table.
    race->trackMessages[5] = TrackMessage{"stale", "stale"};
    // A value no segment has, so that the 2 expected below must come from the load.
    race->closingSegmentIndex = -7;
    race->loadRaceFile();

    // The name is cut to its first 31 characters.
    EXPECT_STREQ(race->trackName, "A name that runs well past thir");
    EXPECT_EQ(race->tubeSetNumber, 0);
    EXPECT_EQ(race->segmentSize, 10 * ONE);  // the tube set was read on the way
    EXPECT_EQ(race->lapCount, 4);
    EXPECT_EQ(race->rivalShipModel, 3);
    EXPECT_STREQ(race->layoutLine, "0001");
    // After its four header characters the first layout line holds three pieces of two characters
    // each: s3, g0 and g4.
    ASSERT_EQ(race->segmentCount, 3);
    EXPECT_EQ(race->firstSegment, segment(0));
    // The closing slot's segment leads back to the start.
    EXPECT_EQ(segment(2)->next, segment(0));
    EXPECT_EQ(race->closingSegmentIndex, 2);
    // "0001" copied slot 0 into slot 0 and built nothing more.
    EXPECT_EQ(race->layoutSlots[0], segment(2));

    // Messages are stored from entry 1; entry 0 stays empty.
    EXPECT_STREQ(race->trackMessages[0].line1, "");
    EXPECT_STREQ(race->trackMessages[1].line1, "first");
    EXPECT_STREQ(race->trackMessages[1].line2, "first b");
    EXPECT_STREQ(race->trackMessages[3].line1, "third");
    EXPECT_STREQ(race->trackMessages[3].line2, "third b");
    for (int e = 4; e < TRACK_MESSAGE_COUNT; ++e) {
        EXPECT_STREQ(race->trackMessages[e].line1, "") << e;
        EXPECT_STREQ(race->trackMessages[e].line2, "") << e;
    }
}

TEST_F(TrackTest, AMessageCountAboveNineReadsNineEntries) {
    // The tokens follow the order of fullRaceTokens, with no layout lines, closing slot 0 and a
    // message count of 12.
    std::vector<std::string> t = {"M", "0", "0", "1", "1", "1", "1", "0", "0", "2", "0", "1", "0", "0", "12"};
    // All twelve pairs are really in the file, so reading stops at nine because of the limit and
    // not because the tokens run out.
    for (int e = 1; e <= 12; ++e) t.insert(t.end(), {"line " + std::to_string(e), "b"});
    put("race01.txt", quoted(t));
    race->loadRaceFile();
    EXPECT_STREQ(race->trackMessages[1].line1, "line 1");
    EXPECT_STREQ(race->trackMessages[9].line1, "line 9");
}

TEST_F(TrackTest, RaceAndTubeSetNumbersNameTheirFiles) {
    struct Case {
        int32_t race;
        const char* file;
    };
    // 1 and 7 need the leading zero, 10 and 24 fill both digits. Each file holds its own name as
    // the track name, so opening the wrong one shows up in the comparison.
    for (const Case& c : {Case{1, "race01.txt"}, Case{7, "race07.txt"}, Case{24, "race24.txt"}, Case{10, "race10.txt"}}) {
        put(c.file, quoted({std::string("track of ") + c.file}));
        gameManager.currentTrack = c.race;
        race->loadRaceFile();
        EXPECT_EQ(std::string(race->trackName), std::string("track of ") + c.file);
    }
    for (int32_t set : {3, 9}) {
        // The mode is derived from the set number, 23 for set 3 and 29 for set 9, to show which
        // file was read.
        put("tubeset" + std::to_string(set) + ".txt", quoted({std::to_string(set + 20)}));
        race->loadTubeset(set);
        EXPECT_EQ(race->tubeMode, set + 20);
    }
}

TEST_F(TrackTest, NumbersWithoutATwoDigitOrOneDigitNameReadNothing) {
    // '0' + 10 is ':' and '0' - 1 is '/': such names would reach other
    // files (or other folders), so these numbers have none.
    put("tubeset:.txt", quoted({"7"}));
    race->tubeMode = 1;
    race->loadTubeset(10);
    race->loadTubeset(-1);
    EXPECT_EQ(race->tubeMode, 1);
    // The name that -1 would produce: -1 / 10 is 0, giving '0', and -1 % 10 is -1, giving '/'.
    // Likewise 100 would need the tens digit ':' and -10 the tens digit '/'.
    put("race0/.txt", quoted({"sneaky"}));
    for (int32_t r : {-1, 100, -10}) {
        gameManager.currentTrack = r;
        race->loadRaceFile();
        EXPECT_STREQ(race->trackName, "") << r;
    }
}

TEST_F(TrackTest, ARaceFileThatStopsEarlyKeepsWhatItRead) {
    struct Case {
        size_t tokens;
        const char* name;
        int32_t laps;
        int32_t rival;
        int32_t segments;
        bool closed;
        const char* message1;
    };
    // Each row gives how many leading tokens of fullRaceTokens the file holds, then the state
    // expected after loading it. Between 9 and 10 tokens only the laps change, from the preset 2
    // to the 4 in the file.
    const Case cases[] = {
        {0, "", 2, 0, 0, false, ""},
        {1, "A name that runs well past thir", 2, 0, 0, false, ""},
        {9, "A name that runs well past thir", 2, 0, 0, false, ""},  // stops before the laps
        {10, "A name that runs well past thir", 4, 0, 0, false, ""},
        {13, "A name that runs well past thir", 4, 3, 0, false, ""},
        {14, "A name that runs well past thir", 4, 3, 3, false, ""},  // one of two lines, no closing slot
        {16, "A name that runs well past thir", 4, 3, 3, true, ""},
        {19, "A name that runs well past thir", 4, 3, 3, true, "first"},  // stops inside the table
    };
    const std::vector<std::string> all = fullRaceTokens();
    for (const Case& c : cases) {
        // All rows share one race object, and a short file leaves unread fields alone. Without
        // these resets a row could pass on values left by the row before.
        race->freeTrack();
        *race->trackName = 0;
        race->lapCount = 2;  // as the set-up leaves it
        race->rivalShipModel = 0;
        race->trackMessages[1] = TrackMessage{};
        put("tubeset0.txt", quoted(builderTubeSet()));
        put("race01.txt", quoted(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.tokens))));
        race->loadRaceFile();
        SCOPED_TRACE(c.tokens);
        EXPECT_STREQ(race->trackName, c.name);
        EXPECT_EQ(race->lapCount, c.laps);
        EXPECT_EQ(race->rivalShipModel, c.rival);
        EXPECT_EQ(race->segmentCount, c.segments);
        // The first segment has a previous one only once the closing slot has been read. The count
        // is tested first so that firstSegment is not followed when nothing was built.
        EXPECT_EQ(race->segmentCount > 0 && race->firstSegment->previous != nullptr, c.closed);
        EXPECT_STREQ(race->trackMessages[1].line1, c.message1);
    }
}

TEST_F(TrackTest, TubeSetFieldsGoToTheirPlaces) {
    // Marks a name beyond the two materials in the file; the loop over the unused entries below
    // expects it to be emptied.
    race->materialNames[5][0] = 'x';
    tubePieceDefs[tubePieceIndex('Z')].speedSelectIn = 77;  // not named by the set: kept
    // In order: the mode, the segment size, the number of definitions, and for each a letter, a
    // model, a texture, two speed selectors and ten point values. Then come the material count
    // with its names and the six ship files.
    put("tubeset4.txt", quoted({"2", "2.3",
                                "3",
                                "g", "bend_model", "panel_64.bmp", "1", "2", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                // No letter: the tokens land in the previous definition.
                                "#", "other_model", "other.bmp", "3", "4", "9", "9", "9", "9", "9", "9", "9", "9", "9", "8",
                                "Q", "q_model", "q.bmp", "0", "0", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1",
                                "2", "tube.bmp", "crate.bmp",
                                "a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "a ship file name past thirty-one chars"}));
    race->loadTubeset(4);
    EXPECT_EQ(race->tubeMode, 2);
    // 2.3 x 65536 = 150732.8 and its half 75366.4, both truncated.
    EXPECT_EQ(race->segmentSize, 150732);
    EXPECT_EQ(race->halfSegment, 75366);

    const TubePieceDef& g = tubePieceDefs[tubePieceIndex('g')];
    // The tokens after "#" have replaced everything read for g, so "bend_model" is gone.
    EXPECT_STREQ(g.modelName, "other_model");
    EXPECT_STREQ(g.textureName, "other.bmp");
    EXPECT_EQ(g.speedSelectIn, 3);
    EXPECT_EQ(g.speedSelectOut, 4);
    EXPECT_EQ(g.pointZX[0][0], 9);
    // The ten point values fill five pairs in order, so this is the tenth, the only 8 among the
    // nines.
    EXPECT_EQ(g.pointZX[4][1], 8);
    const TubePieceDef& q = tubePieceDefs[tubePieceIndex('Q')];
    EXPECT_STREQ(q.modelName, "q_model");
    EXPECT_EQ(q.pointZX[3][0], 1);
    EXPECT_EQ(tubePieceDefs[tubePieceIndex('Z')].speedSelectIn, 77);

    EXPECT_EQ(race->materialCount, 2);
    EXPECT_STREQ(race->materialNames[0], "tube.bmp");
    EXPECT_STREQ(race->materialNames[1], "crate.bmp");
    EXPECT_NE(race->materialTextures[0], nullptr);
    EXPECT_NE(race->materialTextures[1], nullptr);
    // Two names must give two textures, not the same one twice.
    EXPECT_NE(race->materialTextures[0], race->materialTextures[1]);
    for (int m = 2; m < MATERIAL_COUNT; ++m) {
        EXPECT_STREQ(race->materialNames[m], "") << m;
        EXPECT_EQ(race->materialTextures[m], nullptr) << m;
    }
    EXPECT_STREQ(gameManager.shipFiles[0], "a.txt");
    // Cut to 31 characters, like the track name.
    EXPECT_STREQ(gameManager.shipFiles[5], "a ship file name past thirty-on");
}

TEST_F(TrackTest, DefinitionTokensBeforeAnyLetterAreDropped) {
    // The "#" block has no earlier definition to land in, yet its tokens must still be consumed;
    // otherwise "s" would not be read as the letter of the second definition.
    put("tubeset0.txt", quoted({"0", "10", "2",
                                "#", "lost", "lost.bmp", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1",
                                "s", "kept", "", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
    race->loadTubeset(0);
    EXPECT_STREQ(tubePieceDefs[tubePieceIndex('s')].modelName, "kept");
    // Goes through the whole table, so that "lost" stored under some other letter would be
    // noticed.
    for (const TubePieceDef& def : tubePieceDefs) {
        if (&def != &tubePieceDefs[tubePieceIndex('s')]) {
            EXPECT_STREQ(def.modelName, "");
        }
    }
}

TEST_F(TrackTest, LowResolutionOptionRenamesOnlySixtyFourTexelPictures) {
    struct Case {
        const char* read;
        const char* lowRes;
    };
    // Only a 64 directly before the extension becomes 32. In "tube64x.bmp" it stands elsewhere,
    // and "a.b" and the empty name are too short to hold one.
    const Case cases[] = {
        {"tube_64.bmp", "tube_32.bmp"}, {"tube64x.bmp", "tube64x.bmp"}, {"tile.bmp", "tile.bmp"},
        {"64.bmp", "32.bmp"},           {"a.b", "a.b"},                 {"", ""},
    };
    for (int option : {0, 1}) {
        for (const Case& c : cases) {
            gameManager.lowResTextures = option;
            // The file ends right after the texture name, which is enough because a definition
            // keeps the fields read before the tokens run out.
            put("tubeset0.txt", quoted({"0", "10", "1", "s", "m", c.read}));
            race->loadTubeset(0);
            EXPECT_STREQ(tubePieceDefs[tubePieceIndex('s')].textureName, option ? c.lowRes : c.read) << c.read;
        }
    }
}

TEST_F(TrackTest, ATubeSetThatStopsEarlyKeepsWhatItRead) {
    // A missing file keeps everything.
    race->tubeMode = 2;
    race->segmentSize = 5;
    // No tubeset6.txt has been written yet, so this is the missing-file case.
    race->loadTubeset(6);
    EXPECT_EQ(race->tubeMode, 2);
    EXPECT_EQ(race->segmentSize, 5);

    // The mode is cleared once the file is open, even without a token.
    put("tubeset6.txt", "no tokens at all");
    // The text has no quoted token, so the size stays at the 5 set above while the mode goes from
    // 2 to 0.
    race->loadTubeset(6);
    EXPECT_EQ(race->tubeMode, 0);
    EXPECT_EQ(race->segmentSize, 5);

    // Stopping inside the materials: the first is loaded, the unread rest
    // holds nothing.
    race->materialNames[3][0] = 'q';
    // Announces five materials but names one. The count is kept as read, so materialCount is 5
    // although only entry 0 has a texture.
    put("tubeset6.txt", quoted({"1", "4.0", "0", "5", "tube.bmp"}));
    race->loadTubeset(6);
    EXPECT_EQ(race->tubeMode, 1);
    EXPECT_EQ(race->halfSegment, 2 * ONE);
    EXPECT_EQ(race->materialCount, 5);
    EXPECT_NE(race->materialTextures[0], nullptr);
    for (int m = 1; m < MATERIAL_COUNT; ++m) EXPECT_EQ(race->materialTextures[m], nullptr) << m;
    // The ship files come after the materials and are not reached.
    EXPECT_STREQ(gameManager.shipFiles[0], "");
}

TEST_F(TrackTest, MaterialsHoldOneReferenceEachUntilReleased) {
    useBuilderTubeSet();
    Texture* tube = race->materialTextures[0];
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(textureCache->refCount(tube), 1);
    // Reading the set again without a teardown keeps a single reference.
    race->loadTubeset(0);
    EXPECT_EQ(race->materialTextures[0], tube);
    EXPECT_EQ(textureCache->refCount(tube), 1);
    race->releaseMaterials();
    EXPECT_EQ(race->materialTextures[0], nullptr);
    // Releasing drops the textures but keeps the names.
    EXPECT_STREQ(race->materialNames[0], "tube.bmp");
    // That was the last reference, so the cache no longer finds the picture.
    EXPECT_EQ(textureCache->find(u"materials/tube.bmp", 0), -1);
}

// Writes no files of its own: the expected values come from the demo data and have to follow
// changes made there.
TEST_F(TrackTest, DemoRaceAndTubeSetRead) {
    gameManager.currentTrack = 1;
    race->loadRaceFile();
    EXPECT_STREQ(race->trackName, "Demo Ring");
    EXPECT_EQ(race->tubeSetNumber, 1);
    EXPECT_EQ(race->lapCount, 3);
    EXPECT_EQ(race->rivalShipModel, 1);
    EXPECT_STREQ(race->trackMessages[1].line1, "Checkpoint ahead");
    EXPECT_STREQ(race->trackMessages[2].line1, "");

    // From here on the values belong to tube set 1, which loadRaceFile read because the race file
    // names it.
    EXPECT_EQ(race->tubeMode, 0);
    EXPECT_EQ(race->segmentSize, 10 * ONE);
    EXPECT_EQ(race->halfSegment, 5 * ONE);
    EXPECT_STREQ(tubePieceDefs[tubePieceIndex('s')].modelName, "tube_straight");
    EXPECT_STREQ(tubePieceDefs[tubePieceIndex('g')].modelName, "tube_bend");
    EXPECT_EQ(tubePieceDefs[tubePieceIndex('g')].pointZX[3][1], 2);
    EXPECT_STREQ(tubePieceDefs[tubePieceIndex('M')].textureName, "crate.bmp");
    EXPECT_EQ(race->materialCount, 2);
    EXPECT_STREQ(race->materialNames[1], "crate.bmp");
    EXPECT_STREQ(gameManager.shipFiles[5], "ship6_1.txt");

    // Loads a second race over the first without freeTrack; the name and the laps, 3 before, must
    // be replaced.
    gameManager.currentTrack = 2;
    race->loadRaceFile();
    EXPECT_STREQ(race->trackName, "Demo Knot");
    EXPECT_EQ(race->lapCount, 2);
}

// Recorded runs: the ghost buffer, the ghost file written and read back
// (field by field, and against a file laid out byte by byte), files that
// are short, too long or lie about their count, the replay between two
// samples, and the progress through a segment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/file_system.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "tests/ship/ship_fixture.h"

using namespace stest;

namespace {

// Little-endian bytes of a ghost file, built field by field.
struct GhostBytes {
    std::string bytes;
    // Low byte first: 0x01020304 is stored as 04 03 02 01.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    }
    void u16(uint16_t v) {
        bytes += static_cast<char>(v);
        bytes += static_cast<char>(v >> 8);
    }
    // One sample takes 20 bytes: three 32-bit coordinates, three 16-bit angles, the lap byte and a
    // zero byte that fills it up.
    void sample(int32_t x, int32_t y, int32_t z, int16_t pitch, int16_t yaw, int16_t roll, int8_t lap) {
        u32(static_cast<uint32_t>(x));
        u32(static_cast<uint32_t>(y));
        u32(static_cast<uint32_t>(z));
        u16(static_cast<uint16_t>(pitch));
        u16(static_cast<uint16_t>(yaw));
        u16(static_cast<uint16_t>(roll));
        bytes += static_cast<char>(lap);
        bytes += '\0';
    }
    // The field is 30 bytes whatever the name: shorter names are padded with zeros, longer ones
    // are cut and then have no terminator.
    void name(const std::string& n) {
        std::string field = n.substr(0, 30);
        field.resize(30, '\0');
        bytes += field;
    }
};

// The tests below read an empty result as "no such file was written".
std::string fileBytes(const std::string& path) { return testzip::readFile(path); }

class GhostTest : public ShipTest {
protected:
    // Each login folder gets a placeholder file so that it exists before a ghost is written into
    // it.
    void SetUp() override {
        ShipTest::SetUp();
        for (int slot = 1; slot <= 4; ++slot) put("timetrial/Login_" + std::to_string(slot) + "/.keep", "");
    }
    // Slots count from 1 while activeProfile counts from 0, so profile 2 writes into Login_3.
    std::string ghostPath(int slot, const std::string& name) const {
        return folder() + "/timetrial/Login_" + std::to_string(slot) + "/" + name;
    }
    // A ship that recorded n samples along a made-up run.
    Ship& recorded(int32_t n) {
        Ship& ship = newShip();
        ship.load(4, 0, 1);
        ship.allocGhost();
        for (int32_t i = 0; i < n; ++i) {
            // The run starts at negative x and crosses zero between samples 4 and 5 (-20000, then
            // 50000), so both signs go through the file.
            ship.position = {static_cast<int64_t>(i) * 70000 - 300000, -i * 1234, static_cast<int64_t>(i) * 0x30000};
            ship.pitch = i * 3 - 100;
            ship.yaw = i * 37 - 2000;
            ship.roll = -i * 11;
            // The lap goes up every 50 samples, so a run of 120 covers laps 1 to 3.
            ship.lap = 1 + i / 50;
            ship.recordGhostSample();
        }
        // Samples are 8 ticks apart. With 120 of them the last is at tick 952 and the run ends at
        // 957, before the next would be due.
        ship.ghostTime = n * 8 - 3;
        return ship;
    }
};

}  // namespace

TEST_F(GhostTest, WrittenRunReadsBackFieldByField) {
    gameManager.activeProfile = 2;
    // The name has 36 characters and the file keeps 30, which here includes the space after
    // "name".
    copyName(gameManager.profiles[2].name, NAME_SIZE, "A pilot with a very long name indeed");
    Ship& ship = recorded(120);
    ship.writeGhostFile("race07.gst");

    const std::string path = ghostPath(3, "race07.gst");
    // Time and count, 120 samples, the name and the ship number: 2442 bytes.
    EXPECT_EQ(fileBytes(path).size(), 8u + 20u * 120u + 30u + 4u);
    Ship& ghost = newShip();
    ghost.allocGhost();
    ASSERT_EQ(ghost.readGhostFile(path.c_str()), 1);
    EXPECT_EQ(ghost.isGhost, 1);
    EXPECT_EQ(ghost.ghostTime, ship.ghostTime);
    // Stops the test on a wrong count, before the loop compares samples that were not read.
    ASSERT_EQ(ghost.ghostCount, 120);
    // The model comes from the ship number at the end of the file; this ship was never loaded.
    EXPECT_EQ(ghost.model, 4);
    EXPECT_EQ(std::string(ghost.name), std::string("A pilot with a very long name indeed").substr(0, 30));
    for (int32_t i = 0; i < 120; ++i) {
        const GhostSample& a = ship.ghostSamples[i];
        const GhostSample& b = ghost.ghostSamples[i];
        EXPECT_EQ(a.x, b.x) << i;
        EXPECT_EQ(a.y, b.y) << i;
        EXPECT_EQ(a.z, b.z) << i;
        EXPECT_EQ(a.pitch, b.pitch) << i;
        EXPECT_EQ(a.yaw, b.yaw) << i;
        EXPECT_EQ(a.roll, b.roll) << i;
        EXPECT_EQ(a.lap, b.lap) << i;
    }
}

TEST_F(GhostTest, FileLayoutIsLittleEndianFieldByField) {
    GhostBytes g;
    g.u32(0x01020304);
    g.u32(2);
    // The values make mistakes visible: 0x12345678 has four different bytes, 0x7FFFFFFF is the
    // largest coordinate, and the negative angles and lap need their sign kept.
    g.sample(-0x10000, 0x7FFFFFFF, 0x12345678, -170, 4000, -4096, 3);
    g.sample(5, -6, 7, 1, -2, 3, -1);
    g.name("Ace");
    g.u32(6);

    // Written: the same bytes come out of a ship holding those values.
    gameManager.activeProfile = 0;
    copyName(gameManager.profiles[0].name, NAME_SIZE, "Ace");
    Ship& ship = newShip();
    ship.allocGhost();
    ship.ghostTime = 0x01020304;
    ship.model = 6;
    ship.position = {-0x10000, 0x7FFFFFFF, 0x12345678};
    ship.pitch = -170;
    ship.yaw = 4000;
    ship.roll = -4096;
    ship.lap = 3;
    ship.recordGhostSample();
    ship.position = {5, -6, 7};
    ship.pitch = 1;
    ship.yaw = -2;
    ship.roll = 3;
    ship.lap = -1;
    ship.recordGhostSample();
    ship.writeGhostFile("layout.gst");
    EXPECT_EQ(fileBytes(ghostPath(1, "layout.gst")), g.bytes);

    // Read: each field lands where the layout puts it.
    put("laid_out.gst", g.bytes);
    Ship& ghost = newShip();
    ghost.allocGhost();
    ASSERT_EQ(ghost.readGhostFile((folder() + "/laid_out.gst").c_str()), 1);
    EXPECT_EQ(ghost.ghostTime, 0x01020304);
    ASSERT_EQ(ghost.ghostCount, 2);
    const GhostSample& a = ghost.ghostSamples[0];
    EXPECT_EQ(a.x, -0x10000);
    EXPECT_EQ(a.y, 0x7FFFFFFF);
    EXPECT_EQ(a.z, 0x12345678);
    EXPECT_EQ(a.pitch, -170);
    EXPECT_EQ(a.yaw, 4000);
    EXPECT_EQ(a.roll, -4096);
    EXPECT_EQ(a.lap, 3);
    // The lap byte 0xFF has to come back as -1, not as 255.
    EXPECT_EQ(ghost.ghostSamples[1].lap, -1);
    EXPECT_EQ(ghost.ghostSamples[1].yaw, -2);
    EXPECT_STREQ(ghost.name, "Ace");
    EXPECT_EQ(ghost.model, 6);
}

TEST_F(GhostTest, FilesThatDoNotHoldAWholeRecordingLeaveTheShipAlone) {
    // A valid file of 102 bytes: 8 of header, 60 of samples, 30 of name and 4 of ship number. Each
    // bad case below is this file cut short or with one number replaced.
    GhostBytes good;
    good.u32(100);
    good.u32(3);
    for (int i = 0; i < 3; ++i) good.sample(i, i, i, 0, 0, 0, 1);
    good.name("Pilot");
    good.u32(2);

    // Overwrites bytes 4 to 7, the count, and leaves the length as it is.
    auto withCount = [&](uint32_t count) {
        std::string b = good.bytes;
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>(count >> (8 * i));
        return b;
    };
    // Overwrites the last four bytes, the ship number, for which 1 to 6 are valid.
    auto withShip = [&](uint32_t number) {
        std::string b = good.bytes;
        for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<char>(number >> (8 * i));
        return b;
    };
    // A count of 4 still finds 80 bytes for its samples, but only 14 of the 34 for name and ship
    // number remain. The count 0xFFFFFFFF is -1 when read as signed, so a check against the upper
    // limit alone would let it through.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header cut", good.bytes.substr(0, 6)},
        {"count but no samples", good.bytes.substr(0, 8)},
        {"last sample cut", good.bytes.substr(0, 8 + 20 * 3 - 1)},
        {"ship number cut", good.bytes.substr(0, good.bytes.size() - 1)},
        {"count larger than the samples", withCount(4)},
        {"count beyond the buffer", withCount(10001)},
        {"negative count", withCount(0xFFFFFFFFu)},
        {"ship 0", withShip(0)},
        {"ship 7", withShip(7)},
    };
    for (const Case& c : cases) {
        put("bad.gst", c.bytes);
        Ship& ship = newShip();
        // Loading ship 1 gives the ship a known model and name, so a reader that changes fields
        // before it has checked the whole file is caught.
        ship.load(1, 0, 1);
        ship.allocGhost();
        EXPECT_EQ(ship.readGhostFile((folder() + "/bad.gst").c_str()), 0) << c.what;
        EXPECT_EQ(ship.isGhost, 0) << c.what;
        EXPECT_EQ(ship.ghostCount, 0) << c.what;
        EXPECT_EQ(ship.model, 1) << c.what;
        // The ship table counts from 0, so entry 0 belongs to ship 1.
        EXPECT_STREQ(ship.name, gameManager.shipData[0].name) << c.what;
    }

    // Bytes after the ship number do not matter.
    put("long.gst", good.bytes + std::string(500, 'x'));
    Ship& ghost = newShip();
    ghost.allocGhost();
    EXPECT_EQ(ghost.readGhostFile((folder() + "/long.gst").c_str()), 1);
    EXPECT_EQ(ghost.ghostCount, 3);
    EXPECT_EQ(ghost.model, 2);
    EXPECT_STREQ(ghost.name, "Pilot");
}

TEST_F(GhostTest, ThirtyByteNameWithoutTerminatorIsCutThere) {
    GhostBytes g;
    g.u32(8);
    // A count of 0 is a valid recording: the name follows the header directly and the read still
    // returns 1.
    g.u32(0);
    g.name(std::string(30, 'N'));
    g.u32(1);
    put("full_name.gst", g.bytes);
    Ship& ghost = newShip();
    ghost.load(6, 0, 1);  // a longer name first, so stale bytes would show
    // With no zero left in the array, the comparison below holds only if the reader itself puts a
    // terminator after the 30th character.
    std::memset(ghost.name, 'Z', sizeof ghost.name);
    ASSERT_EQ(ghost.readGhostFile((folder() + "/full_name.gst").c_str()), 1);
    EXPECT_EQ(std::string(ghost.name), std::string(30, 'N'));
    EXPECT_EQ(ghost.ghostCount, 0);
}

TEST_F(GhostTest, MissingFilesAndFoldersAreSkippedSilently) {
    Ship& ship = newShip();
    ship.allocGhost();
    EXPECT_EQ(ship.readGhostFile((folder() + "/nothing.gst").c_str()), 0);
    EXPECT_EQ(ship.isGhost, 0);
    // A file name leaving the program folder is refused, a missing folder
    // just fails to open.
    Ship& writer = recorded(3);
    // Two steps up from timetrial/Login_1 is folder() itself, which is where the next check looks.
    writer.writeGhostFile("../../escaped.gst");
    EXPECT_TRUE(fileBytes(folder() + "/escaped.gst").empty());
    writer.writeGhostFile("no_such_folder/run.gst");
    EXPECT_TRUE(fileBytes(ghostPath(1, "no_such_folder/run.gst")).empty());
}

TEST_F(GhostTest, FailedWriteKeepsTheOldRecording) {
    // Five samples make a file of 142 bytes; the nine of the better run need 222, so the two
    // recordings cannot be mistaken for each other.
    recorded(5).writeGhostFile("race02.gst");
    const std::string old = fileBytes(ghostPath(1, "race02.gst"));
    ASSERT_FALSE(old.empty());
    Ship& better = recorded(9);
    plat::headless::failFileWritesAfter(40);  // the disk fills part way
    better.writeGhostFile("race02.gst");
    // Switches the failure off again; it would otherwise also hit the second write below.
    plat::headless::failFileWritesAfter(-1);
    EXPECT_EQ(fileBytes(ghostPath(1, "race02.gst")), old);
    // The half-written file under the temporary name must not stay behind either.
    EXPECT_TRUE(fileBytes(ghostPath(1, "race02.gst.new")).empty());
    // The same ship writes again, which shows that the failed attempt did not cost it its samples.
    better.writeGhostFile("race02.gst");
    EXPECT_EQ(fileBytes(ghostPath(1, "race02.gst")).size(), static_cast<size_t>(better.ghostFileSize()));
}

TEST_F(GhostTest, RecordingStopsAtTheBufferLimit) {
    Ship& ship = newShip();
    ship.recordGhostSample();  // no buffer yet: nothing happens
    EXPECT_EQ(ship.ghostCount, 0);
    ship.allocGhost();
    // Five samples more than fit. As z is the sample's number, the last slot shows that the extra
    // ones are dropped and do not overwrite it.
    for (int32_t i = 0; i < GHOST_MAX_SAMPLES + 5; ++i) {
        ship.position.z = i;
        ship.recordGhostSample();
    }
    EXPECT_EQ(ship.ghostCount, GHOST_MAX_SAMPLES);
    EXPECT_EQ(ship.ghostSamples[GHOST_MAX_SAMPLES - 1].z, GHOST_MAX_SAMPLES - 1);
    // A second allocation keeps the buffer and clears it.
    GhostSample* buffer = ship.ghostSamples;
    ship.allocGhost();
    EXPECT_EQ(ship.ghostSamples, buffer);
    EXPECT_EQ(ship.ghostCount, 0);
    // Sample 5 held z = 5 before, so this shows that the contents are cleared and not just the
    // count.
    EXPECT_EQ(ship.ghostSamples[5].z, 0);
    ship.freeGhost();
    EXPECT_EQ(ship.ghostSamples, nullptr);
}

TEST_F(GhostTest, ReplayBlendsBetweenSamples) {
    Ship& ship = newShip();
    ship.allocGhost();
    // All fields are 32 bits wide here, and the ship's own recording narrows them as it does in a
    // race.
    struct In {
        int32_t x, y, z, pitch, yaw, roll, lap;
    } samples[] = {
        {0, 0, 0, 0, 0, 0, 1},
        {0x10000, -0x8000, 0x40000, 100, 1500, 4000, 1},
        {0x30000, -0x18000, 0x80000, 180, -1500, -4000, 2},
        {0x30000, -0x18000, 0x80000, 180, -1500, -4000, 2},
    };
    for (const In& s : samples) {
        ship.position = {s.x, s.y, s.z};
        ship.pitch = s.pitch;
        ship.yaw = s.yaw;
        ship.roll = s.roll;
        ship.lap = s.lap;
        ship.recordGhostSample();
    }
    // t = 12: halfway between samples 1 and 2.
    ship.playGhostSample(12);
    // Tick 12 is 4 of 8 ticks past sample 1, so x is 0x10000 plus half of 0x20000. The other
    // coordinates and the pitch follow the same rule.
    EXPECT_EQ(ship.position.x, 0x20000);
    EXPECT_EQ(ship.position.y, -0x10000);
    EXPECT_EQ(ship.position.z, 0x60000);
    EXPECT_EQ(ship.pitch, 140);
    // The lap is taken from the earlier sample and not blended, so it changes only when sample 2
    // is reached.
    EXPECT_EQ(ship.lap, 1);
    // 1500 to -1500 goes through 2048, not through 0.
    EXPECT_EQ(ship.yaw, 1500 + 4 * (1096 / 8));
    // 4000 to -4000 are both near heading 0: the short way, through 4096.
    EXPECT_EQ(ship.roll, 4000 + 4 * (192 / 8));
    // The drawn orientation is the yaw turn of the blended angles.
    Mat3 expected;
    yawPitchRoll(expected, ship.yaw, ship.pitch, ship.roll);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ship.orientation.m[i], expected.m[i]);

    // The last recorded sample is held, not blended toward an empty one.
    ship.ghostCount = 3;
    ship.playGhostSample(20);
    EXPECT_EQ(ship.position.z, 0x80000);
    EXPECT_EQ(ship.lap, 2);
    // A tick past the recording leaves the ship where it is.
    ship.playGhostSample(24);
    EXPECT_EQ(ship.position.z, 0x80000);
}

TEST_F(GhostTest, SegmentProgressRunsFromTheModelToTheExit) {
    StaticModel piece;
    piece.position = at(0, 0, 10);
    TubeSegment segment;
    segment.model = &piece;
    // The last of the segment's points is its exit, here 10 units beyond the model's origin.
    segment.points[3] = at(0, 0, 20);
    Ship& ship = newShip();
    ship.segment = &segment;
    struct Case {
        double z;
        float progress;
    } cases[] = {{20, 1.0f}, {15, 0.5f}, {10, 0.0f}, {5, 0.0f}, {25, 0.5f}, {17.5, 0.75f}};
    // Progress is 1 minus the distance to the exit over the piece's length: 2.5 / 10 at z = 17.5
    // gives 0.75. At z = 5 the distance of 15 would give -0.5, which is held at 0. Past the exit
    // it falls again, so z = 25 gives 0.5.
    for (const Case& c : cases) {
        ship.position = at(0, 0, c.z);
        EXPECT_FLOAT_EQ(ship.segmentProgress(), c.progress) << c.z;
        // The result is also stored in the ship, so both have to agree.
        EXPECT_FLOAT_EQ(ship.progress, c.progress) << c.z;
    }
    // A piece whose exit is its origin gives 0.
    segment.points[3] = piece.position;
    ship.position = at(0, 0, 3);
    // The length is 0 here, so the division must not be reached.
    EXPECT_EQ(ship.segmentProgress(), 0.0f);
}

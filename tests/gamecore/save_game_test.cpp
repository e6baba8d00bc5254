// "savegame.zrn": profiles, options and records written and read back field
// by field, a file laid out by hand, and damaged files.
#include "platform/headless.h"
#include "tests/gamecore/game_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using SaveGame = GameTest;

// A save file image built by offsets, independent of the game's writer.
struct Image {
    // The zero fill doubles as default content: a number a test leaves alone reads as 0, and a
    // text shorter than its field is already terminated.
    std::string bytes = std::string(SAVE_GAME_SIZE, '\0');
    // Stores the low byte first, one byte at a time, because the fields are not aligned: the year
    // of slot 0 sits at 4 + 30 = 34. A negative number is passed as its 32-bit pattern, so -7 is
    // 0xFFFFFFF9.
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
    // Overwrites in place and adds no terminator. The text has to end inside the image, since
    // replace would otherwise lengthen the string and with it the file.
    void putText(size_t at, const std::string& s) { bytes.replace(at, s.size(), s); }
};
// Start of each profile slot, after the four-byte number of the active slot. Slots are 342 bytes
// long, so slot i starts at 4 + 342 * i, and the options follow the last one at 4 + 4 * 342 =
// 1372.
constexpr size_t PROFILE_AT[4] = {4, 346, 688, 1030};

// Copies the bit pattern instead of converting the value, so that 1.75f can be laid into a file or
// compared with four stored bytes exactly.
uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Every saved field gets its own value, distinct from the reset values.
void fillEverything(GameManager& g) {
    for (int i = 0; i < PROFILE_COUNT; ++i) {
        CareerProfile& p = g.profiles[i];
        p.reset(2031, 0, 3000);
        std::snprintf(p.name, sizeof p.name, "Pilot number %d of four", i + 1);
        p.year = 2050 + i;
        p.season = (i + 1) % 4;
        p.money = 1234567 + i;
        p.reserved = 40 + i;
        p.level = i % 3;
        for (int r = 0; r < RACE_COUNT; ++r) {
            // The race step of 37 and the slot number keep the times of one slot apart from each
            // other and from the same race in the next slot: race 23 of slot 2 gets 1000 + 851 + 2
            // = 1853.
            p.bestTime[r] = 1000 + 37 * r + i;
            p.raceOpen[r] = (r + i) % 2;
        }
        for (int s = 0; s <= SHIP_COUNT; ++s) p.shipOwned[s] = (s * (i + 1)) % 2;
        p.freeShip = 2 + i;
        p.careerShip = 3 + i % 3;
        p.freeTrack = 5 + i;
        p.careerTrack = 20 - i;
        p.freeRaceRow = 2;
        p.careerRaceRow = 3;
        p.freeShipRow = 4;
        p.careerShipRow = 5 + i % 2;
        // Gives 0, 6, 12 and 18. Reading cuts the offset down to a multiple of six, so other
        // values would not come back unchanged.
        p.trackListOffset = 6 * (i % 4);
        // Key 3 stays at -1, the value of a key in a fresh profile, so a negative number passes
        // through the file as well.
        for (int k = 0; k < KEY_BINDINGS; ++k) p.keys[k] = k == 3 ? -1 : 100 + k + i;
        p.cockpitView = i % 2;
        // 1.25, 1.75, 2.25 and 2.75 are exact in binary, which lets the tests compare them with
        // plain equality.
        p.difficulty = 1.25f + 0.5f * static_cast<float>(i);
    }
    g.activeProfile = 2;
    // Brings slot 2 into the working copy. Saving copies the working picks back into the active
    // slot, so without this step the values set above for slot 2 would be replaced by whatever the
    // working copy held.
    g.selectProfile(2);
    g.musicVolume = 200;
    g.effectsVolume = 150;
    g.soundQuality = 4;
    g.modelFillFlags = 0x31;
    g.textureOption = 1;
    g.trailsOption = 0;
    g.smallView = 1;
    g.invertKeysA = 1;
    g.invertKeysB = 1;
    // Must agree with slot 2, which got 6 * 2 = 12, because saving writes this working offset into
    // the active slot.
    g.trackListOffset = 12;
    g.inGameMusic = 0;
    g.dopplerOption = 3;
    for (int r = 0; r < RACE_COUNT; ++r) {
        g.recordTime[r] = 3000 + r;
        std::snprintf(g.recordHolder[r], NAME_SIZE, "Holder %02d with a long name..", r);
        // Runs through ships 1 to 6 and starts again, so record 5 and the last record, 23, both
        // hold ship 6.
        g.recordShip[r] = 1 + r % 6;
    }
}

// Compares the written profile a with the read profile b. The order matters for the name, where a
// is cut to what the file can hold.
void expectSameProfile(const CareerProfile& a, const CareerProfile& b, int i) {
    SCOPED_TRACE("profile " + std::to_string(i));
    // The file keeps 30 bytes of a pilot name, so a longer one is expected back shortened.
    EXPECT_EQ(std::string(a.name).substr(0, 30), std::string(b.name));
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.season, b.season);
    EXPECT_EQ(a.money, b.money);
    EXPECT_EQ(a.reserved, b.reserved);
    EXPECT_EQ(a.level, b.level);
    for (int r = 0; r < RACE_COUNT; ++r) {
        EXPECT_EQ(a.bestTime[r], b.bestTime[r]) << r;
        EXPECT_EQ(a.raceOpen[r], b.raceOpen[r]) << r;
    }
    // The array has one more entry than there are ships, since ships count from 1; entry 0 is
    // stored and compared too.
    for (int s = 0; s <= SHIP_COUNT; ++s) EXPECT_EQ(a.shipOwned[s], b.shipOwned[s]) << s;
    EXPECT_EQ(a.freeShip, b.freeShip);
    EXPECT_EQ(a.careerShip, b.careerShip);
    EXPECT_EQ(a.freeTrack, b.freeTrack);
    EXPECT_EQ(a.careerTrack, b.careerTrack);
    EXPECT_EQ(a.freeRaceRow, b.freeRaceRow);
    EXPECT_EQ(a.careerRaceRow, b.careerRaceRow);
    EXPECT_EQ(a.freeShipRow, b.freeShipRow);
    EXPECT_EQ(a.careerShipRow, b.careerShipRow);
    EXPECT_EQ(a.trackListOffset, b.trackListOffset);
    for (int k = 0; k < KEY_BINDINGS; ++k) EXPECT_EQ(a.keys[k], b.keys[k]) << k;
    EXPECT_EQ(a.cockpitView, b.cockpitView);
    EXPECT_EQ(a.difficulty, b.difficulty);
}

// Covers the state fillGameState leaves when the data folder offers no save: four empty slots and
// default options. Year, season and money are the start values that the other tests pass to reset
// by hand.
TEST_F(SaveGame, FirstStartWithoutASaveFile) {
    useDemoData();
    fillGameState();
    GameManager& g = gameManager;
    ASSERT_NE(g.soundManager, nullptr);
    for (int i = 0; i < PROFILE_COUNT; ++i) {
        const CareerProfile& p = g.profiles[i];
        EXPECT_EQ(std::string(p.name), "<EMPTY" + std::to_string(i + 1));
        EXPECT_EQ(p.year, 2031);
        EXPECT_EQ(p.season, 0);
        EXPECT_EQ(p.money, 3000);
        EXPECT_EQ(p.reserved, 1);
        EXPECT_EQ(p.level, 1);
        for (int r = 0; r < RACE_COUNT; ++r) {
            EXPECT_EQ(p.bestTime[r], 9600);
            EXPECT_EQ(p.raceOpen[r], r < 4 ? 1 : 0) << r;
        }
        for (int s = 0; s <= SHIP_COUNT; ++s) EXPECT_EQ(p.shipOwned[s], s == 1 ? 1 : 0) << s;
        // The four picks start at 1, the first ship or track, and so do the four list rows below;
        // each group is checked through its sum.
        EXPECT_EQ(p.freeShip + p.careerShip + p.freeTrack + p.careerTrack, 4);
        EXPECT_EQ(p.freeRaceRow + p.careerRaceRow + p.freeShipRow + p.careerShipRow, 4);
        EXPECT_EQ(p.trackListOffset, 0);
        for (int k : p.keys) EXPECT_EQ(k, -1);
        EXPECT_EQ(p.cockpitView, 0);
        EXPECT_EQ(p.difficulty, 1.0f);
    }
    EXPECT_EQ(g.musicVolume, 256);
    EXPECT_EQ(g.effectsVolume, 256);
    EXPECT_EQ(g.soundQuality, 2);
    EXPECT_EQ(g.inGameMusic, 1);
    EXPECT_EQ(g.dopplerOption, 0);
}

// Saves a fully filled manager, rebuilds it and loads. The fields are compared one by one, so a
// failure names the field that was lost or swapped.
TEST_F(SaveGame, WrittenAndReadBackFieldByField) {
    mount();
    GameManager& g = gameManager;
    fillEverything(g);
    // Set by hand so that the check after saving proves that a successful write clears it.
    g.saveNeeded = 1;
    g.saveGame();
    EXPECT_EQ(g.saveNeeded, 0);
    ASSERT_EQ(std::filesystem::file_size(saveFilePath()), static_cast<uintmax_t>(SAVE_GAME_SIZE));

    CareerProfile written[PROFILE_COUNT];
    // Taken after saving, because saveGame may change the active slot, and before the manager
    // holding the profiles is destroyed.
    std::memcpy(written, g.profiles, sizeof written);
    // The reference g is used again after the rebuild, which relies on the manager being
    // constructed in the same place.
    destroyGameManager();
    constructGameManager();
    // Puts known other values into the slots, so a field the loader skips shows up as a mismatch.
    for (CareerProfile& p : g.profiles) p.reset(2031, 0, 3000);
    g.loadGame();

    for (int i = 0; i < PROFILE_COUNT; ++i) expectSameProfile(written[i], g.profiles[i], i);
    EXPECT_EQ(g.activeProfile, 2);
    EXPECT_EQ(g.musicVolume, 200);
    EXPECT_EQ(g.effectsVolume, 150);
    EXPECT_EQ(g.soundQuality, 4);
    EXPECT_EQ(g.modelFillFlags, 0x31);
    EXPECT_EQ(g.textureOption, 1);
    EXPECT_EQ(g.trailsOption, 0);
    EXPECT_EQ(g.smallView, 1);
    EXPECT_EQ(g.invertKeysA, 1);
    EXPECT_EQ(g.invertKeysB, 1);
    EXPECT_EQ(g.trackListOffset, 12);
    EXPECT_EQ(g.inGameMusic, 0);
    EXPECT_EQ(g.dopplerOption, 3);
    for (int r = 0; r < RACE_COUNT; ++r) {
        EXPECT_EQ(g.recordTime[r], 3000 + r);
        char want[NAME_SIZE];
        std::snprintf(want, NAME_SIZE, "Holder %02d with a long name..", r);
        EXPECT_STREQ(g.recordHolder[r], want);
        EXPECT_EQ(g.recordShip[r], 1 + r % 6);
    }
    // The loaded slot became the working copy.
    EXPECT_EQ(std::string(g.pilotName), std::string(written[2].name).substr(0, 30));
    // Slot 2 was filled with 2050 + 2 and 1234567 + 2.
    EXPECT_EQ(g.year, 2052);
    EXPECT_EQ(g.money, 1234569);
    // The current ship and track come from the career picks of the slot, not from the free race
    // picks.
    EXPECT_EQ(g.currentShip, written[2].careerShip);
    EXPECT_EQ(g.currentTrack, written[2].careerTrack);
}

// The working picks are written into the active slot as part of saving, so a caller need not store
// them in the profile first.
TEST_F(SaveGame, SavingCopiesTheWorkingPicksIntoTheActiveSlot) {
    mount();
    GameManager& g = gameManager;
    fillEverything(g);
    // Changes the slot number alone. Calling selectProfile here would bring in the picks of slot 1
    // and leave nothing to tell the two sources apart: slot 1 was filled with free ship 3, and the
    // working copy gets 6.
    g.activeProfile = 1;
    g.freeShip = 6;
    g.careerShip = 5;
    g.freeTrack = 9;
    g.careerTrack = 10;
    g.trackListOffset = 18;
    g.saveGame();
    const CareerProfile& p = g.profiles[1];
    EXPECT_EQ(p.freeShip, 6);
    EXPECT_EQ(p.careerShip, 5);
    EXPECT_EQ(p.freeTrack, 9);
    EXPECT_EQ(p.careerTrack, 10);
    EXPECT_EQ(p.trackListOffset, 18);
    EXPECT_EQ(g.profiles[0].freeShip, 2) << "other slots keep theirs";
}

// Pins the file layout itself. A round trip would still pass if writer and reader moved a field
// together, but existing files would no longer load.
TEST_F(SaveGame, WriterPutsEveryFieldAtItsOffset) {
    GameManager& g = gameManager;
    fillEverything(g);
    uint8_t out[SAVE_GAME_SIZE];
    // A filler other than zero shows up any byte the writer leaves untouched, above all in the
    // unused stretch checked near the end.
    std::memset(out, 0xAB, sizeof out);
    g.encodeSave(out);
    // Reads a little-endian number at any offset. The top byte is widened to unsigned first,
    // because as a promoted int a value of 0x80 or more shifted by 24 would not fit.
    auto at = [&](size_t o) {
        return static_cast<uint32_t>(out[o] | out[o + 1] << 8 | out[o + 2] << 16 | static_cast<uint32_t>(out[o + 3]) << 24);
    };
    EXPECT_EQ(at(0), 2u);
    for (int i = 0; i < PROFILE_COUNT; ++i) {
        size_t p = PROFILE_AT[i];
        const CareerProfile& c = g.profiles[i];
        EXPECT_EQ(std::memcmp(out + p, c.name, 30), 0);
        EXPECT_EQ(at(p + 30), static_cast<uint32_t>(c.year));
        EXPECT_EQ(at(p + 46), static_cast<uint32_t>(c.level));
        // Last entry of the table: 50 + 4 * 23 = 142, so the table ends at 146, where the raceOpen
        // entries begin.
        EXPECT_EQ(at(p + 50 + 4 * 23), static_cast<uint32_t>(c.bestTime[23]));
        EXPECT_EQ(at(p + 146 + 4), static_cast<uint32_t>(c.raceOpen[1]));
        EXPECT_EQ(at(p + 242 + 4 * 6), static_cast<uint32_t>(c.shipOwned[6]));
        EXPECT_EQ(at(p + 298), static_cast<uint32_t>(c.careerShipRow));
        EXPECT_EQ(at(p + 302), static_cast<uint32_t>(c.trackListOffset));
        EXPECT_EQ(at(p + 306 + 4 * 6), static_cast<uint32_t>(c.keys[6]));
        EXPECT_EQ(at(p + 334), static_cast<uint32_t>(c.cockpitView));
        EXPECT_EQ(at(p + 338), floatBits(c.difficulty));
    }
    // Options are four bytes each from 1372 on. The ninth, invertKeysB, is at 1372 + 4 * 8 = 1404,
    // and the record times start after the twelfth, at 1420.
    EXPECT_EQ(at(1372), 200u);
    EXPECT_EQ(at(1404), 1u);
    EXPECT_EQ(at(1408), 12u);
    EXPECT_EQ(at(1416), 3u);
    EXPECT_EQ(at(1420 + 4 * 23), 3023u);
    EXPECT_EQ(std::memcmp(out + 1516 + 32 * 5, g.recordHolder[5], 32), 0);
    EXPECT_EQ(at(1516 + 768 + 4 * 5), 6u);  // the ships inside the holder block
    // The 24 names take 768 bytes and the ships 96, so the zeros run from 2380 up to 4588. The
    // assertion stops at the first wrong byte instead of reporting thousands.
    for (size_t o = 1516 + 768 + 96; o < 4588; ++o) ASSERT_EQ(out[o], 0) << o;
    // The ships are written a second time here, and this is the copy the loader uses.
    EXPECT_EQ(at(4588 + 4 * 23), static_cast<uint32_t>(1 + 23 % 6));
}

// Checks the reader against offsets written out here, without help from encodeSave, so an error
// shared by writer and reader cannot hide. Slot 3 is filled and active; the other slots stay zero.
TEST_F(SaveGame, FileLaidOutByHand) {
    Image f;
    f.put32(0, 3);
    size_t p = PROFILE_AT[3];
    f.putText(p, "Hand Made");
    f.put32(p + 30, 2099);
    f.put32(p + 34, 3);
    f.put32(p + 38, 987654);
    f.put32(p + 42, 77);
    f.put32(p + 46, 2);
    for (int r = 0; r < 24; ++r) {
        f.put32(p + 50 + 4 * static_cast<size_t>(r), 500 + static_cast<uint32_t>(r));
        f.put32(p + 146 + 4 * static_cast<size_t>(r), r < 10 ? 1 : 0);
    }
    for (int s = 0; s < 7; ++s) f.put32(p + 242 + 4 * static_cast<size_t>(s), s >= 1 && s <= 3 ? 1 : 0);
    uint32_t tail[] = {4, 6, 11, 22, 3, 4, 5, 6, 13};  // freeShip .. trackListOffset
    for (size_t k = 0; k < 9; ++k) f.put32(p + 270 + 4 * k, tail[k]);
    for (size_t k = 0; k < 7; ++k) f.put32(p + 306 + 4 * k, 30 + static_cast<uint32_t>(k));
    f.put32(p + 334, 1);
    f.put32(p + 338, floatBits(1.75f));
    // In file order from music volume to doppler option. The tenth, 13, is the working track list
    // offset and is expected back as 12.
    uint32_t options[] = {64, 128, 1, 2, 0, 1, 0, 1, 1, 13, 0, 1};
    for (size_t k = 0; k < 12; ++k) f.put32(1372 + 4 * k, options[k]);
    f.put32(1420 + 4 * 6, 1984);
    f.putText(1516 + 32 * 6, "Record Setter");
    // What follows the names in the holder block is not read: fill it with
    // something a reader must not take for the ships.
    for (size_t o = 1516 + 768; o < 4588; ++o) f.bytes[o] = static_cast<char>(0x5A);
    // Record 6 is ship 5 in this table, while the same entry in the holder block holds 0x5A5A5A5A.
    // Reading 5 back shows which copy was used.
    f.put32(4588 + 4 * 6, 5);

    folder.put("savegame.zrn", f.bytes);
    mount();
    GameManager& g = gameManager;
    for (CareerProfile& c : g.profiles) c.reset(2031, 0, 3000);
    g.loadGame();

    EXPECT_EQ(g.activeProfile, 3);
    const CareerProfile& c = g.profiles[3];
    EXPECT_STREQ(c.name, "Hand Made");
    EXPECT_EQ(c.year, 2099);
    EXPECT_EQ(c.season, 3);
    EXPECT_EQ(c.money, 987654);
    EXPECT_EQ(c.reserved, 77);
    EXPECT_EQ(c.level, 2);
    EXPECT_EQ(c.bestTime[0], 500);
    EXPECT_EQ(c.bestTime[23], 523);
    EXPECT_EQ(c.raceOpen[9], 1);
    EXPECT_EQ(c.raceOpen[10], 0);
    EXPECT_EQ(c.shipOwned[0], 0);
    EXPECT_EQ(c.shipOwned[3], 1);
    EXPECT_EQ(c.shipOwned[4], 0);
    EXPECT_EQ(c.freeShip, 4);
    EXPECT_EQ(c.careerShip, 6);
    EXPECT_EQ(c.freeTrack, 11);
    EXPECT_EQ(c.careerTrack, 22);
    EXPECT_EQ(c.freeRaceRow, 3);
    EXPECT_EQ(c.careerRaceRow, 4);
    EXPECT_EQ(c.freeShipRow, 5);
    EXPECT_EQ(c.careerShipRow, 6);
    EXPECT_EQ(c.trackListOffset, 12);  // 13 cut down to a page
    EXPECT_EQ(c.keys[0], 30);
    EXPECT_EQ(c.keys[6], 36);
    EXPECT_EQ(c.cockpitView, 1);
    EXPECT_EQ(c.difficulty, 1.75f);
    // An all-zero slot is read as it stands, except where a zero would index
    // outside a table.
    EXPECT_STREQ(g.profiles[0].name, "");
    EXPECT_EQ(g.profiles[0].bestTime[0], 0);
    // Ships count from 1, so a stored 0 is raised to 1, while the best time of 0 above is kept.
    EXPECT_EQ(g.profiles[0].freeShip, 1);

    EXPECT_STREQ(g.pilotName, "Hand Made");
    EXPECT_EQ(g.money, 987654);
    EXPECT_EQ(g.level, 2);
    EXPECT_EQ(g.freeShip, 4);
    // The second of the nine numbers in tail, careerShip, also becomes the current ship; the
    // fourth, 22, becomes the current track.
    EXPECT_EQ(g.currentShip, 6);
    EXPECT_EQ(g.careerShip, 6);
    EXPECT_EQ(g.freeTrack, 11);
    EXPECT_EQ(g.currentTrack, 22);

    EXPECT_EQ(g.musicVolume, 64);
    EXPECT_EQ(g.effectsVolume, 128);
    EXPECT_EQ(g.soundQuality, 1);
    EXPECT_EQ(g.modelFillFlags, 2);
    EXPECT_EQ(g.textureOption, 0);
    EXPECT_EQ(g.trailsOption, 1);
    EXPECT_EQ(g.smallView, 0);
    EXPECT_EQ(g.invertKeysA, 1);
    EXPECT_EQ(g.invertKeysB, 1);
    EXPECT_EQ(g.trackListOffset, 12);
    EXPECT_EQ(g.inGameMusic, 0);
    EXPECT_EQ(g.dopplerOption, 1);
    EXPECT_EQ(g.recordTime[6], 1984);
    EXPECT_STREQ(g.recordHolder[6], "Record Setter");
    EXPECT_EQ(g.recordShip[6], 5);
    EXPECT_EQ(g.recordShip[5], 0);
}

// The loader takes a field when its bytes are complete and leaves it as it was otherwise. The same
// encoded save is cut at several lengths to show that the fields before the cut still arrive.
TEST_F(SaveGame, ShortFileKeepsTheFieldsPastItsEnd) {
    mount();
    GameManager& g = gameManager;
    fillEverything(g);
    uint8_t full[SAVE_GAME_SIZE];
    g.encodeSave(full);
    // The flags tell whether the field lies completely inside a file of that size. For 346 + 30 +
    // 4 + 4 + 2 = 386 bytes, the year of slot 1 at 376 to 379 is complete, but its money at 384 to
    // 387 has two bytes and must stay at 3000.
    struct Case {
        size_t size;
        bool profile1Year, profile1Money, musicVolume, lastShip;
    } cases[] = {
        {0, false, false, false, false},
        {346 + 30 + 4 + 4 + 2, true, false, false, false},  // torn inside profile 1's money
        {1372 + 4, true, true, true, false},
        {SAVE_GAME_SIZE - 1, true, true, true, false},
        {SAVE_GAME_SIZE, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        destroyGameManager();
        constructGameManager();
        for (CareerProfile& p : g.profiles) p.reset(2031, 0, 3000);
        // The music volume and the last record ship get values unlike the stored 200 and 6, so
        // that kept and loaded can be told apart.
        g.musicVolume = 99;
        g.recordShip[23] = 4;
        folder.put("savegame.zrn", std::string(reinterpret_cast<char*>(full), c.size));
        g.loadGame();
        EXPECT_EQ(g.profiles[1].year, c.profile1Year ? 2051 : 2031);
        EXPECT_EQ(g.profiles[1].money, c.profile1Money ? 1234568 : 3000);
        // Music volume directly follows slot 3, so a file long enough for the volume also holds
        // the money of that slot.
        EXPECT_EQ(g.profiles[3].money, c.musicVolume ? 1234570 : 3000);
        EXPECT_EQ(g.musicVolume, c.musicVolume ? 200 : 99);
        // The last ship is the last field of the file: with one byte missing it keeps its 4, at
        // full size it becomes 1 + 5 = 6.
        EXPECT_EQ(g.recordShip[23], c.lastShip ? 1 + 23 % 6 : 4);
        // The slot number is the first field; an empty file leaves the 0 of a new manager.
        EXPECT_EQ(g.activeProfile, c.size >= 4 ? 2 : 0);
    }
}

// Bytes past the known size are ignored, and a text that fills its field is still terminated in
// memory.
TEST_F(SaveGame, LongerFileReadsTheSameAndTextsEndInTheirFields) {
    mount();
    GameManager& g = gameManager;
    fillEverything(g);
    uint8_t full[SAVE_GAME_SIZE];
    g.encodeSave(full);
    std::string bytes(reinterpret_cast<char*>(full), SAVE_GAME_SIZE);
    // Names with no terminator anywhere: a full 30-byte pilot name and a full
    // 32-byte record holder.
    bytes.replace(PROFILE_AT[2], 30, std::string(30, 'P'));
    bytes.replace(1516, 32, std::string(32, 'H'));
    bytes += std::string(5000, '\x7f');
    folder.put("savegame.zrn", bytes);
    destroyGameManager();
    constructGameManager();
    for (CareerProfile& p : g.profiles) {
        p.reset(2031, 0, 3000);
        // Without a terminator written by the loader, the name would run on into these letters.
        std::memset(p.name, 'Z', sizeof p.name);  // stale bytes after the stored ones
    }
    g.loadGame();
    // The array in memory is longer than the 30 stored bytes, so the complete name fits with its
    // terminator.
    EXPECT_EQ(std::string(g.profiles[2].name), std::string(30, 'P'));
    EXPECT_EQ(std::string(g.pilotName), std::string(30, 'P'));
    // The last of the 32 bytes gives way to the terminator, so one letter is lost here, unlike in
    // the pilot name.
    EXPECT_EQ(std::string(g.recordHolder[0]), std::string(31, 'H'));
    EXPECT_EQ(g.recordShip[23], 1 + 23 % 6);
    EXPECT_EQ(g.dopplerOption, 3);
}

// The loaded numbers select ships, tracks, seasons and rows, so an index outside its table has to
// be replaced before use. Most of them fall back to a fixed value, not to the nearest limit: free
// track 25 becomes 1, not 24. Volumes and list offsets are clamped instead.
TEST_F(SaveGame, NumbersThatIndexTablesAreBroughtIntoRange) {
    Image f;
    f.put32(0, 7);  // no such slot
    // The same bad values go into the four slots, because the loader has to correct inactive ones
    // too; a player may select them later.
    for (size_t p : PROFILE_AT) {
        f.put32(p + 34, 9);             // season
        f.put32(p + 46, 0xFFFFFFFF);    // level
        f.put32(p + 270, 7);            // freeShip
        f.put32(p + 274, 0);            // careerShip
        f.put32(p + 278, 25);           // freeTrack
        f.put32(p + 282, 0x80000000);   // careerTrack
        f.put32(p + 286, 7);            // freeRaceRow
        f.put32(p + 298, 0xFFFFFFFF);   // careerShipRow
        f.put32(p + 302, 0xFFFFFFF9);   // trackListOffset -7
        f.put32(p + 338, 0x7FC00000);   // difficulty NaN
    }
    f.put32(1372, 0xFFFFFF00);  // music volume -256
    f.put32(1376, 100000);
    f.put32(1408, 600);         // trackListOffset past the list
    f.put32(4588, 9);           // record ship
    f.put32(4592, 0xFFFFFFFF);
    folder.put("savegame.zrn", f.bytes);
    mount();
    GameManager& g = gameManager;
    g.loadGame();
    EXPECT_EQ(g.activeProfile, 0);
    for (const CareerProfile& c : g.profiles) {
        EXPECT_EQ(c.season, 0);
        EXPECT_EQ(c.level, 1);
        EXPECT_EQ(c.freeShip, 1);
        EXPECT_EQ(c.careerShip, 1);
        EXPECT_EQ(c.freeTrack, 1);
        EXPECT_EQ(c.careerTrack, 1);
        EXPECT_EQ(c.freeRaceRow, 1);
        EXPECT_EQ(c.careerShipRow, 1);
        EXPECT_EQ(c.trackListOffset, 0);
        // Comparisons with NaN are false, so a check that merely asks whether the value is too
        // small or too large would let it through.
        EXPECT_EQ(c.difficulty, 1.0f);
    }
    EXPECT_EQ(g.currentShip, 1);
    EXPECT_EQ(g.currentTrack, 1);
    EXPECT_EQ(g.musicVolume, 0);
    // Volumes are held to 0 to 256: the stored 100000 ends at the top, the -256 above at the
    // bottom.
    EXPECT_EQ(g.effectsVolume, 256);
    // 600 is held to 18, the start of the last page when 24 tracks are shown six at a time.
    EXPECT_EQ(g.trackListOffset, 18);
    // A record ship outside the table becomes 0, not 1 as for the ship picks.
    EXPECT_EQ(g.recordShip[0], 0);
    EXPECT_EQ(g.recordShip[1], 0);
    // The stored slot 7 was replaced by 0, so the active career lies inside the array.
    EXPECT_EQ(&g.activeCareer(), &g.profiles[0]);
}

// The list is shown in pages of six, and a stored offset is rounded down to the start of its page:
// 17 - 17 % 6 = 12.
TEST_F(SaveGame, TrackListOffsetIsCutToAPage) {
    struct Case {
        int32_t stored, read;
    } cases[] = {{0, 0}, {5, 0}, {6, 6}, {13, 12}, {17, 12}, {18, 18}, {23, 18}};
    mount();
    GameManager& g = gameManager;
    for (const Case& c : cases) {
        fillEverything(g);
        g.trackListOffset = c.stored;
        // Slot 1 is not the active one, so saving does not overwrite it with the working offset,
        // and both places are tested on their own.
        g.profiles[1].trackListOffset = c.stored;
        g.saveGame();
        destroyGameManager();
        constructGameManager();
        g.loadGame();
        EXPECT_EQ(g.trackListOffset, c.read) << c.stored;
        EXPECT_EQ(g.profiles[1].trackListOffset, c.read) << c.stored;
    }
}

// A save that cannot be written must stay due, so that a later attempt can still store it.
TEST_F(SaveGame, UnwritableFileKeepsTheSaveDue) {
    mount();
    GameManager& g = gameManager;
    std::filesystem::create_directory(saveFilePath());  // a folder in the file's place
    g.saveNeeded = 1;
    g.money = 5;
    g.saveGame();
    EXPECT_EQ(g.saveNeeded, 1);
    EXPECT_TRUE(std::filesystem::is_directory(saveFilePath()));
    // Loading from it finds no save either.
    g.profiles[0].reset(2031, 0, 3000);
    g.loadGame();
    EXPECT_EQ(g.profiles[0].money, 3000);
    // A load that finds no file changes neither the slots nor the working copy.
    EXPECT_EQ(g.money, 5);
    // This works because the folder is empty; afterwards the same call to saveGame succeeds and
    // clears the flag.
    std::filesystem::remove(saveFilePath());
    g.saveGame();
    EXPECT_EQ(g.saveNeeded, 0);
}

// Game data may come from an archive, but the save is looked up as a loose file. An entry of the
// same name must not be loaded as the player's progress.
TEST_F(SaveGame, ArchiveEntryIsNeverTheSaveFile) {
    Image f;
    f.put32(0, 1);
    // Money of slot 1. If the entry were read, this 4242 and active slot 1 would show up below.
    f.put32(PROFILE_AT[1] + 38, 4242);
    folder.putArchive({{"savegame.zrn", f.bytes}});
    mount();
    GameManager& g = gameManager;
    for (CareerProfile& c : g.profiles) c.reset(2031, 0, 3000);
    g.loadGame();
    EXPECT_EQ(g.activeProfile, 0);
    EXPECT_EQ(g.profiles[1].money, 3000);
}

// Without sound the save is still read: the menu writes it back whatever
// the sound level, so a start that skipped it would replace every pilot.
TEST_F(SaveGame, EverySoundLevelReadsTheSave) {
    mount();
    GameManager& g = gameManager;
    fillEverything(g);
    g.saveGame();
    for (const char* level : {"0", "1"}) {
        SCOPED_TRACE(level);
        // The pointer is cleared after the delete so that the teardown does not meet a freed
        // object. On the first pass there may be none, which delete accepts.
        delete g.soundManager;
        g.soundManager = nullptr;
        destroyGameManager();
        constructGameManager();
        // The first token is the sound level. The start money 3000 and year 2031 differ from the
        // saved slot, so the checks below can tell a loaded save from a fresh start.
        putRace("setup.txt", quoted({level, "0", "0", "0", "1", "1", "0", "0", "1", "3000", "2031", "0"}));
        fillGameState();
        EXPECT_EQ(g.soundManager != nullptr, level[0] != '0');
        EXPECT_EQ(g.activeProfile, 2);
        EXPECT_STREQ(g.profiles[2].name, "Pilot number 3 of four");
        EXPECT_EQ(g.profiles[2].money, 1234569);
        EXPECT_EQ(g.money, 1234569);
        EXPECT_EQ(g.musicVolume, 200);
        EXPECT_EQ(g.recordTime[5], 3005);
        if (g.soundManager) {
            // The loaded options also have to reach the sound manager, whose output setting is the
            // saved sound quality of 4.
            EXPECT_EQ(g.soundManager->musicVolume(), 200);
            EXPECT_EQ(g.soundManager->effectsVolume(), 150);
            EXPECT_EQ(g.soundManager->outputSetting, 4);
        }
    }
}

// A write that fails part way (a full disk) leaves the old file whole, no
// temporary file beside it, and the save still due; the next good write
// replaces it byte for byte.
TEST_F(SaveGame, FailedWriteKeepsTheOldSaveAndTheSaveDue) {
    mount();
    GameManager& g = gameManager;
    fillEverything(g);
    g.saveGame();
    const std::string old = testzip::readFile(saveFilePath());
    ASSERT_EQ(old.size(), static_cast<size_t>(SAVE_GAME_SIZE));

    g.profiles[0].money = 77;
    g.money = 88;
    uint8_t wanted[SAVE_GAME_SIZE];
    // Encoded before the failing attempts. The last save must match it byte for byte, so a failed
    // attempt may not alter what is to be saved.
    g.encodeSave(wanted);
    // The number of bytes that may be written before the failure: none, a part, and one short of
    // the complete file.
    for (int64_t allowed : {int64_t{0}, int64_t{100}, int64_t{SAVE_GAME_SIZE - 1}}) {
        SCOPED_TRACE(allowed);
        g.saveNeeded = 1;
        plat::headless::failFileWritesAfter(allowed);
        g.saveGame();
        // A value of -1 switches the failure off again, so it cannot reach the successful save
        // after the loop.
        plat::headless::failFileWritesAfter(-1);
        EXPECT_EQ(g.saveNeeded, 1);
        EXPECT_EQ(testzip::readFile(saveFilePath()), old);
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename(), "savegame.zrn") << "nothing is left beside the save";
    }
    g.saveGame();
    EXPECT_EQ(g.saveNeeded, 0);
    EXPECT_EQ(testzip::readFile(saveFilePath()), std::string(reinterpret_cast<char*>(wanted), sizeof wanted));
}

}  // namespace

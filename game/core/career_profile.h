// One pilot slot: the career calendar, money, unlocked races and ships,
// best times, key bindings and options of one pilot. The save file holds
// four of them.
#pragma once

#include <cstdint>

constexpr int32_t RACE_COUNT = 24;
constexpr int32_t SHIP_COUNT = 6;
constexpr int32_t KEY_BINDINGS = 7;
constexpr int32_t NAME_SIZE = 32;
// Best time of a race never run: 5 minutes of 32 ms race ticks.
constexpr int32_t UNSET_BEST_TIME = 9600;
// A world record never set is as long; a stored 0 reads as unset, since
// no finish can beat a record of no time at all.
constexpr int32_t UNSET_RECORD_TIME = UNSET_BEST_TIME;
// Bytes of one profile in the save file (its name keeps 30 of its 32 bytes).
constexpr int32_t PROFILE_FILE_SIZE = 342;
constexpr int32_t PROFILE_FILE_NAME_BYTES = 30;

class SaveWriter;
class SaveReader;

// A plain record: no constructor, every field set by reset or by read.
// Tables per race hold race r at index r - 1; tables per ship are indexed
// by the ship number (index 0 has no ship).
struct CareerProfile {
    char name[NAME_SIZE];
    int32_t year;
    int32_t season;  // 0..3: Spring, Summer, Autumn, Winter
    int32_t money;
    int32_t reserved;
    int32_t level;
    int32_t bestTime[RACE_COUNT];  // race ticks
    int32_t raceOpen[RACE_COUNT];
    int32_t shipOwned[SHIP_COUNT + 1];
    int32_t freeShip;
    int32_t careerShip;
    int32_t freeTrack;
    int32_t careerTrack;
    int32_t freeRaceRow;
    int32_t careerRaceRow;
    int32_t freeShipRow;
    int32_t careerShipRow;
    int32_t trackListOffset;
    int32_t keys[KEY_BINDINGS];  // right, left, up, down, boost, pause, settings; -1 the default key
    int32_t cockpitView;
    float difficulty;

    // A new pilot: "<EMPTY", races 1 to 4 open, ship 1 owned, no best times.
    void reset(int32_t year, int32_t season, int32_t money);
    // One profile in the save file's layout.
    void write(SaveWriter& out) const;
    // Fields whose bytes are all present are replaced; the rest stay.
    // Values that later index the game's tables are brought into range.
    void read(SaveReader& in);
};

static_assert(sizeof(CareerProfile) == 344);

// Little-endian 32-bit fields into a fixed byte block.
class SaveWriter {
public:
    SaveWriter(uint8_t* data, int32_t size) : data_(data), size_(size) {}
    void putInt(int32_t v);
    void putFloat(float v);
    void putBytes(const void* bytes, int32_t count);
    void putZeros(int32_t count);
    int32_t position() const { return pos_; }

private:
    uint8_t* data_;
    int32_t size_;
    int32_t pos_ = 0;
};

// Little-endian 32-bit fields out of a byte block that may end early: a
// field is delivered (true) only when all its bytes are there.
class SaveReader {
public:
    SaveReader(const uint8_t* data, int32_t size) : data_(data), size_(size) {}
    bool getInt(int32_t& v);
    bool getFloat(float& v);
    bool getBytes(void* out, int32_t count);
    void skip(int32_t count);
    int32_t position() const { return pos_; }

private:
    const uint8_t* data_;
    int32_t size_;
    int32_t pos_ = 0;
};

// Cut down to a multiple of 6 (a page of the race list) and kept on the
// list's pages.
int32_t listOffsetInRange(int32_t offset);

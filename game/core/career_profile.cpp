/*
 * Fills a new pilot's profile and moves profiles to and from the save layout. The writer and the
 * reader each keep a cursor into a block owned by the caller. No field is tagged in that block, so
 * write and read must visit the fields in the same order. Running out of room raises no error: the
 * writer drops what does not fit, and the reader leaves the remaining fields as they were, so a
 * profile needs valid contents before it is read. Range checks follow once the fields are in.
 */
#include "game/core/career_profile.h"

#include "engine/render3d/asset_bytes.h"
#include "game/core/game_manager.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int32_t OPEN_AT_START = 4;  // races 1 to 4

// A value that later indexes a table: out of range it becomes the value a
// new pilot starts with.
int32_t inRange(int32_t v, int32_t low, int32_t high, int32_t fallback) { return v >= low && v <= high ? v : fallback; }

}  // namespace

// Shifts fix the byte order whatever the host's is: 9600 (0x2580) is stored as 80 25 00 00.
void SaveWriter::putInt(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                    static_cast<uint8_t>(u >> 24)};
    putBytes(b, 4);
}

void SaveWriter::putFloat(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    putInt(static_cast<int32_t>(u));
}

// A field may be cut in the middle: with 2 bytes left, putInt stores its low two. The cursor then
// rests at the end and later puts write nothing.
void SaveWriter::putBytes(const void* bytes, int32_t count) {
    int32_t n = count < size_ - pos_ ? count : size_ - pos_;
    if (n > 0) std::memcpy(data_ + pos_, bytes, static_cast<size_t>(n));
    pos_ += n > 0 ? n : 0;
}

void SaveWriter::putZeros(int32_t count) {
    int32_t n = count < size_ - pos_ ? count : size_ - pos_;
    if (n > 0) std::memset(data_ + pos_, 0, static_cast<size_t>(n));
    pos_ += n > 0 ? n : 0;
}

// On failure out is untouched. With the cursor at the end, a smaller field later cannot succeed
// either, so values never shift into the wrong fields.
bool SaveReader::getBytes(void* out, int32_t count) {
    if (count > size_ - pos_) {
        pos_ = size_;  // a torn field ends the block: nothing after it is read
        return false;
    }
    std::memcpy(out, data_ + pos_, static_cast<size_t>(count));
    pos_ += count;
    return true;
}

bool SaveReader::getInt(int32_t& v) {
    uint8_t b[4];
    if (!getBytes(b, 4)) return false;
    v = static_cast<int32_t>(readLe32(b));
    return true;
}

bool SaveReader::getFloat(float& v) {
    int32_t bits;
    if (!getInt(bits)) return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

void SaveReader::skip(int32_t count) { pos_ = count < size_ - pos_ ? pos_ + count : size_; }

// With 24 races and pages of 6 the last page starts at 18: 17 becomes 12 and 20 becomes 18.
// Negatives go first because % keeps the sign, which would turn -7 into -6.
int32_t listOffsetInRange(int32_t offset) {
    constexpr int32_t LAST_PAGE = RACE_COUNT - RACE_LIST_PAGE;
    if (offset < 0) return 0;
    if (offset > LAST_PAGE) return LAST_PAGE;
    return offset - offset % RACE_LIST_PAGE;
}

void CareerProfile::reset(int32_t startYear, int32_t startSeason, int32_t startMoney) {
    std::memset(name, 0, sizeof name);
    // Copies six characters without a terminator; the memset before it supplies that.
    std::memcpy(name, "<EMPTY", 6);
    year = startYear;
    season = startSeason;
    money = startMoney;
    reserved = 1;
    level = 1;
    for (int32_t r = 0; r < RACE_COUNT; ++r) {
        bestTime[r] = UNSET_BEST_TIME;
        raceOpen[r] = r < OPEN_AT_START ? 1 : 0;
    }
    // Runs through SHIP_COUNT itself, as ships are numbered from 1 and entry 0 stands for no ship.
    for (int32_t s = 0; s <= SHIP_COUNT; ++s) shipOwned[s] = s == 1 ? 1 : 0;
    freeShip = careerShip = 1;
    freeTrack = careerTrack = 1;
    freeRaceRow = careerRaceRow = freeShipRow = careerShipRow = 1;
    trackListOffset = 0;
    for (int32_t& k : keys) k = -1;
    cockpitView = 0;
    difficulty = 1.0f;
}

// Must come to PROFILE_FILE_SIZE: 30 name bytes and 78 four-byte fields make 342.
void CareerProfile::write(SaveWriter& out) const {
    out.putBytes(name, PROFILE_FILE_NAME_BYTES);
    for (int32_t v : {year, season, money, reserved, level}) out.putInt(v);
    for (int32_t v : bestTime) out.putInt(v);
    for (int32_t v : raceOpen) out.putInt(v);
    for (int32_t v : shipOwned) out.putInt(v);
    for (int32_t v : {freeShip, careerShip, freeTrack, careerTrack, freeRaceRow, careerRaceRow, freeShipRow,
                      careerShipRow, trackListOffset})
        out.putInt(v);
    for (int32_t v : keys) out.putInt(v);
    out.putInt(cockpitView);
    out.putFloat(difficulty);
}

void CareerProfile::read(SaveReader& in) {
    in.getBytes(name, PROFILE_FILE_NAME_BYTES);
    // The file keeps 30 bytes of the name and no terminator.
    name[PROFILE_FILE_NAME_BYTES] = 0;
    name[NAME_SIZE - 1] = 0;
    // Results can be ignored here and below: a failed get keeps the old value, and the gets after
    // it fail too.
    for (int32_t* v : {&year, &season, &money, &reserved, &level}) in.getInt(*v);
    for (int32_t& v : bestTime) in.getInt(v);
    for (int32_t& v : raceOpen) in.getInt(v);
    for (int32_t& v : shipOwned) in.getInt(v);
    for (int32_t* v : {&freeShip, &careerShip, &freeTrack, &careerTrack, &freeRaceRow, &careerRaceRow, &freeShipRow,
                       &careerShipRow, &trackListOffset})
        in.getInt(*v);
    for (int32_t& v : keys) in.getInt(v);
    in.getInt(cockpitView);
    in.getFloat(difficulty);

    // An outlier is replaced, not clamped: season 7 becomes 0, not 3.
    season = inRange(season, 0, SEASON_COUNT - 1, 0);
    level = inRange(level, 0, 2, 1);
    freeShip = inRange(freeShip, 1, SHIP_COUNT, 1);
    careerShip = inRange(careerShip, 1, SHIP_COUNT, 1);
    freeTrack = inRange(freeTrack, 1, RACE_COUNT, 1);
    careerTrack = inRange(careerTrack, 1, RACE_COUNT, 1);
    // Rows count from 1 within a page, so the page size is the highest valid row.
    for (int32_t* row : {&freeRaceRow, &careerRaceRow, &freeShipRow, &careerShipRow})
        *row = inRange(*row, 1, RACE_LIST_PAGE, 1);
    trackListOffset = listOffsetInRange(trackListOffset);
    // Catches only NaN and infinities; any finite difficulty is kept as stored.
    if (!std::isfinite(difficulty)) difficulty = 1.0f;
}

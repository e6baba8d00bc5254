// Ship data: the reset before a race, loading from the ship file and the
// shipdata row, the ghost buffer and ghost files, and the progress through
// the current segment.
#include "game/world/ship.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/render3d/model_slot.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "game/world/tube_track.h"
#include "platform/os.h"

namespace {

constexpr int32_t SHIP_MODEL_NAME_SIZE = 32;
// Byte of a ship file name that the tube sets reserve for their variant digit.
constexpr int32_t VARIANT_DIGIT_BYTE = 6;

// "...64.bmp" becomes "...32.bmp": the two bytes before a four-byte extension.
void applyLowResName(char* name) {
    const size_t n = std::strlen(name);
    // A shorter name would put name + n - 6 before the start of the buffer.
    if (n < 6) return;
    char* p = name + n - 6;
    if (p[0] == '6' && p[1] == '4') {
        p[0] = '3';
        p[1] = '2';
    }
}

// Writes the low byte first by shifting, so the file's bytes do not depend on the machine's byte
// order: 0x01020304 is stored as 04 03 02 01.
void putU32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}
void putU16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t getU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}
uint16_t getU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Three coordinates from byte 0, three angles from byte 12, then lap and pad, 20 bytes in all.
// decodeSample reads the same offsets, so the two must change together.
void encodeSample(uint8_t* at, const GhostSample& s) {
    putU32(at, static_cast<uint32_t>(s.x));
    putU32(at + 4, static_cast<uint32_t>(s.y));
    putU32(at + 8, static_cast<uint32_t>(s.z));
    putU16(at + 12, static_cast<uint16_t>(s.pitch));
    putU16(at + 14, static_cast<uint16_t>(s.yaw));
    putU16(at + 16, static_cast<uint16_t>(s.roll));
    at[18] = static_cast<uint8_t>(s.lap);
    at[19] = s.pad;
}
// The casts through the signed types bring negative values back: a stored 0xFFFF becomes an angle
// of -1.
GhostSample decodeSample(const uint8_t* at) {
    GhostSample s;
    s.x = static_cast<int32_t>(getU32(at));
    s.y = static_cast<int32_t>(getU32(at + 4));
    s.z = static_cast<int32_t>(getU32(at + 8));
    s.pitch = static_cast<int16_t>(getU16(at + 12));
    s.yaw = static_cast<int16_t>(getU16(at + 14));
    s.roll = static_cast<int16_t>(getU16(at + 16));
    s.lap = static_cast<int8_t>(at[18]);
    s.pad = at[19];
    return s;
}

// The ship's angle moves f eighths of the way toward b's. Angles on either
// side of a half-turn are first brought onto one side; a gap still wider
// than half a turn (4000 then -4000, both near heading 0) goes the short way.
int32_t blendAngle(int32_t a, int32_t b, int32_t f) {
    int32_t from = a;
    // From -1500 to 1500, from becomes 2596 and the gap -1096, so the turn crosses the half-turn
    // instead of sweeping back through 0.
    if (from < -1024 && b > 1024) from += 4096;
    if (from > 1024 && b < -1024) from -= 4096;
    int32_t gap = b - from;
    while (gap > 2048) gap -= 4096;
    while (gap < -2048) gap += 4096;
    // The step is added to a itself, so the result stays on a's side of the wrap. Dividing first
    // drops the remainder: over eight ticks a gap of 15 moves 1 per tick, and the next sample
    // makes up the rest.
    return a + f * (gap / GHOST_TICKS_PER_SAMPLE);
}

int64_t blendCoordinate(int32_t a, int32_t b, int32_t f) {
    // The difference of two 32-bit coordinates can need 33 bits, so it is taken in 64.
    const int32_t step = static_cast<int32_t>((static_cast<int64_t>(b) - a) / GHOST_TICKS_PER_SAMPLE);
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(f) * static_cast<uint32_t>(step));
}

}  // namespace

// Converting a double outside the int32_t range is undefined, so such values are pinned to the
// limits first. NaN, the one value unequal to itself, gives 0; the rest are cut toward zero.
int32_t saturatingInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

Ship::~Ship() { freeGhost(); }

// This also frees the ghost buffer, so allocGhost or decodeGhost has to run afterwards before
// samples can be recorded or played.
void Ship::resetForRace() {
    pitch = yaw = roll = 0;
    headingOffset = 0;
    posePitch = poseYaw = poseRoll = 0;
    pitchStep = yawStep = rollStep = 0;
    controlFlags = 0;
    throttle = 0;
    speed = 0;
    raceTime = 0;
    lap = 0;
    climb = 0;
    progress = 0;
    for (int32_t& t : wallTimers) t = 0;
    ghostCount = 0;
    isGhost = 0;
    onCurve = 0;
    // The buffer of an earlier race is given back instead of being lost.
    freeGhost();
    lastEntryDir = -1;
    hoverPhase = plat::random() % 4096;
    wallTimerReload = 10;
    // No ship number until load or decodeGhost stores one; decodeGhost refuses a recording that
    // was encoded with -1.
    model = -1;
    racePosition = 5;
    entryDir = TUBE_POS_Z;
    nearZ = 0;
}

// Reads the ship file in its fixed field order, sets up the models, then lets the shipdata row
// replace most of the numbers. A read that fails returns at once, leaving the fields already read
// with their new values and the models untouched.
void Ship::load(int32_t number, int32_t variant, int32_t skin) {
    if (number < 1 || number > SHIP_COUNT) return;
    GameManager& g = gameManager;

    char fileName[NAME_SIZE];
    copyName(fileName, NAME_SIZE, g.shipFiles[number - 1]);
    // Variants above 1 share the file of variant 1; 0 and below keep the listed name.
    if (variant > 1) variant = 1;
    if (variant > 0 && std::strlen(fileName) > static_cast<size_t>(VARIANT_DIGIT_BYTE))
        fileName[VARIANT_DIGIT_BYTE] = static_cast<char>('0' + variant);

    RaceTextFile f(fileName);
    float value = 0;
    char models[3][SHIP_MODEL_NAME_SIZE] = {};
    char textures[3][SHIP_MODEL_NAME_SIZE] = {};
    float distances[3] = {};
    if (!f.text(name, sizeof name) || !f.integer(price)) return;
    // At level 0 the ship costs three quarters, so 1000 becomes 750. The product is taken in 64
    // bits because a large price times 3 could overflow.
    if (g.level == 0) price = static_cast<int32_t>(static_cast<int64_t>(price) * 3 / 4);
    if (!f.decimal(value)) return;
    baseMaxSpeed = maxSpeed = value;
    if (!f.decimal(acceleration) || !f.decimal(drag) || !f.decimal(value)) return;
    pitchRate = yawRate = rollRate = pitchStep = yawStep = rollStep = saturatingInt(value * 2.0 * 2048.0);
    if (!f.integer(climb)) return;
    for (int32_t level = 0; level < 3; ++level) {
        if (!f.text(models[level], SHIP_MODEL_NAME_SIZE) || !f.text(textures[level], SHIP_MODEL_NAME_SIZE) ||
            !f.decimal(distances[level]))
            return;
    }
    if (!f.integer(speedRating) || !f.integer(accelRating) || !f.integer(controlRating)) return;

    if (g.lowResTextures)
        for (char* t : textures) applyLowResName(t);

    // Indexed by the ship number itself, unlike shipFiles and shipData, which start at number - 1.
    // Once the flag is set, later loads of this number skip the release.
    if (g.shipTexturesReleased[number] == 0) {
        // setModels below releases the slots again, so they are forgotten here.
        for (int32_t& slot : lodSlots) {
            if (slot != -1) releaseModel(slot);
            slot = -1;
        }
        g.shipTexturesReleased[number] = 1;
    }

    // Any skin outside 1 to SHIP_SKIN_COUNT asks for a random one.
    if (skin < 1 || skin > SHIP_SKIN_COUNT) skin = plat::random() % SHIP_SKIN_COUNT + 1;
    // The first two levels take their texture from ship and skin, ship 3 with skin 2 giving
    // ship_3_2.bmp, in place of the names read above; the last level keeps its own. Each number
    // becomes one character, so both must stay below 10.
    for (int32_t level = 0; level < 2; ++level)
        std::snprintf(textures[level], SHIP_MODEL_NAME_SIZE, "ship_%c_%c.bmp", '0' + number, '0' + skin);

    setModels(models[0], textures[0], floatToFixed16(distances[0]), models[1], textures[1], floatToFixed16(distances[1]),
              models[2], textures[2], floatToFixed16(distances[2]));
    prepareModels(1.7f);

    // Set only after the whole file has been read, so a failed load keeps the earlier number.
    model = number;
    userWords[3] = 0;
    forcedLod = -1;
    // 20.5 and, below, -20 in 16.16 fixed point.
    userWords[1] = static_cast<int32_t>(20.5 * 65536);
    userWords[2] = static_cast<int32_t>(-20.0 * 65536);
    userWords[0] = 1;
    nearZ = 1280;
    blinkCounter = plat::random();
    child = nullptr;
    checkpoints = previousCheckpoints = 0;
    previousSegment = nullptr;

    // The row has the last word on name, speed, acceleration, drag, steering and ratings. Price,
    // climb and the model setup still come from the file.
    const ShipDataRow& row = g.shipData[number - 1];
    copyName(name, sizeof name, row.name);
    baseMaxSpeed = maxSpeed = row.maxSpeed;
    acceleration = static_cast<float>(row.acceleration * 1.5);
    drag = row.drag;
    // A rate of 0.01 gives 40.96, cut to 40.
    pitchRate = yawRate = rollRate = pitchStep = yawStep = rollStep = saturatingInt(row.steeringRate * 4096.0);
    speedRating = row.speedRating;
    accelRating = row.accelerationRating;
    controlRating = row.controlRating;
}

void Ship::allocGhost() {
    // A buffer already held is reused and only cleared. It is sized by the file's sample size but
    // indexed as GhostSample, so the two sizes must agree.
    if (!ghostSamples)
        ghostSamples = static_cast<GhostSample*>(heapAlloc(GHOST_MAX_SAMPLES * GHOST_SAMPLE_BYTES));
    std::memset(ghostSamples, 0, GHOST_MAX_SAMPLES * sizeof(GhostSample));
    ghostCount = 0;
    ghostTime = 0;
}

void Ship::freeGhost() {
    if (ghostSamples) heapFree(ghostSamples);
    // The null pointer makes a second call harmless and tells the other ghost methods that there
    // is nothing to use, since ghostCount keeps its value.
    ghostSamples = nullptr;
}

void Ship::recordGhostSample() {
    // Once the buffer is full, further samples are dropped and the recording simply ends there.
    if (!ghostSamples || ghostCount < 0 || ghostCount >= GHOST_MAX_SAMPLES) return;
    GhostSample& s = ghostSamples[ghostCount++];
    s.x = static_cast<int32_t>(position.x);
    s.y = static_cast<int32_t>(position.y);
    s.z = static_cast<int32_t>(position.z);
    s.pitch = static_cast<int16_t>(pitch);
    s.yaw = static_cast<int16_t>(yaw);
    s.roll = static_cast<int16_t>(roll);
    s.lap = static_cast<int8_t>(lap);
    s.pad = 0;
}

// Playback expects one sample per GHOST_TICKS_PER_SAMPLE ticks. With eight, t = 19 gives i = 2 and
// f = 3: three eighths of the way from sample 2 to sample 3.
void Ship::playGhostSample(int32_t t) {
    if (!ghostSamples || t < 0) return;
    const int32_t i = t / GHOST_TICKS_PER_SAMPLE, f = t % GHOST_TICKS_PER_SAMPLE;
    // Past the recording the ship keeps its last pose.
    if (i >= ghostCount || i >= GHOST_MAX_SAMPLES) return;
    const GhostSample& a = ghostSamples[i];
    // The last recorded sample is held rather than blended toward the
    // empty sample after it.
    const GhostSample& b = i + 1 < ghostCount ? ghostSamples[i + 1] : a;
    pitch = blendAngle(a.pitch, b.pitch, f);
    yaw = blendAngle(a.yaw, b.yaw, f);
    roll = blendAngle(a.roll, b.roll, f);
    position.x = blendCoordinate(a.x, b.x, f);
    position.y = blendCoordinate(a.y, b.y, f);
    position.z = blendCoordinate(a.z, b.z, f);
    // The lap is not blended; it changes when playback reaches the sample that carries it.
    lap = a.lap;
    yawPitchRoll(orientation, yaw, pitch, roll);
}

// Must match what encodeGhost writes: 8 bytes of time and count, the samples, the name field and a
// 4-byte ship number.
int32_t Ship::ghostFileSize() const {
    return GHOST_FILE_FIXED_BYTES + recordedSampleCount() * GHOST_SAMPLE_BYTES;
}

int32_t Ship::recordedSampleCount() const {
    if (!ghostSamples || ghostCount < 0) return 0;
    return ghostCount > GHOST_MAX_SAMPLES ? GHOST_MAX_SAMPLES : ghostCount;
}

// The caller provides at least ghostFileSize() bytes, and the sample count must not change between
// the two calls.
void Ship::encodeGhost(uint8_t* out, const char* pilotName) const {
    const int32_t count = recordedSampleCount();
    putU32(out, static_cast<uint32_t>(ghostTime));
    putU32(out + 4, static_cast<uint32_t>(count));
    uint8_t* at = out + 8;
    for (int32_t i = 0; i < count; ++i, at += GHOST_SAMPLE_BYTES) encodeSample(at, ghostSamples[i]);
    // The name field is fixed; a shorter name is padded with zeros rather
    // than read past its end.
    std::memset(at, 0, GHOST_NAME_BYTES);
    // A name that fills the field is stored without an ending zero; decodeGhost adds it back.
    if (pilotName) std::memcpy(at, pilotName, strnlen(pilotName, GHOST_NAME_BYTES));
    putU32(at + GHOST_NAME_BYTES, static_cast<uint32_t>(model));
}

// Gives 1 when the recording was taken over and 0 when it was refused, in which case the ship is
// unchanged.
int32_t Ship::decodeGhost(const uint8_t* data, int32_t size) {
    if (!data || size < 8) return 0;
    const int32_t count = static_cast<int32_t>(getU32(data + 4));
    // Bounding the count first also keeps the size product below from overflowing.
    if (count < 0 || count > GHOST_MAX_SAMPLES) return 0;
    // The whole recording must be there before anything of the ship
    // changes; bytes after it are ignored.
    if (size < GHOST_FILE_FIXED_BYTES + count * GHOST_SAMPLE_BYTES) return 0;
    const uint8_t* tail = data + 8 + count * GHOST_SAMPLE_BYTES;
    const int32_t number = static_cast<int32_t>(getU32(tail + GHOST_NAME_BYTES));
    if (number < 1 || number > SHIP_COUNT) return 0;
    // allocGhost zeroes the time and the count, so it has to come before they are set.
    if (!ghostSamples) allocGhost();
    ghostTime = static_cast<int32_t>(getU32(data));
    ghostCount = count;
    for (int32_t i = 0; i < count; ++i) ghostSamples[i] = decodeSample(data + 8 + i * GHOST_SAMPLE_BYTES);
    // The pilot's name from the recording takes the place of the ship's name.
    std::memcpy(name, tail, GHOST_NAME_BYTES);
    name[GHOST_NAME_BYTES] = '\0';
    name[sizeof name - 1] = '\0';
    model = number;
    isGhost = 1;
    return 1;
}

void Ship::writeGhostFile(const char* fileName) {
    if (!fileName) return;
    GameManager& g = gameManager;
    // Without a valid active profile the first one's folder and name are used.
    const int32_t slot = g.activeProfile >= 0 && g.activeProfile < PROFILE_COUNT ? g.activeProfile : 0;
    char16_t folder[] = u"timetrial\\Login_1";
    // Character 16 is the digit at the end: slot 2 writes to Login_3.
    folder[16] = static_cast<char16_t>(u'1' + slot);
    const std::u16string wide = plat::utf8ToWide(fileName);
    const std::string path = makeProgramPath(wide.c_str(), folder);
    if (path.empty()) return;

    const int32_t size = ghostFileSize();
    uint8_t* bytes = static_cast<uint8_t*>(heapAlloc(size));
    encodeGhost(bytes, g.profiles[slot].name);
    // A failed write keeps the old recording rather than half a new one.
    plat::replaceFile(path, bytes, static_cast<size_t>(size));
    heapFree(bytes);
}

// The path is opened as given, whereas writeGhostFile builds its own from the profile's folder. A
// file cut short is caught by decodeGhost's size check.
int32_t Ship::readGhostFile(const char* path) {
    if (!path) return 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    // Never more than the longest recording is read.
    const int32_t most = GHOST_FILE_FIXED_BYTES + GHOST_MAX_SAMPLES * GHOST_SAMPLE_BYTES;
    uint8_t* bytes = static_cast<uint8_t*>(heapAlloc(most));
    const size_t got = std::fread(bytes, 1, static_cast<size_t>(most), file);
    std::fclose(file);
    const int32_t result = decodeGhost(bytes, static_cast<int32_t>(got));
    heapFree(bytes);
    return result;
}

// One minus the ship's distance to the segment's exit over the distance from the piece's model to
// that exit. With 1000 between model and exit, a ship 250 away gives 0.75, and one 1200 away gives
// -0.2, raised to 0. Without a segment the last value stands.
float Ship::segmentProgress() {
    if (!segment) return progress;
    const Vec3L& exit = segment->points[3];
    const Vec3L toShip{exit.x - position.x, exit.y - position.y, exit.z - position.z};
    const int32_t d = low32(length64(toShip));
    Vec3L toOrigin{exit.x, exit.y, exit.z};
    // Without a model the exit's distance from the world origin serves as the length.
    if (segment->model) {
        toOrigin.x -= segment->model->position.x;
        toOrigin.y -= segment->model->position.y;
        toOrigin.z -= segment->model->position.z;
    }
    const int32_t e = low32(length64(toOrigin));
    // An exit lying on the model's position would divide by zero.
    if (e == 0) {
        progress = 0;
    } else {
        progress = 1.0f - static_cast<float>(d) / static_cast<float>(e);
        if (progress < 0) progress = 0;
        if (progress > 1.0f) progress = 1.0f;
    }
    return progress;
}

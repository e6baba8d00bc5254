// "savegame.zrn": the active slot, the four pilot profiles, the options and
// the world records, 4684 bytes of little-endian fields with no header.
// Stored files rely on this layout; it never changes.
#include "engine/foundation/file_system.h"
#include "game/core/game_manager.h"
#include "platform/os.h"

#include <cstdio>
#include <initializer_list>

namespace {

// The record-holder block: 24 names, then the 24 record ships again, then
// padding; readers take the names and the ships of the last block.
constexpr int32_t HOLDER_BLOCK_SIZE = 3072;
constexpr int32_t HOLDER_NAMES_SIZE = RACE_COUNT * NAME_SIZE;
constexpr int32_t HOLDER_PADDING = HOLDER_BLOCK_SIZE - HOLDER_NAMES_SIZE - RACE_COUNT * 4;

int32_t volumeInRange(int32_t v) { return v < 0 ? 0 : v > 256 ? 256 : v; }

}  // namespace

void GameManager::encodeSave(uint8_t out[SAVE_GAME_SIZE]) {
    CareerProfile& active = activeCareer();
    active.trackListOffset = trackListOffset;
    active.freeTrack = freeTrack;
    active.careerTrack = careerTrack;
    active.freeShip = freeShip;
    active.careerShip = careerShip;

    SaveWriter w(out, SAVE_GAME_SIZE);
    w.putInt(activeProfile);
    for (const CareerProfile& p : profiles) p.write(w);
    for (int32_t v : {musicVolume, effectsVolume, soundQuality, modelFillFlags, textureOption, trailsOption, smallView,
                      invertKeysA, invertKeysB, trackListOffset, inGameMusic, dopplerOption})
        w.putInt(v);
    for (int32_t v : recordTime) w.putInt(v);
    w.putBytes(recordHolder, HOLDER_NAMES_SIZE);
    for (int32_t v : recordShip) w.putInt(v);
    w.putZeros(HOLDER_PADDING);
    for (int32_t v : recordShip) w.putInt(v);
}

void GameManager::decodeSave(const uint8_t* data, int32_t size) {
    SaveReader r(data, size < SAVE_GAME_SIZE ? size : SAVE_GAME_SIZE);
    int32_t slot = activeProfile;
    if (r.getInt(slot)) activeProfile = slot >= 0 && slot < PROFILE_COUNT ? slot : 0;
    for (CareerProfile& p : profiles) p.read(r);
    selectProfile(activeProfile);

    for (int32_t* v : {&musicVolume, &effectsVolume, &soundQuality, &modelFillFlags, &textureOption, &trailsOption,
                       &smallView, &invertKeysA, &invertKeysB, &trackListOffset, &inGameMusic, &dopplerOption})
        r.getInt(*v);
    trackListOffset = listOffsetInRange(trackListOffset);
    musicVolume = volumeInRange(musicVolume);
    effectsVolume = volumeInRange(effectsVolume);
    for (int32_t& v : recordTime) {
        r.getInt(v);
        if (v == 0) v = UNSET_RECORD_TIME;
    }
    for (char* holder : recordHolder) {
        r.getBytes(holder, NAME_SIZE);
        holder[NAME_SIZE - 1] = 0;
    }
    r.skip(HOLDER_BLOCK_SIZE - HOLDER_NAMES_SIZE);
    for (int32_t& v : recordShip) {
        r.getInt(v);
        if (v < 0 || v > SHIP_COUNT) v = 0;
    }
}

void GameManager::saveGame() {
    std::string path = makeProgramPath(SAVE_GAME_FILE);
    if (path.empty()) return;
    uint8_t bytes[SAVE_GAME_SIZE];
    encodeSave(bytes);
    // The four pilots are only ever replaced by a whole new file; the save
    // stays due until it is really on the disk.
    if (plat::replaceFile(path, bytes, sizeof bytes)) saveNeeded = 0;
}

void GameManager::loadGame() {
    std::string path = makeProgramPath(SAVE_GAME_FILE);
    if (path.empty()) return;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    // Anything past the file's size belongs to no field and is not read.
    uint8_t bytes[SAVE_GAME_SIZE];
    size_t got = std::fread(bytes, 1, sizeof bytes, f);
    bool unreadable = std::ferror(f) != 0;  // a folder of that name, say
    std::fclose(f);
    if (unreadable) return;
    decodeSave(bytes, static_cast<int32_t>(got));
}

// The race file and the tube-set file: quoted tokens in a fixed order,
// each reader stopping quietly at the first missing one.
#include "game/race/race_screen.h"

#include <cstring>

#include "engine/foundation/resource_cache.h"
#include "engine/render3d/texture.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "game/race/tube_layout.h"
#include "game/world/sprite_object.h"

TubePieceDef tubePieceDefs[TUBE_PIECE_COUNT];

namespace {

void releaseSignSet(void* element) {
    auto* set = static_cast<SpriteLodSet*>(element);
    set->destroy();
    delete set;
}

Texture* loadMaterial(const char* name) {
    char16_t path[16 + MATERIAL_NAME_SIZE];
    const char prefix[] = "materials/";
    int32_t n = 0;
    for (const char* c = prefix; *c; ++c) path[n++] = static_cast<unsigned char>(*c);
    for (const char* c = name; *c && n < static_cast<int32_t>(sizeof(path) / sizeof(path[0])) - 1; ++c)
        path[n++] = static_cast<unsigned char>(*c);
    path[n] = 0;
    return textureCache ? static_cast<Texture*>(textureCache->getOrLoad(path, 0)) : nullptr;
}

}  // namespace

RaceScreen::RaceScreen(Display* display, const char* name) : CutScreen(display, name), signSets(8, 1, releaseSignSet) {}

RaceScreen::~RaceScreen() = default;

void RaceScreen::loadRaceFile() {
    checkpointCount = 0;
    currentMaterial = 0;
    const int32_t race = gameManager.currentTrack;
    // Only two decimal digits form a name; other numbers have no file.
    if (race < 0 || race > 99) return;
    char name[] = "raceXX.txt";
    name[4] = static_cast<char>('0' + race / 10);
    name[5] = static_cast<char>('0' + race % 10);
    RaceTextFile f(name);
    if (!f.found()) return;

    int32_t unused = 0;
    if (!f.text(trackName, TRACK_NAME_SIZE)) return;
    for (int32_t i = 0; i < 6; ++i)  // two values of the menu's race table, then one per season
        if (!f.integer(unused)) return;
    if (!f.integer(tubeSetNumber)) return;
    loadTubeset(tubeSetNumber);
    if (!f.integer(unused) || !f.integer(lapCount) || !f.integer(unused) || !f.integer(rivalShipModel)) return;

    for (TubeSegment*& slot : layoutSlots) slot = nullptr;
    attachSegment = nullptr;
    int32_t lines = 0;
    if (!f.integer(lines)) return;
    // A race screen that still holds a track frees it rather than losing it.
    if (segmentCount || trackModelCount) freeTrack();
    checkpointsPlaced = 0;
    segmentCount = 0;
    trackModelCount = 0;
    for (int32_t i = 0; i < lines; ++i) {
        if (!f.text(layoutLine, LAYOUT_LINE_SIZE)) return;
        parseLayoutLine(layoutLine);
    }

    int32_t closingSlot = 0;
    if (!f.integer(closingSlot)) return;
    closeLoop(closingSlot);

    int32_t messages = 0;
    if (!f.integer(messages)) return;
    trackMessages[0] = TrackMessage{};
    for (int32_t e = 1; e < TRACK_MESSAGE_COUNT; ++e) {
        TrackMessage& m = trackMessages[e];
        if (e <= messages) {
            if (!f.text(m.line1, TRACK_MESSAGE_SIZE) || !f.text(m.line2, TRACK_MESSAGE_SIZE)) return;
        } else {
            m = TrackMessage{};
        }
    }
    // A second table of the same form that the race does not show.
    if (!f.integer(messages)) return;
    char skipped[TRACK_MESSAGE_SIZE];
    for (int32_t e = 1; e < TRACK_MESSAGE_COUNT && e <= messages; ++e)
        if (!f.text(skipped, TRACK_MESSAGE_SIZE) || !f.text(skipped, TRACK_MESSAGE_SIZE)) return;
}

void RaceScreen::loadTubeset(int32_t number) {
    if (number < 0 || number >= TUBE_SET_COUNT) return;
    char name[] = "tubesetX.txt";
    name[7] = static_cast<char>('0' + number);
    RaceTextFile f(name);
    if (!f.found()) return;

    tubeMode = 0;
    if (!f.integer(tubeMode)) return;
    float size = 0;
    if (!f.decimal(size)) return;
    segmentSize = floatToFixed16(size);
    halfSegment = floatToFixed16(size * 0.5f);

    if (!readTubePieceDefs(f)) return;

    if (!f.integer(materialCount)) return;
    for (int32_t m = 0; m < MATERIAL_COUNT; ++m) {
        // A tube set read without a teardown in between gives back the
        // reference it held (after taking the new one, so a texture both
        // sets use stays loaded).
        Texture* previous = materialTextures[m];
        materialTextures[m] = nullptr;
        bool read = true;
        if (m < materialCount) {
            read = f.text(materialNames[m], MATERIAL_NAME_SIZE);
            if (read) materialTextures[m] = loadMaterial(materialNames[m]);
        } else {
            materialNames[m][0] = 0;
        }
        if (previous && textureCache) textureCache->release(previous);
        if (!read) return;
    }
    for (char* shipFile : gameManager.shipFiles)
        if (!f.text(shipFile, NAME_SIZE)) return;
}

void RaceScreen::releaseMaterials() {
    for (Texture*& texture : materialTextures) {
        if (texture && textureCache) textureCache->release(texture);
        texture = nullptr;
    }
}

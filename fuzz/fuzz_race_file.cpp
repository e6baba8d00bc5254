// Any bytes as a tube-set file and a race file (the tube set first, a NUL
// byte, then the race file; without a NUL all bytes are the race file),
// read and built into a track. Every other file the build asks for is
// made up on the spot (a small model, sprite definition or picture for any
// name), so no input ends the program as a missing asset would. The track
// must stay inside its tables, its links inside its own segments, and
// freeing it must give back every model and texture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/render3d/fixed_math.h"
#include "engine/render3d/model_slot.h"
#include "engine/render3d/texture.h"
#include "game/core/game_manager.h"
#include "game/race/race_screen.h"
#include "tools/common/bmp_writer.h"
#include "tools/common/g3d_writer.h"

namespace {

std::vector<uint8_t> raceBytes, tubeSetBytes, modelBytes, pictureBytes;
const std::string spriteText = "bmp = \"fuzz.bmp\"\n";

struct MemoryStream {
    FileStream stream;
    std::vector<uint8_t> bytes;
};

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Race files from the input, every asset invented.
class InventedSource : public FileSource {
public:
    int32_t mount() override { return 0; }
    int32_t unmount() override { return 0; }
    int32_t writeAll(const char16_t*, const void*, uint32_t) override { return FILE_MISSING; }
    int32_t readAll(const char16_t* name, uint8_t** data, uint32_t* size) override {
        const std::vector<uint8_t>* bytes = find(name);
        if (!bytes) return FILE_MISSING;
        auto* out = static_cast<uint8_t*>(heapAlloc(static_cast<int32_t>(bytes->size() + 1)));
        if (!bytes->empty()) std::memcpy(out, bytes->data(), bytes->size());
        out[bytes->size()] = 0;
        *data = out;
        *size = static_cast<uint32_t>(bytes->size());
        return FILE_FOUND;
    }
    FileStream* open(const char16_t* name) override {
        const std::vector<uint8_t>* bytes = find(name);
        if (!bytes) return nullptr;
        auto* s = new MemoryStream{{0, static_cast<uint32_t>(bytes->size()), -1, nullptr}, *bytes};
        return &s->stream;
    }
    uint32_t read(FileStream* stream, void* buffer, uint32_t count) override {
        auto* s = reinterpret_cast<MemoryStream*>(stream);
        const uint32_t left = s->stream.size - s->stream.position;
        const uint32_t n = count < left ? count : left;
        if (n) std::memcpy(buffer, s->bytes.data() + s->stream.position, n);
        s->stream.position += n;
        return n;
    }
    int32_t close(FileStream* stream) override {
        delete reinterpret_cast<MemoryStream*>(stream);
        return 0;
    }

private:
    const std::vector<uint8_t>* find(const char16_t* wide) {
        std::string name;
        for (const char16_t* c = wide; *c; ++c) name += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
        if (endsWith(name, ".txt")) {
            if (name.find("tubeset") != std::string::npos) return &tubeSetBytes;
            if (name.find("race") != std::string::npos) return &raceBytes;
        }
        if (endsWith(name, ".g3d")) return &modelBytes;
        if (endsWith(name, ".spr")) {
            sprite.assign(spriteText.begin(), spriteText.end());
            return &sprite;
        }
        // Material names may end in anything.
        return &pictureBytes;
    }
    std::vector<uint8_t> sprite;
};

void setUp() {
    initMathTables();
    g3dwriter::Model m;
    m.vertices = {{0, 0, 0}, {g3dwriter::fileUnits(1), 0, g3dwriter::fileUnits(1)}, {0, g3dwriter::fileUnits(1), 0}};
    g3dwriter::Triangle t;
    t.vertex[1] = 1;
    t.vertex[2] = 2;
    m.triangles = {t};
    m.materials = {"fuzz.bmp"};
    modelBytes = g3dwriter::encode(m);
    bmpwriter::Picture p;
    p.width = p.height = 8;
    p.bitsPerPixel = 8;
    p.palette.assign(256, {90, 120, 200, 0});
    p.indices.assign(64, 0);
    pictureBytes = bmpwriter::encode(p);

    // Only the invented files: the usual sources go (an archive beside the
    // program is closed first).
    fileSystem = new FileSystem;
    for (int32_t i = 0; i < fileSystem->sourceCount(); ++i) fileSystem->source(i)->unmount();
    fileSystem->sources.clear();
    fileSystem->sources.push(new InventedSource);
    createTextureCache();
    initModelSlots();
    imageCache = new ResourceCache(imageResourceType);
    imageCache->fileSystem = fileSystem;
    spriteDefinitionCache = new ResourceCache(spriteDefinitionResourceType);
    spriteDefinitionCache->fileSystem = fileSystem;
}

bool inTrack(const RaceScreen& race, const TubeSegment* s) {
    if (!s) return true;
    for (int32_t i = 0; i < race.segmentCount; ++i)
        if (race.segments[i] == s) return true;
    return false;
}

void check(const RaceScreen& race) {
    if (race.segmentCount < 0 || race.segmentCount > MAX_SEGMENTS) std::abort();
    if (race.trackModelCount < 0 || race.trackModelCount > MAX_TRACK_MODELS) std::abort();
    if (race.checkpointCount < 0 || race.checkpointCount > MAX_CHECKPOINTS) std::abort();
    if (race.lapsTabled < 0 || race.lapsTabled > MAX_LAPS) std::abort();
    if (!std::memchr(race.trackName, 0, TRACK_NAME_SIZE) || !std::memchr(race.layoutLine, 0, LAYOUT_LINE_SIZE)) std::abort();
    if (!inTrack(race, race.firstSegment) || !inTrack(race, race.attachSegment)) std::abort();
    for (const TubeSegment* slot : race.layoutSlots)
        if (!inTrack(race, slot)) std::abort();
    for (int32_t i = 0; i < race.segmentCount; ++i) {
        const TubeSegment* s = race.segments[i];
        if (!inTrack(race, s->next) || !inTrack(race, s->branch) || !inTrack(race, s->previous) ||
            !inTrack(race, s->mergeIn))
            std::abort();
        if (s->travelDir < 0 || s->travelDir > 5 || s->entryDir < 0 || s->entryDir > 5) std::abort();
        if (s->branchDir < -1 || s->branchDir > 5 || s->planeKind < 0 || s->planeKind > 2) std::abort();
        if (s->messageNumber < 0 || s->messageNumber >= TRACK_MESSAGE_COUNT) std::abort();
        if (!s->model) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUp();
        ready = true;
    }
    if (size > (1u << 16)) return 0;
    const uint8_t* end = data + size;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    tubeSetBytes.assign(data, split ? split : data);
    raceBytes.assign(split ? split + 1 : data, end);

    constructGameManager();
    gameManager.currentTrack = 1;
    std::memset(tubePieceDefs, 0, sizeof(tubePieceDefs));
    auto* race = new RaceScreen(nullptr, "Race");
    race->loadRaceFile();
    check(*race);
    race->freeTrack();
    race->releaseMaterials();
    delete race;
    // Everything the track held went back to the caches.
    if (textureCache->count() != 0 || meshCache->count() != 0) std::abort();
    spriteDefinitionCache->clearNames();
    spriteDefinitionCache->clearObjects();
    imageCache->clearNames();
    imageCache->clearObjects();
    return 0;
}

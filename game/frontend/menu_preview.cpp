// The race page's miniature of the picked race: its layout lines built
// with the race's own piece tables and linking rules into plain pieces of
// the preview tube set at a tiny scale, without items or decorations,
// shaded by their distance from the inset's camera.
#include <cstdio>
#include <cstring>

#include "engine/render3d/object3d.h"
#include "engine/render3d/renderer.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/menu_screen.h"
#include "game/race/race_screen.h"
#include "game/race/tube_layout.h"
#include "game/world/game_scene.h"
#include "game/world/tube_track.h"

using namespace menu;

static_assert(PREVIEW_SLOT_COUNT == TUBE_LAYOUT_SLOTS && PREVIEW_LINE_SIZE == TUBE_LAYOUT_LINE_SIZE);

namespace {

constexpr int32_t LOD_NEAR = 0xA0000;   // 10.0
constexpr int32_t LOD_MID = 0x140000;   // 20.0
constexpr int32_t LOD_FAR = 0xC80000;   // 200.0
constexpr size_t MODEL_NAME_SIZE = TUBE_NAME_SIZE + 8;
constexpr const char* PREVIEW_MATERIAL = "deep8.bmp";
constexpr int32_t SHADE_NEAR = 25000, SHADE_FAR = 45000, SHADE_STEP = 2500;
constexpr int32_t SHADE_LOCKED = 7, SHADE_FIRST = 9, SHADE_BASE = 3;
// The walks follow next and branch links; a damaged layout could link a
// loop that misses the first piece, so a walk never goes deeper than this.
constexpr int32_t WALK_LIMIT = 2 * PREVIEW_MAX_PIECES;

void addWrapped(int64_t& a, int64_t b) { a = static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }

// The menu's side of the layout walk: plain pieces of the preview tube
// set at the preview's scale, without items, gathered for the mean the
// inset's camera looks at.
class PreviewLayout final : public TubeLayoutBuilder {
public:
    explicit PreviewLayout(MenuScreen& m)
        : TubeLayoutBuilder({m.previewSlots, m.previewRoot, m.previewAttach, m.previewNodes, m.previewNodeCount},
                            m.previewHalfSegment),
          m_(m) {}

private:
    bool full() const override {
        return m_.previewNodeCount >= PREVIEW_MAX_PIECES || m_.previewPieceCount >= PREVIEW_MAX_PIECES;
    }

    StaticModel* newPieceModel(char /*letter*/, char /*variant*/, const TubePieceDef& def, const PieceOrientation& o,
                               const Vec3L& position) override {
        auto* model = new StaticModel;
        m_.previewPieces[m_.previewPieceCount++] = model;
        char modelName[MODEL_NAME_SIZE];
        std::snprintf(modelName, sizeof modelName, "%s.g3d", def.modelName);
        model->setModels(modelName, PREVIEW_MATERIAL, LOD_NEAR, modelName, PREVIEW_MATERIAL, LOD_MID, modelName,
                         PREVIEW_MATERIAL, LOD_FAR);
        model->prepareModels(m_.previewScale);
        model->setTexture(m_.previewMaterials[SHADE_BASE]);
        model->forcedLod = 1;
        model->setFill(0);
        model->position = position;
        model->baseAngles[0] = o.rx;
        model->baseAngles[1] = o.ry;
        model->baseAngles[2] = o.rz;
        model->setOrientation(o.rx, o.ry, o.rz, FIXED_ONE);
        addWrapped(m_.previewCentre.x, position.x);
        addWrapped(m_.previewCentre.y, position.y);
        addWrapped(m_.previewCentre.z, position.z);
        ++m_.previewCentreCount;
        return model;
    }

    MenuScreen& m_;
};

void showWalk(MenuScreen& m, TubeSegment* n, int32_t depth);
void hideWalk(MenuScreen& m, TubeSegment* n, int32_t depth);
void shadeWalk(MenuScreen& m, TubeSegment* n, bool locked, int32_t depth);

void showWalk(MenuScreen& m, TubeSegment* n, int32_t depth) {
    if (depth > WALK_LIMIT) return;
    while (n && n->next != m.previewRoot) {
        if (n->show() && m.insetScene && n->model) m.insetScene->add(n->model);
        showWalk(m, n->next, depth + 1);
        n = n->branch;
    }
}

void hideWalk(MenuScreen& m, TubeSegment* n, int32_t depth) {
    if (depth > WALK_LIMIT) return;
    while (n) {
        if (n->hide() && m.insetScene && n->model) m.insetScene->remove(n->model);
        if (n->next == m.previewRoot) return;
        hideWalk(m, n->next, depth + 1);
        n = n->branch;
    }
}

bool raceLocked() {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    if (g.gameKind == GAME_CAREER) return profile.money <= entryFee(g.currentTrack);
    return !raceInRange(g.currentTrack) || profile.raceOpen[g.currentTrack - 1] == 0;
}

void shadeWalk(MenuScreen& m, TubeSegment* n, bool locked, int32_t depth) {
    if (!n || depth > WALK_LIMIT) return;
    if (n->model) {
        Vec3L d = m.previewCamera;
        d.x -= n->model->position.x;
        d.y -= n->model->position.y;
        d.z -= n->model->position.z;
        int32_t distance = static_cast<int32_t>(length64(d));
        if (distance < SHADE_NEAR) distance = SHADE_NEAR;
        if (distance > SHADE_FAR) distance = SHADE_FAR;
        int32_t i = (distance - SHADE_NEAR) / SHADE_STEP;
        if (i > 7) i = 7;
        if (locked) i = SHADE_LOCKED;
        n->model->overrideTexture = m.previewMaterials[n == m.previewRoot ? SHADE_FIRST : i];
    }
    if (n->next == m.previewRoot) return;
    shadeWalk(m, n->next, locked, depth + 1);
    if (n->branch) shadeWalk(m, n->branch, locked, depth + 1);
}

}  // namespace

void MenuScreen::buildTrackPreview(float scale) {
    GameManager& g = gameManager;
    if (previewRace == g.currentTrack) return;
    if (previewRoot || previewNodeCount || previewPieceCount) freeTrackPreview();
    previewRace = g.currentTrack;
    // A race that has no file keeps previewRace, so it is not read again.
    if (!raceInRange(previewRace)) return;
    char name[16];
    std::snprintf(name, sizeof name, "race%02d.txt", static_cast<int>(previewRace));
    RaceTextFile f(name);
    if (!f.found()) return;

    char token[TOKEN_SIZE];
    // Name, the menu's values, the seasons and the race's own tube set.
    for (int32_t i = 0; i < 8; ++i)
        if (!f.text(token, TOKEN_SIZE)) return;
    previewScale = scale;
    previewCentre = {0, 0, 0};
    previewCentreCount = 0;
    loadPreviewTubeset();
    for (int32_t i = 0; i < 4; ++i)
        if (!f.text(token, TOKEN_SIZE)) return;
    for (TubeSegment*& slot : previewSlots) slot = nullptr;
    previewAttach = nullptr;
    int32_t lines = 0;
    if (!f.integer(lines)) return;
    previewNodeCount = previewPieceCount = 0;
    for (int32_t i = 0; i < lines; ++i) {
        if (!f.text(previewLine, PREVIEW_LINE_SIZE)) break;
        parseTubeLayout(previewLine);
    }
    // Without pieces there is no mean and nothing to look at.
    if (previewCentreCount > 0) previewCentre.divide(static_cast<int64_t>(previewCentreCount) << 16);
    if (insetRenderer) insetRenderer->position = previewCentre;

    int32_t closing = 0;
    if (!f.integer(closing)) return;
    PreviewLayout(*this).closeLoop(closing);
}

// The tube set's segment size and the piece definitions the file names.
// The race reads its own tube set into the same table, so every preview
// writes these back, as a fresh read of the file would.
struct MenuScreen::PreviewTubeset {
    int32_t lowRes = 0;  // the texture names were read under this setting
    float segmentSize = 0;
    bool named[TUBE_PIECE_COUNT] = {};
    TubePieceDef defs[TUBE_PIECE_COUNT] = {};
};

namespace {

// Marks a definition the file has not written (yet).
constexpr char UNREAD_MARK = 0x7F;

// How far a read of the file got.
enum class TubesetRead { NoSize, Partial, Whole };

// Reads the file into the table, as far as it goes.
TubesetRead readPreviewTubeset(float* segmentSize) {
    RaceTextFile f("tubeset0.txt");
    char token[TOKEN_SIZE];
    if (!f.found() || !f.text(token, TOKEN_SIZE) || !f.decimal(*segmentSize)) return TubesetRead::NoSize;
    return readTubePieceDefs(f) ? TubesetRead::Whole : TubesetRead::Partial;
}

}  // namespace

void MenuScreen::loadPreviewTubeset() {
    GameManager& g = gameManager;
    const float scale = previewScale;
    auto useSize = [&](float size) {
        previewSegmentSize = static_cast<int32_t>(scale * size * 65536.0f);
        previewHalfSegment = static_cast<int32_t>(scale * size * 0.5f * 65536.0f);
    };
    if (previewTubeset && previewTubeset->lowRes != g.lowResTextures) dropPreviewTubeset();
    if (!previewTubeset) {
        // One read with every entry marked tells which ones the file names.
        TubePieceDef before[TUBE_PIECE_COUNT];
        std::memcpy(before, tubePieceDefs, sizeof before);
        for (TubePieceDef& d : tubePieceDefs) {
            d.modelName[0] = UNREAD_MARK;
            d.modelName[1] = 0;
        }
        float size = 0;
        const TubesetRead read = readPreviewTubeset(&size);
        auto* cache = read == TubesetRead::Whole ? new PreviewTubeset : nullptr;
        for (int32_t i = 0; i < TUBE_PIECE_COUNT; ++i) {
            const bool named = tubePieceDefs[i].modelName[0] != UNREAD_MARK;
            if (cache) {
                cache->named[i] = named;
                cache->defs[i] = tubePieceDefs[i];
            }
            if (!named) tubePieceDefs[i] = before[i];
        }
        // A file that is missing or stops early is read again next time.
        if (!cache) {
            if (read == TubesetRead::Partial) useSize(size);
            return;
        }
        cache->lowRes = g.lowResTextures;
        cache->segmentSize = size;
        previewTubeset = cache;
    }
    useSize(previewTubeset->segmentSize);
    for (int32_t i = 0; i < TUBE_PIECE_COUNT; ++i)
        if (previewTubeset->named[i]) tubePieceDefs[i] = previewTubeset->defs[i];
}

void MenuScreen::dropPreviewTubeset() {
    delete previewTubeset;
    previewTubeset = nullptr;
}

void MenuScreen::parseTubeLayout(const char* line) { PreviewLayout(*this).parseLine(line); }

void MenuScreen::buildTubePiece(char letter, char variant, Vec3L& position, int32_t orientationIndex,
                                int32_t branchDirection, int32_t exitDirection) {
    PreviewLayout(*this).placePiece(letter, variant, position, orientationIndex, branchDirection, exitDirection);
}

void MenuScreen::showPreviewNodes(TubeSegment* node) { showWalk(*this, node, 0); }

void MenuScreen::hidePreviewNodes(TubeSegment* node) { hideWalk(*this, node, 0); }

void MenuScreen::shadePreviewNodes(TubeSegment* node) { shadeWalk(*this, node, raceLocked(), 0); }

void MenuScreen::freeTrackPreview() {
    for (int32_t i = 0; i < previewPieceCount; ++i) {
        StaticModel* piece = previewPieces[i];
        if (piece && insetScene && piece->inScene) insetScene->remove(piece);
        delete piece;
        previewPieces[i] = nullptr;
    }
    for (int32_t i = 0; i < previewNodeCount; ++i) {
        delete previewNodes[i];
        previewNodes[i] = nullptr;
    }
    for (TubeSegment*& slot : previewSlots) slot = nullptr;
    previewRoot = previewAttach = nullptr;
    previewNodeCount = previewPieceCount = 0;
    previewRace = -1;
}

// The race HUD: the top panel with clock and place, the bottom panel with
// the speed scale, boost gauge and the two touch buttons, the progress bar
// with a spot per racer, the turn arrow, the sliding track message and the
// coloured flash over the 3D view.
//
// Every sprite is moved through setPosition, which marks where it was and
// where it goes: only the 3D view and what changed are drawn again each
// frame, not the whole race layer.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/foundation/strings.h"
#include "engine/frame/background_object.h"
#include "engine/frame/fade_object.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene_view.h"
#include "game/core/game_manager.h"
#include "game/race/digit_strip.h"
#include "game/race/race_screen.h"
#include "game/world/ship.h"

namespace {

constexpr int32_t HUD_W = 240;
constexpr int32_t HUD_VIEW_TOP = 45;
constexpr int32_t HUD_VIEW_BOTTOM_SMALL = 225;
constexpr int32_t HUD_VIEW_BOTTOM_LARGE = 285;
constexpr int32_t CUP_RACE = 24;

constexpr const char16_t* DIGITS = u"ui\\num.spr";
constexpr int32_t DIGIT_FRAME_COLON = 10;
constexpr int32_t DIGIT_FRAME_DOT = 11;
constexpr int32_t CLOCK_Y = 17;
constexpr uint32_t Z_DIGITS = 3000;
constexpr uint32_t Z_GROUND = 0;  // below the backdrop and the 3D view

constexpr int32_t ARROW_HIDDEN_X = 520;
constexpr int32_t SOUND_ARROW = 38;
// The player counts as "at" a turning piece within 3.0 units of it.
constexpr int64_t ARROW_NEAR = 0x30000;

// The arrow codes: which way the next turn goes.
constexpr int32_t ARROW_LEFT = 1;
constexpr int32_t ARROW_RIGHT = 2;
constexpr int32_t ARROW_UP = 4;
constexpr int32_t ARROW_DOWN = 8;

// The blink of the table times: dim, then bright, every 16 ticks.
constexpr int32_t BLINK_DIM = 10;
constexpr int32_t BLINK_BRIGHT = 32;
constexpr int32_t TABLE_ROWS = 6;
constexpr int32_t TIME_COLUMN_FIRST = 3;  // minutes, colon, seconds, point, hundredths
constexpr int32_t TIME_COLUMN_LAST = 7;

Sprite* addHudSprite(SpriteView* view, const char16_t* name, int32_t x, int32_t y, uint32_t z, int32_t frame) {
    return view->createSprite(name, x, y, z, frame, 0, 0);
}

// A panel sprite: the colour key of its picture is see-through.
Sprite* addPanel(SpriteView* view, const char16_t* name, int32_t x, int32_t y, uint32_t z) {
    Sprite* s = addHudSprite(view, name, x, y, z, 9);
    s->setFlags(s->flags | TRANS_COLOR);
    return s;
}

Sprite* addText(SpriteView* view, Font* font, const char16_t* text, int32_t x, int32_t y, uint32_t z) {
    if (!font) return nullptr;
    Sprite* s = font->renderText(text, TEXT_NO_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
    if (s) view->addSprite(s, x, y, z, 0, 0, 0);
    return s;
}

void removeHudSprite(SpriteView* view, Sprite*& sprite) {
    if (sprite && view) view->removeSprite(sprite);
    sprite = nullptr;
}

void setTimeAlpha(RaceTableCell (&cells)[8][10], int32_t rows, int32_t a) {
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t col = TIME_COLUMN_FIRST; col <= TIME_COLUMN_LAST; ++col)
            if (cells[col][row].digits) cells[col][row].digits->setAlpha(a);
}

bool rowHasTimes(RaceTableCell (&cells)[8][10], int32_t row) {
    for (int32_t col = TIME_COLUMN_FIRST; col <= TIME_COLUMN_LAST; ++col)
        if (cells[col][row].digits) return true;
    return false;
}

bool isTurning(const TubeSegment* s) { return s->travelDir != s->entryDir; }

// The arrow code of a turn from direction a to f on a piece of plane kind
// planeKind, the piece s itself being the one the player is on.
int32_t arrowCode(const TubeSegment* s, int32_t a, int32_t f) {
    if (s->planeKind != 0) {
        int32_t code = 0;
        if (a == TUBE_NEG_Y && f != TUBE_NEG_Y) code = ARROW_DOWN;
        if (a == TUBE_POS_Y && f != TUBE_POS_Y) code = ARROW_UP;
        if (s->travelDir == TUBE_POS_Y && s->entryDir != TUBE_POS_Y) code = ARROW_DOWN;
        if (s->travelDir == TUBE_NEG_Y && s->entryDir != TUBE_NEG_Y) code = ARROW_UP;
        return code;
    }
    struct Turn {
        int32_t a, f, code;
    };
    static const Turn TURNS[] = {
        {TUBE_POS_Z, TUBE_POS_X, ARROW_RIGHT}, {TUBE_POS_Z, TUBE_NEG_X, ARROW_LEFT},
        {TUBE_NEG_Z, TUBE_NEG_X, ARROW_RIGHT}, {TUBE_NEG_Z, TUBE_POS_X, ARROW_LEFT},
        {TUBE_POS_X, TUBE_NEG_Z, ARROW_RIGHT}, {TUBE_POS_X, TUBE_POS_Z, ARROW_LEFT},
        {TUBE_NEG_X, TUBE_POS_Z, ARROW_RIGHT}, {TUBE_NEG_X, TUBE_NEG_Z, ARROW_LEFT},
    };
    for (const Turn& t : TURNS)
        if (t.a == a && t.f == f) return t.code;
    if (f == TUBE_NEG_Y) return ARROW_UP;
    if (f == TUBE_POS_Y) return ARROW_DOWN;
    return 0;
}

}  // namespace

int32_t truncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

void RaceScreen::buildHud() {
    GameManager& gm = gameManager;
    // The race draws every pixel of its screen: the panels' cut-outs and
    // the rows beside the 3D view would otherwise keep whatever the screen
    // before the race left there. The layer owns the ground.
    if (layer) {
        ground = new BackgroundObject;
        ground->setColour(0);
        layer->addObject(ground, Z_GROUND);
    }
    topPanel = addPanel(hudView, u"gamescreen\\display1.spr", 0, 0, 1000);
    bottomPanel = boostGauge = speedSlider = speedCover = boostButton = freezeButton = nullptr;
    layoutHud();
    if (gm.gameKind == GAME_CAREER && gm.currentTrack == CUP_RACE) {
        Sprite* logo = addHudSprite(hudView, u"gamescreen\\tvlogo.spr", 215, 65, 6000, 0);
        logo->setAlpha(28);
    }
    messageSprite = addText(hudView, hudFont, u"     ", 100, 120, 2000);
    timeLabel = addText(hudView, hudFont, u"Time: ", 25, 13, 6000);
    posLabel = addText(hudView, hudFont, u"Pos: ", 170, 13, 6000);
    positionDigit = new DigitStrip(DIGITS, 1, 210, CLOCK_Y, Z_DIGITS, hudView);
    arrowSprite = addHudSprite(hudView, u"gamescreen\\dir.spr", 500, 135, 1000, 9);
    arrowShown = 0;
    minutesDigits = new DigitStrip(DIGITS, 2, 75, CLOCK_Y, Z_DIGITS, hudView);
    colonDigit = new DigitStrip(DIGITS, 1, 96, CLOCK_Y, Z_DIGITS, hudView);
    colonDigit->setFrame(DIGIT_FRAME_COLON);
    secondsDigits = new DigitStrip(DIGITS, 2, 105, CLOCK_Y, Z_DIGITS, hudView);
    dotDigit = new DigitStrip(DIGITS, 1, 126, CLOCK_Y, Z_DIGITS, hudView);
    dotDigit->setFrame(DIGIT_FRAME_DOT);
    hundredthsDigits = new DigitStrip(DIGITS, 2, 135, CLOCK_Y, Z_DIGITS, hudView);
    for (Sprite*& s : progressSpots) s = nullptr;
    for (Sprite*& s : progressMarks) s = nullptr;
    progressScale = 0;
}

void RaceScreen::freeHud() {
    for (DigitStrip** strip : {&positionDigit, &minutesDigits, &colonDigit, &secondsDigits, &dotDigit,
                               &hundredthsDigits})
        freeDigitStrip(*strip);
    // Table times still up when the race ends (the result table) go too.
    for (auto& column : tableCells)
        for (RaceTableCell& cell : column) freeDigitStrip(cell.digits);
}

void RaceScreen::layoutHud() {
    smallView = gameManager.smallView;
    for (Sprite** s : {&bottomPanel, &boostGauge, &speedSlider, &speedCover, &boostButton, &freezeButton})
        removeHudSprite(hudView, *s);
    if (smallView) {
        bottomPanel = addPanel(hudView, u"gamescreen\\display2.spr", 0, 225, 100);
        boostGauge = addHudSprite(hudView, u"ui\\boost.spr", 11, 230, 5000, 0);
        speedSlider = addHudSprite(hudView, u"ui\\speed_slider.spr", 80, 232, 5000, 0);
        speedCover = addHudSprite(hudView, u"ui\\speed_cover.spr", 96, 230, 5500, 0);
        boostButton = addHudSprite(hudView, u"ui\\butt_boost.spr", 0, 260, 5500, 0);
        freezeButton = addHudSprite(hudView, u"ui\\butt_freeze.spr", 180, 260, 5500, 0);
    } else {
        bottomPanel = addPanel(hudView, u"gamescreen\\display2a.spr", 0, 285, 1000);
        boostGauge = addHudSprite(hudView, u"ui\\boost.spr", 0, 290, 5000, 0);
        speedSlider = addHudSprite(hudView, u"ui\\speed_slider.spr", 120, 292, 5000, 0);
        speedCover = addHudSprite(hudView, u"ui\\speed_covera.spr", 96, 290, 5500, 0);
        boostButton = addHudSprite(hudView, u"ui\\butt_boosta.spr", 0, 298, 5500, 0);
        freezeButton = addHudSprite(hudView, u"ui\\butt_freezea.spr", 180, 298, 5500, 0);
    }
    const int32_t bottom = smallView ? HUD_VIEW_BOTTOM_SMALL : HUD_VIEW_BOTTOM_LARGE;
    if (renderer) {
        renderer->viewLeft = 0;
        renderer->viewRight = HUD_W;
        renderer->viewTop = HUD_VIEW_TOP;
        renderer->viewBottom = bottom;
        renderer->setup(HUD_W, renderer->fov);
    }
    if (sceneView) {
        sceneView->setSizeSilently(HUD_W, bottom - HUD_VIEW_TOP);
        sceneView->setPosition(0, HUD_VIEW_TOP);
    }
    if (backdropView) {
        backdropView->setSizeSilently(HUD_W, bottom - HUD_VIEW_TOP);
        backdropView->setPosition(0, HUD_VIEW_TOP);
    }
}

void RaceScreen::buildProgressBar() {
    const int32_t laps = lapsTabled < 0 ? 0 : lapsTabled > MAX_LAPS ? MAX_LAPS : lapsTabled;
    const int32_t checks = checkpointCount < 0 ? 0 : checkpointCount > MAX_CHECKPOINTS ? MAX_CHECKPOINTS
                                                                                     : checkpointCount;
    // Without a lap table (no track) every spot stays at the left end.
    const int32_t total = laps > 0 ? lapDistances[laps - 1] : 0;
    progressScale = total > 0 ? static_cast<float>(240.0 / total) : 0.0f;
    const int32_t racersShown = racerCount < 0 ? 0 : racerCount > MAX_RACERS ? MAX_RACERS : racerCount;
    for (int32_t i = 0; i < racersShown; ++i)
        progressSpots[i] = addHudSprite(hudView, i == 0 ? u"ui\\playerspot.spr" : u"ui\\aispot.spr", 0, 32 + 2 * i,
                                        4005, 0);
    for (int32_t i = 0; i < laps; ++i)
        progressMarks[MAX_CHECKPOINTS + i] =
            addHudSprite(hudView, u"ui\\lapline.spr",
                         truncToInt(static_cast<double>(lapDistances[i] * progressScale) - 1.0), 32, 4000, 0);
    for (int32_t i = 0; i < checks; ++i)
        progressMarks[i] = addHudSprite(hudView, u"ui\\checkline.spr",
                                        truncToInt(static_cast<double>(checkpointDistances[i] * progressScale) - 1.0),
                                        32, 4000, 0);
}

void RaceScreen::updateProgressBar() {
    const float b = progressScale;
    for (int32_t i = 0; i < racerCount && i < MAX_RACERS; ++i) {
        Ship* ship = racers[i];
        Sprite* spot = progressSpots[i];
        if (!ship || !spot || ship->finished || !ship->segment) continue;
        const TubeSegment* s = ship->segment;
        int32_t x = truncToInt(static_cast<double>(static_cast<float>((ship->lap - 1) * lapDistances[0]) * b));
        x = truncToInt(static_cast<double>(static_cast<float>(x) + static_cast<float>(s->distance - s->length) * b));
        x = truncToInt(static_cast<double>(static_cast<float>(x) +
                                         static_cast<float>(s->length) * ship->progress * b));
        spot->setPosition(x < 0 ? 0 : x > 238 ? 238 : x, KEEP, KEEP);
    }
}

void RaceScreen::updateHud() {
    Ship* player = racerCount > 0 ? racers[0] : nullptr;
    if (!player) return;
    if (speedSlider) {
        const float r =
            player->baseMaxSpeed != 0 ? (player->boostSpeed + player->speed) / player->baseMaxSpeed : 0.0f;
        const int32_t k = truncToInt(static_cast<double>(r) * -45.0);
        speedSlider->setPosition(105 - (k / 4) * 4, KEEP, KEEP);
    }
    if (started) {
        const int32_t t = player->raceTime;
        if (minutesDigits) minutesDigits->setValue(t / 1920 - (t / 115200) * 60);
        if (secondsDigits) secondsDigits->setValue(t / 32 - (t / 1920) * 60);
        // In 64 bits so a very long race cannot overflow; the strip shows
        // the last two digits either way.
        if (hundredthsDigits) hundredthsDigits->setValue(static_cast<int32_t>(static_cast<int64_t>(t) * 100 / 32 % 100));
    }
    if (boostGauge) boostGauge->setFrame(player->fuel);
}

void RaceScreen::updateHudStatus() {
    Ship* player = racerCount > 0 ? racers[0] : nullptr;
    if (!player) return;
    if (positionDigit) positionDigit->setValue(player->racePosition);
    updateProgressBar();
    if (player->finished) {
        // The record blink: only for a win with a new world record, and
        // not while the career message is up.
        if (!rowHasTimes(tableCells, 0) || panelSprites[3]) return;
        ++blinkCounter;
        if (recordPlace == 1 && player->finishOrder == 0) {
            if (blinkCounter % 16 == 0) setTimeAlpha(tableCells, 1, BLINK_DIM);
            if (blinkCounter % 16 == 8) setTimeAlpha(tableCells, 1, BLINK_BRIGHT);
        }
        return;
    }
    bool gridTimes = false;
    for (int32_t row = 0; row < TABLE_ROWS; ++row) gridTimes = gridTimes || rowHasTimes(tableCells, row);
    if (!gridTimes) return;
    ++blinkCounter;
    if (blinkCounter % 16 == 0) setTimeAlpha(tableCells, TABLE_ROWS, BLINK_DIM);
    if (blinkCounter % 16 == 8) setTimeAlpha(tableCells, TABLE_ROWS, BLINK_BRIGHT);
}

void RaceScreen::updateTurnArrow() {
    if (onGrid) return;
    Ship* player = racerCount > 0 ? racers[0] : nullptr;
    if (!player || !arrowSprite) return;
    const TubeSegment* s = player->segment;
    int32_t code = 0;
    if (s) {
        int32_t a = 0, f = 0, c = 0;
        bool found = false;
        if (isTurning(s) && !s->branch) {
            a = s->entryDir;
            f = s->travelDir;
            c = 1;
            found = true;
        } else {
            a = s->travelDir;
            // Bounded by the track's piece count, so a loop of straight
            // pieces (or a broken link) ends the look-ahead with no turn.
            const TubeSegment* p = s;
            for (int32_t step = 1; step <= MAX_SEGMENTS && !found; ++step) {
                p = p->next;
                if (!p || p == s) break;
                c = step;
                if (p->travelDir != a && !p->branch) {
                    f = p->travelDir;
                    found = true;
                }
            }
        }
        code = found ? arrowCode(s, a, f) : 0;
        const TubeSegment* n1 = s->next;
        const TubeSegment* n2 = n1 ? n1->next : nullptr;
        if (c > 2) code = 0;
        if (s->branch || (n1 && n1->branch) || (n2 && n2->branch)) code = 0;
        if (isTurning(s)) {
            const Vec3L d = subL(player->position, pieceOrigin(s));
            if (length64(d) > ARROW_NEAR) code = 0;
        }
    }
    if ((gameManager.tickCounter & 7) < 4) code = 0;
    if (player->finished) code = 0;

    if (code == 0) arrowSprite->setPosition(ARROW_HIDDEN_X, KEEP, KEEP);
    else if (arrowHold == 0) gameManager.playSound(SOUND_ARROW, 100);
    arrowHold = code;
    const bool small = smallView != 0;
    switch (code) {
    case ARROW_LEFT:
        arrowSprite->setPosition(20, small ? 135 : 165, KEEP);
        arrowSprite->setAngle(180 << 16);
        break;
    case ARROW_RIGHT:
        arrowSprite->setPosition(220, small ? 135 : 165, KEEP);
        arrowSprite->setAngle(0);
        break;
    case ARROW_UP:
        arrowSprite->setPosition(120, 65, KEEP);
        arrowSprite->setAngle(90 << 16);
        break;
    case ARROW_DOWN:
        arrowSprite->setPosition(120, small ? 205 : 265, KEEP);
        arrowSprite->setAngle(270 << 16);
        break;
    default:
        break;
    }
}

void RaceScreen::showTrackMessage(Sprite*& slot, const char* text, const char* suffix, int32_t x, int32_t y) {
    // Both parts are cut to what the message buffer holds.
    constexpr int32_t MESSAGE_MAX = 2 * TRACK_MESSAGE_SIZE;
    char joined[MESSAGE_MAX + 1];
    int32_t n = 0;
    for (const char* part : {text, suffix})
        for (const char* c = part; c && *c && n < MESSAGE_MAX; ++c) joined[n++] = *c;
    joined[n] = 0;
    char16_t wide[MESSAGE_MAX + 1];
    narrowToWide(wide, joined);
    removeHudSprite(hudView, slot);
    if (!messageFont || !hudView) return;
    slot = messageFont->renderText(wide, TEXT_NO_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
    if (!slot) return;
    hudView->addSprite(slot, x, y, 2000, 0, 0, 0);
}

void RaceScreen::startFlash(uint16_t colour, int32_t steps) {
    flashLevel = 0x100000;
    // A flash of no steps ends at once instead of dividing by zero.
    flashStep = steps > 0 ? 0x100000 / steps : 0x100000;
    if (flashOverlay) {
        flashOverlay->setLevel(16);
        flashOverlay->setColour(colour);
    }
}

void RaceScreen::fadeFlash() {
    int32_t level = 0;
    if ((flashLevel >> 16) > 0) {
        flashLevel -= (flashLevel >> 16) >= 8 ? 2 * flashStep : flashStep;
        level = flashLevel >> 16;
        if (level < 0) level = 0;
    }
    if (flashOverlay) flashOverlay->setLevel(level);
}

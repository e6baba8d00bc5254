// The race's tables and its end: the start grid, the passing list during
// the race, and from the player's finish on the ranking of the finishers,
// the world record and best time, the result table that zooms onto the
// screen, the finish calls of the announcer, the career payout and
// message, and the bookkeeping when the race is left.
#include <cstdio>
#include <cstring>

#include "engine/foundation/sound_manager.h"
#include "engine/foundation/strings.h"
#include "engine/frame/layer.h"
#include "engine/frame/present_frame.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "game/frontend/menu_screen.h"
#include "game/race/digit_strip.h"
#include "game/race/race_screen.h"
#include "game/world/ship.h"
#include "platform/os.h"

namespace {

constexpr int32_t CUP_RACE = 24;
// Five racer rows and one record row. The passing list during the race reuses the same rows, so
// the two never stand on screen together.
constexpr int32_t TABLE_ROWS = 6;
// Racer rows of the result table; the row after them holds the record.
constexpr int32_t RESULT_ROWS = 5;
constexpr int32_t RECORD_ROW = 5;
constexpr int32_t TRIAL_RECORD_ROW = 3;

constexpr int32_t COL_STRIPE = 0;
constexpr int32_t COL_NAME = 1;
constexpr int32_t COL_LOGO = 2;
// The five time columns must stay consecutive: timeCells adds 0 to 4 to COL_MINUTES, and the fade
// loops from here to COL_HUNDREDTHS.
constexpr int32_t COL_MINUTES = 3;
constexpr int32_t COL_HUNDREDTHS = 7;

constexpr const char16_t* TABLE_DIGITS = u"ui\\num_small.spr";
constexpr const char16_t* TABLE_BACK = u"ui\\result_back.spr";
constexpr const char16_t* TABLE_STRIPE = u"ui\\result_stripe.spr";
constexpr const char16_t* LOGOS = u"ui\\logos.spr";
// Set directly as frames, because the colon and the point are not digits that setValue could show.
constexpr int32_t DIGIT_FRAME_COLON = 10;
constexpr int32_t DIGIT_FRAME_DOT = 11;
// x of minutes, colon, seconds, point and hundredths.
constexpr int32_t TIME_X[5] = {143, 156, 161, 174, 180};
constexpr int32_t TIME_WIDTH[5] = {2, 1, 2, 1, 2};

constexpr uint32_t Z_BACK = 300;
constexpr uint32_t Z_STRIPE = 350;
constexpr uint32_t Z_CELL = 400;
constexpr uint32_t Z_MESSAGE = 6000;
constexpr int32_t ZOOM_STEP = 128;  // eight steps to full size
constexpr int32_t ZOOM_STEPS = 8;
// The panel reaches full size on the ninth call, so the rows start a few calls after it has
// stopped growing.
constexpr int32_t ROWS_FROM = 16;   // finish-sequence calls before the rows

constexpr int32_t SOUND_TABLE = 84;
constexpr int32_t SOUND_FINISH_CROWD = 15;  // two variants
constexpr int32_t SOUND_FINISH_WON = 82;
constexpr int32_t SOUND_FINISH_LOST = 83;
constexpr int32_t SOUND_WIN_LINE = 17;      // three variants
constexpr int32_t SOUND_LAST_LINE = 20;     // two variants
constexpr int32_t SOUND_RECORD = 22;
constexpr int32_t SOUND_CUP_RECORD = 41;    // two variants
constexpr int32_t SOUND_CLOSE_WIN = 69;
constexpr int32_t SOUND_CLOSE_SECOND = 68;  // two variants
constexpr int32_t MUSIC_RESULTS = 7;
constexpr int32_t RESULTS_MUSIC_ORDER = 10;
constexpr int32_t CUE_LATER = 40;
constexpr int32_t CUE_LAST = 90;
// Compared with race times, which run at 32 units a second, so 45 is about 1.4 seconds.
constexpr int32_t CLOSE_FINISH = 45;
constexpr int32_t CAREER_MESSAGE_DELAY = 150;

const char* const SEASON_NAMES[4] = {"Spring", "Summer", "Autumn", "Winter"};

// Races and ships are numbered from 1 and their tables from 0, hence the "- 1" at each lookup
// guarded by these checks.
bool raceInRange(int32_t race) { return race >= 1 && race <= RACE_COUNT; }
bool shipInRange(int32_t ship) { return ship >= 1 && ship <= SHIP_COUNT; }

int32_t racePrize() {
    const GameManager& gm = gameManager;
    return raceInRange(gm.currentTrack) ? gm.careerCosts[gm.currentTrack - 1].prize : 0;
}
int32_t raceFee() {
    const GameManager& gm = gameManager;
    return raceInRange(gm.currentTrack) ? gm.careerCosts[gm.currentTrack - 1].entryFee : 0;
}
int32_t shipRent() {
    const GameManager& gm = gameManager;
    return shipInRange(gm.currentShip) ? gm.shipCosts[gm.currentShip - 1].rent : 0;
}
// What a career place pays: the prize for a win, the stake back for a
// second place and half of it for a third.
int32_t careerPay(int32_t place) {
    if (place == 1) return racePrize();
    if (place == 2) return shipRent() + raceFee();
    // The halves are rounded down separately: a rent of 301 and a fee of 101 pay 150 + 50 = 200,
    // not 201.
    if (place == 3) return shipRent() / 2 + raceFee() / 2;
    return 0;
}

// Clears the caller's own pointer through the reference, so the slot reads as empty afterwards and
// a second drop does nothing.
void dropSprite(SpriteView* view, Sprite*& sprite) {
    if (sprite && view) view->removeSprite(sprite);
    sprite = nullptr;
}

void dropCell(SpriteView* view, RaceTableCell& cell) {
    dropSprite(view, cell.sprite);
    freeDigitStrip(cell.digits);
}

// Lowers a sprite's alpha by one down to a floor, blending with it.
void fadeSprite(Sprite* sprite, int32_t floor, int32_t final) {
    if (!sprite) return;
    // The final form jumps straight to the floor; the other form takes one step per call and rests
    // once the floor is reached.
    if (final) {
        sprite->addFlags(ALPHA_LAYER);
        sprite->setAlpha(static_cast<uint32_t>(floor));
        return;
    }
    sprite->addFlags(ALPHA_LAYER);
    if (sprite->alpha > floor) sprite->setAlpha(sprite->alpha - 1u);
}

}  // namespace

// --- helpers on the table's cells

namespace {

// Text in a font into a new sprite of the view at (x, y).
Sprite* textSprite(SpriteView* view, Font* font, const char* text, int32_t x, int32_t y, uint32_t z,
                   uint32_t flags, int32_t alpha) {
    if (!view || !font) return nullptr;
    char16_t wide[160];
    // narrowToWide is given no size, so the text is first cut to a buffer with as many elements as
    // the wide one.
    char cut[160];
    copyName(cut, sizeof cut, text);
    narrowToWide(wide, cut);
    Sprite* s = font->renderText(wide, TEXT_NO_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
    if (!s) return nullptr;
    view->addSprite(s, x, y, z, 0, flags, 0);
    // A negative alpha leaves the sprite as renderText and addSprite set it up.
    if (alpha >= 0) s->setAlpha(static_cast<uint32_t>(alpha));
    return s;
}

// A race time on the five time cells of a row.
void timeCells(RaceTableCell (&cells)[8][10], int32_t row, SpriteView* view, int32_t y, uint32_t z, int32_t alpha,
               int32_t t) {
    if (!view) return;
    for (int32_t k = 0; k < 5; ++k) {
        RaceTableCell& cell = cells[COL_MINUTES + k][row];
        // The cells are rebuilt on every call, so the strip from an earlier call goes first.
        freeDigitStrip(cell.digits);
        cell.digits = new DigitStrip(TABLE_DIGITS, TIME_WIDTH[k], TIME_X[k], y, z, view);
        cell.digits->setAlpha(alpha);
    }
    // Times count 1/32 seconds: 1920 is a minute and 115200 an hour, and whole hours drop out. For
    // t = 5000 the minutes are 2, the seconds 156 - 120 = 36 and the hundredths 15625 - 15600 =
    // 25, shown as 2:36.25.
    cells[COL_MINUTES][row].digits->setValue(t / 1920 - (t / 115200) * 60);
    cells[COL_MINUTES + 1][row].digits->setFrame(DIGIT_FRAME_COLON);
    cells[COL_MINUTES + 2][row].digits->setValue(t / 32 - (t / 1920) * 60);
    cells[COL_MINUTES + 3][row].digits->setFrame(DIGIT_FRAME_DOT);
    // Widened before the multiplication, since t * 100 leaves 32 bits once t passes about 21
    // million.
    const int64_t h = static_cast<int64_t>(t) * 100;
    cells[COL_HUNDREDTHS][row].digits->setValue(static_cast<int32_t>(h / 32 - (h / 3200) * 100));
}

}  // namespace

// The leading :: reaches the free function, which this member's name hides; its arguments come in
// the other order.
void RaceScreen::formatMoney(int32_t amount, char* out) { ::formatMoney(out, amount); }

namespace {

// The racer's table name: in time trial the pilot's own recorded run is
// marked as the ghost.
void tableName(const RaceScreen& race, int32_t racer, char* out, int32_t size) {
    const Ship* r = race.racers[racer];
    const Ship* player = race.racers[0];
    if (gameManager.gameKind == GAME_TIME_TRIAL && racer == 1 && player && std::strcmp(r->name, player->name) == 0)
        std::snprintf(out, static_cast<size_t>(size), "%s (G)", player->name);
    else
        copyName(out, size, r->name);
}

}  // namespace

// Replaces whatever header is in panelSprites[0]. It is used for the start grid and again when the
// result table opens, since removeGridTable takes the first one away.
void RaceScreen::showCareerHeader() {
    GameManager& gm = gameManager;
    const CareerProfile& pilot = gm.activeCareer();
    // The mask keeps the index within the four names whatever value the profile holds.
    const char* season = SEASON_NAMES[pilot.season & 3];
    const char* name = raceInRange(gm.currentTrack) ? gm.raceInfo[gm.currentTrack - 1].name : "";
    char text[96];
    std::snprintf(text, sizeof text, "%d %s\n%.24s Arena", pilot.year, season, name);
    dropSprite(hudView, panelSprites[0]);
    if (!hudView || !messageFont) return;
    char16_t wide[96];
    narrowToWide(wide, text);
    panelSprites[0] = messageFont->renderText(wide, 1000, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
    if (panelSprites[0]) hudView->addSprite(panelSprites[0], 45, 60, Z_MESSAGE, 0, 0, 0);
}

// Fills the table cells in grid order, row i being racer i with a zero time. The result table
// later uses the same cells by finishing place, so removeGridTable has to run in between.
void RaceScreen::buildGridTable() {
    GameManager& gm = gameManager;
    // The results music is read now, at the race's start, so that the
    // finish starts it on its tick without stopping for the load.
    gm.preloadMusic(MUSIC_RESULTS);
    // -1 stands for "no such finisher"; runFinishSequence checks for it before it compares the two
    // times.
    firstTime = secondTime = -1;
    blinkCounter = 0;
    playerFirst = 0;
    if (!hudView) return;
    dropSprite(hudView, panelSprites[6]);
    panelSprites[6] = hudView->createSprite(TABLE_BACK, 120, 135, Z_BACK, 0, 0, 0);
    panelSprites[6]->setAlpha(16);
    panelSprites[7] = nullptr;
    if (gm.gameKind == GAME_CAREER) {
        showCareerHeader();
        dropSprite(hudView, panelSprites[1]);
        panelSprites[1] = textSprite(hudView, tableFont, "Sponsored by QZA", 70, 197, Z_MESSAGE, ALPHA_LAYER, 20);
    }
    if (gm.gameKind == GAME_PRACTICE || gm.gameKind == GAME_TIME_TRIAL) {
        const int32_t row = gm.gameKind == GAME_PRACTICE ? RECORD_ROW : TRIAL_RECORD_ROW;
        const int32_t record = raceInRange(gm.currentTrack) ? gm.recordTime[gm.currentTrack - 1] : 0;
        dropSprite(hudView, tableCells[COL_NAME][row].sprite);
        tableCells[COL_NAME][row].sprite = textSprite(hudView, tableFont, "WR", 47, 195, Z_CELL, ALPHA_LAYER, 16);
        timeCells(tableCells, row, hudView, 201, Z_CELL, 16, record);
    }
    // The record takes the row after the racers' (the third in time
    // trial, which has two racers).
    const int32_t rows = racerCount < RESULT_ROWS ? racerCount : RESULT_ROWS;
    for (int32_t i = 0; i < rows; ++i) {
        const Ship* r = racers[i];
        // Rows are 22 apart, from 88 for the first to 176 for the fifth, which leaves the record
        // line at 195 free.
        const int32_t y = 88 + 22 * i;
        RaceTableCell* cell[3] = {&tableCells[COL_STRIPE][i], &tableCells[COL_NAME][i], &tableCells[COL_LOGO][i]};
        for (RaceTableCell* c : cell) dropSprite(hudView, c->sprite);
        cell[0]->sprite = hudView->createSprite(TABLE_STRIPE, 120, y + 6, Z_STRIPE, 0, 0, 0);
        cell[0]->sprite->setAlpha(16);
        // The extra 8 bytes leave room for the ghost mark that tableName can append to a name.
        char name[NAME_SIZE + 8];
        tableName(*this, i, name, sizeof name);
        cell[1]->sprite = textSprite(hudView, tableFont, name, 46, y, Z_CELL, 0, -1);
        cell[2]->sprite = hudView->createSprite(LOGOS, 123, y + 7, Z_CELL, 0, 0, 0);
        // Ship models count from 1, the logo frames from 0.
        cell[2]->sprite->setFrame(r->model - 1);
        timeCells(tableCells, i, hudView, y + 6, Z_CELL, 32, 0);
    }
}

void RaceScreen::removeGridTable() {
    for (auto& column : tableCells)
        for (RaceTableCell& cell : column) dropCell(hudView, cell);
    // finishStandings takes an empty panelSprites[6] as the sign that the finish has just begun.
    // If the grid's panel were still there, the table's one-time setup, with the career payout in
    // it, would be skipped.
    dropSprite(hudView, panelSprites[6]);
    // The career header and the sponsor line belong to the grid; the
    // header comes back with the result table.
    dropSprite(hudView, panelSprites[0]);
    dropSprite(hudView, panelSprites[1]);
}

// Removes only the sprites. The caller resets passingRows and the racers' inPassingList flags,
// without which nobody could be listed again.
void RaceScreen::clearPassingList() {
    const int32_t rows = racerCount < TABLE_ROWS ? racerCount : TABLE_ROWS;
    for (int32_t row = 0; row < rows; ++row) {
        dropSprite(hudView, tableCells[COL_NAME][row].sprite);
        dropSprite(hudView, tableCells[COL_LOGO][row].sprite);
    }
}

void RaceScreen::addPassingRow(int32_t a) {
    // From the player's finish on the cells hold the result table, which
    // rivals still passing checkpoints must not clear.
    const Ship* player = racerCount > 0 ? racers[0] : nullptr;
    if (!player || player->finished) return;
    // A full list is wiped and the call ends there, without adding racer a. The next rows start
    // from the top once passingRows has been raised again.
    if (passingRows >= TABLE_ROWS) {
        clearPassingList();
        for (int32_t k = 0; k < racerCount; ++k) racers[k]->inPassingList = 0;
        passingRows = 0;
        return;
    }
    // This method only reads or zeroes passingRows, so the count must be at least 1 before the
    // call; it names the row to fill, counted from 1.
    if (a < 0 || a > 4 || a >= racerCount || passingRows < 1) return;
    const int32_t row = passingRows - 1;
    // A repeated call for a filled row or a racer already listed changes nothing.
    if (tableCells[COL_NAME][row].sprite || racers[a]->inPassingList) return;
    Ship* r = racers[a];
    r->inPassingList = 1;
    char name[NAME_SIZE + 8];
    tableName(*this, a, name, sizeof name);
    const bool rival = a > 0;
    // passingRows counts from 1, so the first name stands at y = 55 and the next at 69. Rivals are
    // drawn fainter than the player.
    tableCells[COL_NAME][row].sprite =
        textSprite(hudView, tableFont, name, 5, 41 + 14 * passingRows, Z_CELL, rival ? ALPHA_LAYER : 0, rival ? 23 : -1);
    // The logo's row is the racer's, so each racer's logo has its own cell.
    if (!hudView) return;
    dropSprite(hudView, tableCells[COL_LOGO][a].sprite);
    Sprite* logo = hudView->createSprite(LOGOS, 80, 47 + 14 * passingRows, Z_CELL, 0, 0, 0);
    logo->setFrame(r->model - 1);
    if (rival) logo->setAlpha(15);
    tableCells[COL_LOGO][a].sprite = logo;
}

// Runs on every call of runFinishSequence and rebuilds the ranking from scratch, so rivals who
// finish after the player join it. Sprites and counters kept in the members carry the animation
// from call to call; the local list holds racer indices in finishing order.
void RaceScreen::finishStandings() {
    GameManager& gm = gameManager;
    Ship* player = racers[0];
    const bool career = gm.gameKind == GAME_CAREER;
    auto buttons = [&] {
        if (boostButton) boostButton->setFrame(2);
        if (freezeButton) freezeButton->setFrame(career ? 3 : 2);
    };
    buttons();
    // panelSprites[3] is the middle line of the career message, which is set for every place. Once
    // it is up, the ranking and the table stay as they are.
    if (panelSprites[3]) return;

    int32_t list[MAX_RACERS];
    int32_t n = 0;
    for (int32_t i = 0; i < racerCount && n < MAX_RACERS; ++i)
        if (racers[i]->finished) list[n++] = i;
    // This exchange order decides equal times: the earlier racer stays
    // ahead.
    for (int32_t j = 0; j < n; ++j)
        for (int32_t q = 0; q < n; ++q)
            if (racers[list[j]]->raceTime < racers[list[q]]->raceTime) {
                const int32_t k = list[j];
                list[j] = list[q];
                list[q] = k;
            }

    playerFirst = 0;
    firstTime = n > 0 ? racers[list[0]]->raceTime : -1;
    if (n > 0 && list[0] == 0) playerFirst = 1;
    secondTime = n > 1 ? racers[list[1]]->raceTime : -1;
    if (n > 1 && list[1] == 0 && racers[list[0]]->raceTime == racers[list[1]]->raceTime) {
        // A tie with the leader goes to the player.
        list[1] = list[0];
        // The player is moved within the list itself, so the finishOrder and the table rows taken
        // from it below follow the exchange.
        list[0] = 0;
        player->racePosition = 1;
    } else {
        // racePosition counts from 1 among those who have finished so far.
        for (int32_t e = 0; e < n && e < 5; ++e)
            if (list[e] == 0) player->racePosition = e + 1;
    }
    buttons();

    // The call that creates the panel leaves resultTicks at 1. The next eight set the zoom to 128,
    // 256 and so on up to 1024.
    if (panelSprites[6]) {
        if (resultTicks <= ZOOM_STEPS) panelSprites[6]->setZoom(resultTicks * ZOOM_STEP);
        // Keeps counting after the zoom has ended, because ROWS_FROM is measured with it too.
        ++resultTicks;
    } else {
        gm.playSound(SOUND_TABLE, 70);
        if (career) showCareerHeader();
        // The passing list left its names and logos in these cells, and its logos sit by racer,
        // not by place, so every row is cleared.
        for (int32_t row = 0; row < TABLE_ROWS; ++row) {
            dropSprite(hudView, tableCells[COL_NAME][row].sprite);
            dropSprite(hudView, tableCells[COL_LOGO][row].sprite);
        }
        cockpitView = 0;
        if (hudView) {
            panelSprites[6] = hudView->createSprite(TABLE_BACK, 120, 135, Z_BACK, 0, 0, 0);
            panelSprites[6]->setAlpha(16);
            panelSprites[6]->setZoom(1);
        }
        resultTicks = 1;
        // Closes the player's recording and stores its time; endRace may write it to the ghost
        // file later.
        player->recordingGhost = 0;
        player->ghostTime = player->raceTime;
        careerAmount = 0;
        if (career) {
            // The payout belongs in this branch because it must happen once per race: later calls
            // find the panel and go the other way. The place comes from the list after the tie
            // exchange, and anything below third pays nothing.
            gm.saveNeeded = 1;
            int32_t place = 0;
            for (int32_t e = 0; e < n; ++e)
                if (list[e] == 0) place = e + 1;
            if (place >= 1 && place <= 3) {
                player->racePosition = place;
                careerAmount = careerPay(place);
                gm.activeCareer().money += careerAmount;
            }
        }
    }

    // Starts at 0 on every call, so the loop below has to find the record again each time.
    recordPlace = 0;
    const bool raceKnown = raceInRange(gm.currentTrack);
    const int32_t race = gm.currentTrack - 1;
    for (int32_t j = 0; j < n; ++j) {
        Ship* r = racers[list[j]];
        // Counts from 0, unlike racePosition: the winner has 0 and the fifth has 4.
        r->finishOrder = j;
        // The >= matters: once a record is stored, later calls compare the time with itself and
        // still set recordPlace, which the announcer reads 90 ticks after the finish. With a plain
        // > it would be back at 0 by then.
        if (raceKnown && gm.recordTime[race] >= r->raceTime) {
            gm.saveNeeded = 1;
            gm.recordTime[race] = r->raceTime;
            copyName(gm.recordHolder[race], NAME_SIZE, r->name);
            gm.recordShip[race] = r->model;
            recordPlace = j + 1;
        }
    }

    if (resultTicks < ROWS_FROM || !hudView) return;
    const int32_t rows = racerCount < RESULT_ROWS ? racerCount : RESULT_ROWS;
    // Rows go by finishing place, and only racers who have finished get one, so the table grows as
    // rivals come in.
    for (int32_t j = 0; j < rows && j < n; ++j) {
        const int32_t i = list[j];
        Ship* r = racers[i];
        const int32_t y = 88 + 22 * j;
        // Only the player's time counts for the profile's own best.
        if (i == 0 && raceKnown) {
            int32_t& best = gm.activeCareer().bestTime[race];
            if (best >= r->raceTime) {
                gm.saveNeeded = 1;
                best = r->raceTime;
            }
        }
        // Comes after the record loop above, so a record set by this finish is the one shown.
        if (!tableCells[COL_NAME][RECORD_ROW].sprite) {
            tableCells[COL_NAME][RECORD_ROW].sprite =
                textSprite(hudView, tableFont, "WR", 47, 195, Z_CELL, ALPHA_LAYER, 16);
            timeCells(tableCells, RECORD_ROW, hudView, 201, Z_CELL, 16, raceKnown ? gm.recordTime[race] : 0);
        }
        Sprite*& stripe = tableCells[COL_STRIPE][j].sprite;
        // The stripe doubles as the row's start mark: the call that creates it only resets the
        // row's counter, and growth begins on the next.
        if (!stripe) {
            stripe = hudView->createSprite(TABLE_STRIPE, 120, y + 6, Z_STRIPE, 0, 0, 0);
            stripe->setAlpha(16);
            stripe->setZoom(1);
            rowTicks[j] = 0;
            continue;
        }
        ++rowTicks[j];
        // Tested for equality so that the row's contents are built once, on the call after the
        // stripe has reached full size.
        if (rowTicks[j] == ZOOM_STEPS + 1) {
            char name[NAME_SIZE + 8];
            tableName(*this, i, name, sizeof name);
            dropSprite(hudView, tableCells[COL_NAME][j].sprite);
            tableCells[COL_NAME][j].sprite = textSprite(hudView, tableFont, name, 46, y, Z_CELL, 0, -1);
            dropSprite(hudView, tableCells[COL_LOGO][j].sprite);
            Sprite* logo = hudView->createSprite(LOGOS, 123, y + 7, Z_CELL, 0, 0, 0);
            logo->setFrame(r->model - 1);
            tableCells[COL_LOGO][j].sprite = logo;
            // A ghost shows the time of its recorded run, the others the time they have just
            // raced.
            timeCells(tableCells, j, hudView, y + 6, Z_CELL, 32, r->isGhost ? r->ghostTime : r->raceTime);
        }
        if (rowTicks[j] <= ZOOM_STEPS) stripe->setZoom(rowTicks[j] * ZOOM_STEP);
    }
}

// Drives everything after the player's finish: it updates the standings, then plays the cues at
// fixed distances from finishTick. The cues test for an exact tick, so the method has to run on
// each tick for them all to sound.
void RaceScreen::runFinishSequence() {
    GameManager& gm = gameManager;
    Ship* player = racerCount > 0 ? racers[0] : nullptr;
    if (!player) return;
    // Must come first, since the cues below read the racePosition, finishOrder, recordPlace and
    // times it sets.
    finishStandings();
    if (!standingsDone) {
        // Latches the tick of the first call, from which all the cues are measured.
        standingsDone = 1;
        finishTick = gm.tickCounter;
    }
    // The range matches the number of variants: three lines for a win, 17 to 19, and two for last
    // place, 20 and 21. It is drawn anew on each call, but only the draw on the CUE_LATER tick is
    // heard.
    cueVariant = player->racePosition == 1 ? plat::random() % 3 : plat::random() % 2;
    const int32_t t = gm.tickCounter;
    if (t == finishTick) {
        if (gm.soundManager) gm.soundManager->stopMusic();
        gm.playSound(plat::random() % 2 + SOUND_FINISH_CROWD, 256);
        gm.playSound(player->finishOrder == 0 ? SOUND_FINISH_WON : SOUND_FINISH_LOST, 255);
    }
    if (t == finishTick + CUE_LATER) {
        if (player->finishOrder == 0) gm.playSound(cueVariant + SOUND_WIN_LINE, 256);
        if (player->finishOrder == 4) gm.playSound(cueVariant + SOUND_LAST_LINE, 256);
    }
    if (t == finishTick + CUE_LAST) {
        gm.playMusic(MUSIC_RESULTS, 255);
        if (gm.soundManager) {
            gm.soundManager->setMusicVolume(gm.musicVolume);
            gm.soundManager->setMusicOrder(RESULTS_MUSIC_ORDER);
        }
        // Cleared at once, so the closing call is made only once. A record by the winning player
        // goes before a close finish.
        if (cuePending) {
            cuePending = 0;
            if (recordPlace != 0 && player->finishOrder == 0) {
                // The special cup call needs the commentary switched on, the cup race and a lucky
                // draw; in every other case the plain record call plays.
                if (gm.commentaryOn && plat::random() % 2 != 0 && gm.currentTrack == CUP_RACE)
                    gm.playSound(plat::random() % 2 + SOUND_CUP_RECORD, 256);
                else
                    gm.playSound(SOUND_RECORD, 256);
            } else if (firstTime != -1 && secondTime != -1 && gm.commentaryOn &&
                       secondTime - firstTime < CLOSE_FINISH && firstTime - secondTime < CLOSE_FINISH) {
                // The first two times are less than 45 apart here. A win is called only half of
                // the time, a second place always with one of two variants, and lower places not
                // at all.
                if (player->finishOrder == 0) {
                    if (plat::random() % 2 != 0) gm.playSound(SOUND_CLOSE_WIN, 255);
                } else if (player->finishOrder == 1) {
                    gm.playSound(plat::random() % 2 + SOUND_CLOSE_SECOND, 255);
                }
            }
        }
    }
    if (gm.gameKind == GAME_CAREER) {
        // 0 means the wait has not begun. From 150 ticks later the method is called on every tick,
        // each call fading the table by one step.
        if (prizeTick == 0) prizeTick = t;
        if (t - prizeTick >= CAREER_MESSAGE_DELAY) showCareerResult(0);
    }
}

// Fades the result table out and puts the career message in its place. With final 0 it is meant
// for repeated calls, one alpha step each; endRace passes 1 to reach the end state in a single
// call.
void RaceScreen::showCareerResult(int32_t final) {
    GameManager& gm = gameManager;
    for (int32_t row = 0; row < TABLE_ROWS; ++row) {
        fadeSprite(tableCells[COL_STRIPE][row].sprite, 0, final);
        fadeSprite(tableCells[COL_NAME][row].sprite, 0, final);
        if (Sprite* logo = tableCells[COL_LOGO][row].sprite) {
            if (final)
                logo->setAlpha(0);
            else if (logo->alpha > 0)
                logo->setAlpha(logo->alpha - 1u);
        }
        // The fade frees a strip that has reached 0, so later calls skip its cell; the final form
        // only hides it.
        for (int32_t col = COL_MINUTES; col <= COL_HUNDREDTHS; ++col) {
            DigitStrip*& strip = tableCells[col][row].digits;
            if (!strip) continue;
            if (final)
                strip->setAlpha(0);
            else if (strip->alpha < 1)
                freeDigitStrip(strip);
            else
                strip->setAlpha(strip->alpha - 1);
        }
    }
    if (panelSprites[0]) {
        panelSprites[0]->addFlags(ALPHA_LAYER);
        // The header stops at 24 instead of vanishing, so year, season and arena stay visible
        // behind the message.
        if (panelSprites[0]->alpha > 24) panelSprites[0]->setAlpha(panelSprites[0]->alpha - 1u);
    }
    if (Sprite* sponsor = panelSprites[1]) {
        if (final)
            sponsor->setAlpha(0);
        else if (sponsor->alpha > 0)
            sponsor->setAlpha(sponsor->alpha - 1u);
        if (sponsor->alpha == 0) dropSprite(hudView, panelSprites[1]);
    }

    // The fading above goes on with every call, but the message is built once.
    if (panelSprites[3]) return;
    if (gm.gameKind != GAME_CAREER) {
        careerAmount = 0;
        return;
    }
    const Ship* player = racerCount > 0 ? racers[0] : nullptr;
    const int32_t place = player ? player->racePosition : 5;
    // Races 1 to 4 entered with ship 1 get the short wording for second and third place, which
    // mentions no money.
    const bool fullLines = gm.currentTrack > 4 || gm.currentShip > 1;
    const char* lines[3] = {nullptr, nullptr, nullptr};
    char amount[40];
    char money[24];
    // Worked out again for the text only; finishStandings has already added the money to the
    // profile.
    careerAmount = careerPay(place);
    formatMoney(careerAmount, money);
    std::snprintf(amount, sizeof amount, "%s !", money);
    switch (place) {
    case 1:
        lines[0] = "Congratulations!";
        if (gm.currentTrack == CUP_RACE) {
            lines[1] = "You won!";
            gm.page = PAGE_CUP_WON;
        } else {
            lines[1] = "You won";
            lines[2] = amount;
        }
        break;
    case 2:
        if (fullLines) {
            lines[0] = "You came 2nd,";
            lines[1] = "you get back";
            lines[2] = "your money.";
        } else {
            lines[1] = "You came 2nd!";
        }
        break;
    case 3:
        if (fullLines) {
            lines[0] = "You came 3rd,";
            lines[1] = "you get back";
            lines[2] = amount;
        } else {
            lines[1] = "You came 3rd!";
        }
        break;
    default:
        lines[1] = gm.currentTrack <= 4 ? "You won nothing!" : "You lost your money!";
        break;
    }
    // The three lines go to panelSprites[2] to [4] at y = 120, 150 and 180. A null line leaves its
    // height empty, so a single line stands in the middle.
    for (int32_t k = 0; k < 3; ++k) {
        if (!lines[k] || !hudView || !messageFont) continue;
        // The longest input is the amount buffer with at most 39 characters, which fits with its
        // terminator.
        char16_t wide[48];
        narrowToWide(wide, lines[k]);
        Sprite* s = messageFont->renderText(wide, TEXT_NO_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
        if (!s) continue;
        hudView->addSprite(s, 120, 120 + 30 * k, Z_MESSAGE, 0, GRAB_CENTER, 0);
        panelSprites[2 + k] = s;
    }
}

// Winds up a race whether it was finished or left early. The order matters: the message is shown
// and the ghost written first, then the next page is chosen, and only at the end does the career
// move on.
void RaceScreen::endRace() {
    GameManager& gm = gameManager;
    // A race left before its finish never started the results music.
    if (gm.soundManager) gm.soundManager->dropPreloadedMusic();
    Ship* player = racerCount > 0 ? racers[0] : nullptr;
    const bool finished = player && player->finished;
    if (gm.gameKind == GAME_CAREER && finished) {
        // Brings up the message at once for a player who leaves before the delay has run out. The
        // frame is presented here so that it can be seen during the music fade below.
        showCareerResult(1);
        if (layer) layer->invalidateAll();
        presentFrame();
    }
    if (gm.gameKind == GAME_TIME_TRIAL && finished) {
        // A second racer named "AI" is no recorded run, so there is nothing to beat and the
        // player's run is kept whatever the result.
        const bool noRecording = racerCount > 1 && std::strcmp(racers[1]->name, "AI") == 0;
        char file[256];
        if ((playerFirst || noRecording) && ghostFileName(file, sizeof file)) player->writeGhostFile(file);
    }
    silenceEngines();
    gm.page = gm.gameKind == GAME_CAREER && gm.currentTrack == CUP_RACE && playerFirst ? PAGE_CUP_WON : PAGE_RACES;
    if (gm.soundLevel != 0 && gm.soundManager) {
        SoundManager* sound = gm.soundManager;
        // Fades in 33 steps of 10 ms, about a third of a second; a volume of 200 is at 100 when k
        // is 16. The old volume is then put back so that later music is not left silent.
        const int32_t v = sound->musicVolume();
        for (int32_t k = 0; k <= 32; ++k) {
            sound->setMusicVolume(v * (32 - k) / 32);
            plat::sleepMs(10);
        }
        sound->setMusicVolume(v);
    }
    // Has to stay last, because the choice of page above still needs the race just run. Season 0
    // leads to race 1, season 3 to race 4.
    if (gm.gameKind == GAME_CAREER) gm.currentTrack = gm.careerTrack = gm.activeCareer().season + 1;
}

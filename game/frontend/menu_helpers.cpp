/*
 * Checks race and ship numbers, which count from 1, before they index the game manager's tables,
 * which count from 0; a number out of range costs 0. The other helpers build and read numbered
 * object names and hide or show list rows.
 */
#include "game/frontend/menu_helpers.h"

#include <cstdio>
#include <cstring>

#include "game/core/cut_object.h"
#include "game/core/game_manager.h"
#include "engine/gfx2d/sprite.h"

namespace menu {

bool raceInRange(int32_t race) { return race >= 1 && race <= RACE_COUNT; }
bool shipInRange(int32_t ship) { return ship >= 1 && ship <= SHIP_COUNT; }
bool raceExists(int32_t race) { return raceInRange(race) && gameManager.raceInfo[race - 1].name[0] != 0; }

int32_t entryFee(int32_t race) { return raceInRange(race) ? gameManager.careerCosts[race - 1].entryFee : 0; }
int32_t shipRent(int32_t ship) { return shipInRange(ship) ? gameManager.shipCosts[ship - 1].rent : 0; }

void numbered(char* out, size_t size, const char* head, int32_t n, const char* tail) {
    std::snprintf(out, size, "%s%d%s", head, static_cast<int>(n), tail);
}

void showRow(CutObject& row, bool shown) {
    if (!row.sprite) return;
    Sprite& s = *row.sprite;
    // The flags alone tell the view nothing: the place is redrawn.
    s.markDirty();
    s.setFlags(shown ? s.flags & ~INVISIBLE : s.flags | INVISIBLE);
}

bool isOneOf(const CutObject* o, const char* head, int32_t count, int32_t* n) {
    if (!o) return false;
    const size_t len = std::strlen(head);
    if (std::strncmp(o->name, head, len) != 0) return false;
    const char* tail = o->name + len;
    // Exactly one digit may follow the head: with a count of 6, BUTTON3 gives 3, while BUTTON7 and
    // BUTTON12 fail. A count above 9 cannot work.
    if (tail[0] < '1' || tail[0] > '0' + count || tail[1] != 0) return false;
    *n = tail[0] - '0';
    return true;
}

}  // namespace menu

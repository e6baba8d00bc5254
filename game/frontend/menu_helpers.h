// Small helpers the menu's files share: range checks of race and ship
// numbers, their career costs and the numbered object names of the pages.
#pragma once

#include <cstddef>
#include <cstdint>

class CutObject;

namespace menu {

bool raceInRange(int32_t race);
bool shipInRange(int32_t ship);
// A race number whose race the data holds (its file gave it a name).
bool raceExists(int32_t race);
// The career entry fee of a race and the rent of a ship; 0 out of range.
int32_t entryFee(int32_t race);
int32_t shipRent(int32_t ship);
// The n-th of a family of numbered names ("BUTTON" 3 "NAME" gives
// "BUTTON3NAME").
void numbered(char* out, size_t size, const char* head, int32_t n, const char* tail);
// A list row without an entry is hidden, so the list ends where its
// entries do; shown again when it gets one.
void showRow(CutObject& row, bool shown);
// True when the object is head followed by one digit 1..count, that digit
// in *n.
bool isOneOf(const CutObject* o, const char* head, int32_t count, int32_t* n);

}  // namespace menu

// Steps that the set-up and the race tick call at their places but that
// belong to the race's finish and results. That module is not written yet:
// until it is, each step here does nothing, and each moves to its module's
// file when that is written.
#include "game/race/race_screen.h"

// Grid and result tables, the passing list and the finish sequence.
void RaceScreen::buildGridTable() {}
void RaceScreen::removeGridTable() {}
void RaceScreen::addPassingRow(int32_t) {}
void RaceScreen::clearPassingList() {}
void RaceScreen::runFinishSequence() {}

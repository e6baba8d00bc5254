// Steps that the set-up and the race tick call at their places but that
// belong to the race's HUD, its finish and results, and its sounds. Those
// modules are not written yet: until they are, each step here does
// nothing, and each moves to its module's file when that is written.
#include "game/race/race_screen.h"

// HUD: panels, labels, clock and place digits, buttons, arrow; their
// digit strips are freed again by freeHud.
void RaceScreen::buildHud() {}
void RaceScreen::freeHud() {}
void RaceScreen::buildProgressBar() {}
void RaceScreen::updateHudStatus() {}
void RaceScreen::updateHud() {}
void RaceScreen::updateTurnArrow() {}
void RaceScreen::startFlash(uint16_t, int32_t) {}
void RaceScreen::fadeFlash() {}
void RaceScreen::showTrackMessage(Sprite*&, const char*, const char*, int32_t, int32_t) {}

// Grid and result tables, the passing list and the finish sequence.
void RaceScreen::buildGridTable() {}
void RaceScreen::removeGridTable() {}
void RaceScreen::addPassingRow(int32_t) {}
void RaceScreen::clearPassingList() {}
void RaceScreen::runFinishSequence() {}

// Engine sounds and commentary.
void RaceScreen::updateEngineSound(int32_t) {}
void RaceScreen::updateCommentary() {}

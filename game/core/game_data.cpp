// The start-up tables of race\: set-up values, career prices, ship data,
// the rivals' names, and the built-in race and ship descriptions.
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"

namespace {

// Entry r - 1 describes race r, so the order of the lines matters. A line left out would still
// compile: the array's last entry becomes a null pointer, which setDescriptions hands to copyName.
const char* const RACE_DESCRIPTIONS[RACE_COUNT] = {
    "Simple one-plane track \nfor beginners.",
    "Consists of two vertical tubes -\nnothing more.",
    "Twisted 3D curve -\nnot too difficult.",
    "Almost straight -\nbut watch out for the bumps!",
    "Easy track \nwith horizontal splits.",
    "Be on the lookout \nfor short cuts.",
    "Be prepared \nfor the vertical stretch.",
    "A path up, \nand a path down.",
    "The bends are mostly horizontal, \njust think of a banana!",
    "A big curve \nin a vertical plane.",
    "This tends to be quite difficult, \nstay focused.",
    "You must have a fast ship \nto climb this track.",
    "Watch out \nfor it's sharp turns.",
    "Extremely tricky with hairpin turns, \nbe careful.",
    "Have some respect \nfor gravity.",
    "Try to build your speed in the long, \nstraight parts.",
    "Not quite as dangerous \nas it looks.",
    "Three paths to choose from. \nTry to pick the best routes.",
    "Good luck.",
    "Right and left \nand up and down.",
    "Looks can be deceiving, \nthis track is pretty difficult.",
    "Is your mind \ntwisted enough?",
    "For pros only. \nYou'd better prepare yourself.",
    "Every pilot's dream. \nDo you have what it takes?",
};

const char* const SHIP_DESCRIPTIONS[SHIP_COUNT] = {
    "A light ship available for free. \nYou get what you pay for.",
    "A pretty basic ship, not bad \nfor a lower grade track.",
    "Recommended for higher \ngrade tubes.",
    "Strong ship, an entry level \nfor professionals.",
    "Only a well trained driver can control \nthis extremely fast ship.",
    "Absolute winner. \nA real man's ship.",
};

}  // namespace

// Values are read by position, so the order of the reads is the file format. initProfiles calls
// this first, because the year, season and money read here become the start values of each profile
// slot.
void GameManager::loadSetup() {
    RaceTextFile f("setup.txt");
    if (!f.found()) return;
    int32_t dropped = 0;
    float tube0 = 0.0f, tube1 = 0.0f;
    // The || chain stops at the first read that fails, and the fields after it keep what they
    // held. The value in dropped is not used; reading it keeps the later ones in step.
    if (!f.integer(soundLevel) || !f.integerIn(autoStartRace, 0, RACE_COUNT) || !f.integer(careerFreePicks) || !f.integer(dropped))
        return;
    if (!f.decimal(tube0)) return;
    tubeDisplayValues[0] = floatToFixed16(tube0);
    if (!f.decimal(tube1)) return;
    tubeDisplayValues[1] = floatToFixed16(tube1);
    if (!f.integer(tubeDisplayValues[2]) || !f.integer(tubeDisplayValues[3]) || !f.integerIn(currentShip, 1, SHIP_COUNT) ||
        !f.integer(money) || !f.integer(year) || !f.integerIn(season, 0, SEASON_COUNT - 1))
        return;
    // Reached only after every value above was read.
    for (int32_t s = 0; s < SHIP_COUNT; ++s) {
        char name[] = "shipN.txt";
        // Index 4 is the N of the local copy: s = 0 gives "ship1.txt", s = 5 gives "ship6.txt".
        name[4] = static_cast<char>('1' + s);
        copyName(shipFiles[s], NAME_SIZE, name);
    }
}

// Takes 24 pairs for the races, then 6 for the ships, 60 integers in all. With one number missing,
// each later one moves up a place, so ship values would end up in the race table.
void GameManager::loadCareerTable() {
    RaceTextFile f("career.txt");
    for (RaceCost& c : careerCosts)
        if (!f.integer(c.entryFee) || !f.integer(c.prize)) return;
    for (ShipCost& c : shipCosts)
        if (!f.integer(c.rent) || !f.integer(c.secondValue)) return;
}

// Each ship takes eight values: its name, four decimals, three integers. A failed read ends the
// load, and the rows after it stay as they were.
void GameManager::loadShipData() {
    RaceTextFile f("shipdata.txt");
    for (ShipDataRow& row : shipData) {
        if (!f.text(row.name, NAME_SIZE) || !f.decimal(row.maxSpeed) || !f.decimal(row.acceleration) ||
            !f.decimal(row.drag) || !f.decimal(row.steeringRate) || !f.integer(row.speedRating) ||
            !f.integer(row.accelerationRating) || !f.integer(row.controlRating))
            return;
    }
}

// With only 12 names in the file, the first 12 entries are set and the other 18 keep their
// content.
void GameManager::loadDriverNames() {
    RaceTextFile f("names.txt");
    for (char* name : driverNames)
        if (!f.text(name, NAME_SIZE)) return;
}

void GameManager::setDescriptions() {
    for (int32_t r = 0; r < RACE_COUNT; ++r) copyName(raceDescriptions[r], DESCRIPTION_SIZE, RACE_DESCRIPTIONS[r]);
    for (int32_t s = 0; s < SHIP_COUNT; ++s) copyName(shipDescriptions[s], DESCRIPTION_SIZE, SHIP_DESCRIPTIONS[s]);
}

// Clears seven flags for six ships, since entry 0 exists but matches no ship number.
void GameManager::resetShipTextureFlags() {
    for (int32_t& flag : shipTexturesReleased) flag = 0;
}

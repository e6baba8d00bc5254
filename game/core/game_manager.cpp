#include "game/core/game_manager.h"

#include "game/core/text_reader.h"
#include "game/world/ship.h"

#include <cstdlib>
#include <new>

namespace {

// Storage that exists from before the C++ start-up on: the instance is
// placed into it by constructGameManager and can be destroyed and built
// again, which the tests rely on.
union ManagerStorage {
    constexpr ManagerStorage() : bytes{} {}
    ~ManagerStorage() {}
    unsigned char bytes[sizeof(GameManager)];
    GameManager object;
};

ManagerStorage storage;
bool alive = false;
bool exitRegistered = false;

}  // namespace

GameManager& gameManager = storage.object;

void constructGameManager() {
    if (alive) destroyGameManager();
    new (&storage.object) GameManager();
    alive = true;
    if (!exitRegistered) {
        exitRegistered = true;
        std::atexit(destroyGameManager);
    }
}

void destroyGameManager() {
    if (!alive) return;
    alive = false;
    storage.object.~GameManager();
}

namespace {

// Runs with the other static initialisers, before main.
[[maybe_unused]] const bool constructedAtStart = (constructGameManager(), true);

}  // namespace

void GameManager::initProfiles() {
    loadSetup();
    for (int32_t i = 0; i < PROFILE_COUNT; ++i) {
        profiles[i].reset(year, season, money);
        profiles[i].name[6] = static_cast<char>('1' + i);
    }
}

void GameManager::selectProfile(int32_t index) {
    if (index < 0 || index >= PROFILE_COUNT) return;
    const CareerProfile& p = profiles[index];
    copyName(pilotName, NAME_SIZE, p.name);
    year = p.year;
    season = p.season;
    money = p.money;
    level = p.level;
    freeShip = p.freeShip;
    currentShip = careerShip = p.careerShip;
    freeTrack = p.freeTrack;
    careerTrack = currentTrack = p.careerTrack;
    // The plain ship file: the menu's ship file names carry no tube-set
    // digit, so a variant would name a file that is not there and leave
    // the ship empty.
    if (showroomShip) showroomShip->load(currentShip, 0, 1);
    trackListOffset = p.trackListOffset;
}

void GameManager::setPage(int32_t newPage) {
    previousPage = page;
    page = newPage;
}

// Any bytes as "savegame.zrn": read into the game manager, which must stay
// inside its tables, and written back. What a read leaves must survive
// its own write and read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/core/game_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constructGameManager();
    GameManager& g = gameManager;
    for (CareerProfile& p : g.profiles) p.reset(2031, 0, 3000);
    g.decodeSave(data, size > 1u << 20 ? 1 << 20 : static_cast<int32_t>(size));

    if (g.activeProfile < 0 || g.activeProfile >= PROFILE_COUNT) std::abort();
    for (const CareerProfile& p : g.profiles) {
        if (std::memchr(p.name, 0, sizeof p.name) == nullptr) std::abort();
        if (p.freeShip < 1 || p.freeShip > SHIP_COUNT || p.careerTrack < 1 || p.careerTrack > RACE_COUNT) std::abort();
        if (p.trackListOffset < 0 || p.trackListOffset % RACE_LIST_PAGE != 0) std::abort();
    }
    for (const char* holder : g.recordHolder)
        if (std::memchr(holder, 0, NAME_SIZE) == nullptr) std::abort();

    static uint8_t first[SAVE_GAME_SIZE], second[SAVE_GAME_SIZE];
    g.encodeSave(first);
    g.decodeSave(first, SAVE_GAME_SIZE);
    g.encodeSave(second);
    if (std::memcmp(first, second, SAVE_GAME_SIZE) != 0) std::abort();
    return 0;
}

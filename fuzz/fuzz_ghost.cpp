// Any bytes as a recorded run: a ship takes them only when they hold a
// whole recording of a known ship, stays inside its buffer, keeps its name
// terminated, and what it took is the file's own bytes and survives its
// own write and read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/world/ship.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t length = size > (1u << 20) ? 1 << 20 : static_cast<int32_t>(size);
    Ship ship;
    ship.allocGhost();
    std::memcpy(ship.name, "before", 7);
    const int32_t taken = ship.decodeGhost(data, length);
    if (taken == 0) {
        if (ship.isGhost || ship.ghostCount != 0 || std::strcmp(ship.name, "before") != 0) std::abort();
        return 0;
    }
    if (ship.ghostCount < 0 || ship.ghostCount > GHOST_MAX_SAMPLES) std::abort();
    if (ship.model < 1 || ship.model > 6 || !ship.isGhost) std::abort();
    if (std::memchr(ship.name, 0, sizeof ship.name) == nullptr) std::abort();
    if (length < ship.ghostFileSize()) std::abort();

    std::vector<uint8_t> first(static_cast<size_t>(ship.ghostFileSize()));
    ship.encodeGhost(first.data(), ship.name);
    Ship again;
    again.allocGhost();
    if (again.decodeGhost(first.data(), static_cast<int32_t>(first.size())) != 1) std::abort();
    std::vector<uint8_t> second(static_cast<size_t>(again.ghostFileSize()));
    again.encodeGhost(second.data(), again.name);
    if (first != second) std::abort();
    // What was taken are the file's own bytes, up to the ship number; the
    // name field is written zero-padded, so only the name itself must match.
    const size_t nameAt = first.size() - GHOST_NAME_BYTES - 4;
    if (std::memcmp(first.data(), data, nameAt) != 0) std::abort();
    if (std::strncmp(reinterpret_cast<const char*>(first.data() + nameAt), reinterpret_cast<const char*>(data + nameAt),
                     GHOST_NAME_BYTES) != 0)
        std::abort();
    if (std::memcmp(first.data() + nameAt + GHOST_NAME_BYTES, data + nameAt + GHOST_NAME_BYTES, 4) != 0) std::abort();
    return 0;
}

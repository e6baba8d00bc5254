/*
 * Derives the recording's path afresh on each call from gameManager's current race and active
 * profile, so a change of either leads to another file. A refused name travels on as an empty
 * path, which the exists and delete functions check before they touch the disk.
 */
#include "game/core/ghost_file.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/file_system.h"
#include "engine/foundation/strings.h"
#include "game/core/game_manager.h"
#include "platform/os.h"

bool ghostFileName(char* out, int32_t size) {
    const int32_t race = gameManager.currentTrack;
    if (race < 1 || race > RACE_COUNT || size < 1) return false;
    const char* sound = gameManager.raceSoundFiles[race - 1];
    const size_t prefix = 14;  // "sounds\tracks\"
    const size_t n = std::strlen(sound);
    // The length test comes first because the subtraction is unsigned and would wrap for an empty
    // or short entry.
    if (n < prefix + 3 || n - prefix + 1 > static_cast<size_t>(size)) return false;
    const char* name = sound + prefix;
    // The name becomes a file in the pilot's folder: nothing that would
    // lead out of it.
    if (std::strchr(name, '\\') || std::strchr(name, '/') || std::strchr(name, ':') || std::strstr(name, ".."))
        return false;
    std::memcpy(out, name, n - prefix + 1);
    // Replaces the last three characters, whatever they are: "track05.wav" has 11, so "zrn" goes
    // to index 8.
    std::memcpy(out + (n - prefix) - 3, "zrn", 3);
    return true;
}

std::string ghostFilePath() {
    char file[PATH_SIZE];
    if (!ghostFileName(file, PATH_SIZE)) return std::string();
    char relative[PATH_SIZE + 32];
    // The mask keeps the folder digit within 1 to 4: profile 0 uses Login_1, profile 3 Login_4.
    std::snprintf(relative, sizeof relative, "timetrial\\Login_%c\\%s", '1' + (gameManager.activeProfile & 3), file);
    char16_t wide[sizeof relative];
    narrowToWide(wide, relative);
    return makeProgramPath(wide);
}

bool ghostFileExists() { return ghostFileExists(ghostFilePath()); }

bool ghostFileExists(const std::string& path) {
    if (path.empty()) return false;
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) return false;
    std::fclose(probe);
    return true;
}

void deleteGhostFile() {
    const std::string path = ghostFilePath();
    if (!path.empty()) plat::deleteFile(path);
}

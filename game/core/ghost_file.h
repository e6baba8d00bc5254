// Where the active pilot's time-trial recording of the current race lives:
// one file per race in the pilot's own folder, named after the race's
// sound file. The race writes and reads it; the menu shows and deletes it.
#pragma once

#include <cstdint>
#include <string>

// The recording's file name ("track05.zrn" for "sounds\tracks\track05.wav");
// false when the current race has none (out of range, a sound name too
// short, too long for size, or one that would lead out of the folder).
bool ghostFileName(char* out, int32_t size);
// The recording's full path in the program folder, empty without a name.
std::string ghostFilePath();
// True when the recording opens for reading.
bool ghostFileExists();
// The same for a path ghostFilePath already gave.
bool ghostFileExists(const std::string& path);
// Deletes the recording; a missing one changes nothing.
void deleteGhostFile();

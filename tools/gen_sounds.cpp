// gen_sounds OUTDIR: writes the demo sound set: the synthesised effects
// (sounds\*.wav, the engine loops under sounds\cars\), the music modules
// (music\*.xm), and the spoken lines (sounds\voice\*.wav, the race names
// under sounds\tracks\), which the speech synthesiser says at build time.
#include "tools/common/bmp_writer.h"
#include "tools/common/sound_writer.h"
#include "tools/common/speech.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#ifndef QUILLON_SPEECH_PROGRAM
#define QUILLON_SPEECH_PROGRAM "espeak-ng"
#endif
#ifndef QUILLON_DATA_DIR
#define QUILLON_DATA_DIR "data"
#endif

namespace {

constexpr int RACES = 24;

std::string hostName(const std::string& outDir, std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return outDir + "/" + name;
}

// A race's name is the first quoted value of its race file; a race without
// a file yet is called by its number.
std::string raceName(int race) {
    char file[64];
    std::snprintf(file, sizeof file, "%s/race/race%02d.txt", QUILLON_DATA_DIR, race);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = text.find('"');
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close != std::string::npos && close > open + 1) return text.substr(open + 1, close - open - 1);
    return "Race " + std::to_string(race);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sounds OUTDIR\n");
        return 2;
    }
    std::string out = argv[1];
    std::vector<soundwriter::NamedFile> files = soundwriter::demoEffects();
    for (auto& m : soundwriter::demoMusic()) files.push_back(std::move(m));

    std::vector<std::string> races;
    for (int r = 1; r <= RACES; ++r) races.push_back(raceName(r));
    for (const soundwriter::SpokenLine& line : soundwriter::demoLines(races)) {
        soundwriter::NamedFile f{line.name, {}};
        std::string error;
        if (!soundwriter::renderLine(QUILLON_SPEECH_PROGRAM, out, line, f.bytes, error)) {
            std::fprintf(stderr, "gen_sounds: %s: %s\n", line.name.c_str(), error.c_str());
            return 1;
        }
        files.push_back(std::move(f));
    }
    for (const auto& f : files) {
        // The writer is the generators' shared file helper, not BMP-specific.
        if (!bmpwriter::writeFile(hostName(out, f.name), f.bytes)) {
            std::fprintf(stderr, "gen_sounds: cannot write %s\n", f.name.c_str());
            return 1;
        }
    }
    return 0;
}

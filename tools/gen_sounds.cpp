// gen_sounds OUTDIR: writes the demo sound effects (sounds\*.wav) and the
// looping theme module (music\theme.xm), all synthesised here.
#include "tools/common/bmp_writer.h"
#include "tools/common/sound_writer.h"

#include <cstdio>
#include <string>

namespace {

std::string hostName(const std::string& outDir, std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return outDir + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sounds OUTDIR\n");
        return 2;
    }
    std::string out = argv[1];
    std::vector<soundwriter::NamedFile> files = soundwriter::demoEffects();
    files.push_back({"music\\theme.xm", soundwriter::xmFile(soundwriter::demoTheme())});
    for (const auto& f : files) {
        // The writer is the generators' shared file helper, not BMP-specific.
        if (!bmpwriter::writeFile(hostName(out, f.name), f.bytes)) {
            std::fprintf(stderr, "gen_sounds: cannot write %s\n", f.name.c_str());
            return 1;
        }
    }
    return 0;
}

// The whole game driven by the input's bytes: each pair picks the next
// pen press, drag, release, key press or pause, across every screen the
// walk reaches. A message that holds the loop too long, a place no input
// can leave, a window left open at the end, or anything the sanitizers see
// is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_scratch.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "tests/support/random_play.h"

namespace {

// The data the build made beside this program, copied into the scratch
// folder so that saves and recorded runs land there.
bool prepareFolder() {
    const std::string data = plat::programFolder() + "data.zip";
    fuzzscratch::makeFolder("game");
    std::error_code ec;
    std::filesystem::copy_file(data, fuzzscratch::folder + "/data.zip", ec);
    if (ec) {
        std::fprintf(stderr, "no data.zip beside the fuzz target (%s)\n", data.c_str());
        std::abort();
    }
    plat::headless::setProgramFolder(fuzzscratch::folder);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepareFolder();
    (void)ready;
    // Every input starts as the first run of a new machine: no save, no
    // recordings, the same clock.
    std::error_code ec;
    std::filesystem::remove(fuzzscratch::folder + "/savegame.zrn", ec);
    std::filesystem::remove_all(fuzzscratch::folder + "/timetrial", ec);
    plat::headless::setTick(1000000);

    randomplay::ByteChoices choices(data, size);
    randomplay::Limits limits;
    limits.playMs = 5 * 60 * 1000;
    const randomplay::Result result = randomplay::Player(choices, limits).play();
    if (!result.problem.empty()) {
        std::fprintf(stderr, "random play: %s\n", result.problem.c_str());
        std::abort();
    }
    return 0;
}

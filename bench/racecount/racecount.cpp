// quillon_racecount [--race N] [--large] [--level plain|sse2|avx2]
//                   [--hands-off | --computer] [--each] TICKS
//
// Runs practice race N (1 to 3, Demo Ring first) from the start-up to the
// start signal, then TICKS ticks of the race, each with its frame. Two
// runs under callgrind with two tick counts differ only by the ticks
// between them: the difference of the instruction totals over the
// difference of the counts is the cost of one tick and frame.
//
// --each runs the whole race instead, from entering it to leaving it
// after the finish (TICKS more ticks after the player's finish), and
// under callgrind dumps the counts after every tick and frame, so the
// dumps give the cost of each one (entering, the tap that starts the
// countdown and leaving get dumps of their own).
//
// The player's ship flies by the player's input: a pilot at the arrow keys
// who follows the tube, as the play tests drive it. --hands-off holds no
// key; --computer hands the ship to the computer's driving at the start
// signal, the way the first counts were taken.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/race_run.h"
#include "engine/foundation/heap.h"
#include "engine/render3d/fill_routines.h"
#include "engine/render3d/span_routines.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: quillon_racecount [--race N] [--large] [--level plain|sse2|avx2] [--hands-off | --computer] "
                 "[--each] TICKS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t number = 1;
    bool smallView = true, each = false;
    racerun::Pilot pilot = racerun::Pilot::Keys;
    long ticks = -1;
    VectorLevel level = bestVectorLevel();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--race" && i + 1 < argc) number = std::atoi(argv[++i]);
        else if (a == "--large") smallView = false;
        else if (a == "--hands-off") pilot = racerun::Pilot::HandsOff;
        else if (a == "--computer") pilot = racerun::Pilot::Computer;
        else if (a == "--each") each = true;
        else if (a == "--level" && i + 1 < argc) {
            const std::string l = argv[++i];
            if (l == "plain") level = VECTOR_PLAIN;
            else if (l == "sse2") level = VECTOR_SSE2;
            else if (l == "avx2") level = VECTOR_AVX2;
            else return usage();
        } else if (!a.empty() && a[0] != '-' && ticks < 0) ticks = std::atol(a.c_str());
        else return usage();
    }
    if (ticks < 0 || number < 1 || number > 3) return usage();
    if (setVectorLevel(level) != level) {
        std::fprintf(stderr, "this processor has no such vector level\n");
        return 2;
    }

    racerun::RaceRun run;
    if (!run.start()) return 1;
    const HeapUsage before = heapUsage();
    resetHeapPeak();
    if (each) CALLGRIND_ZERO_STATS;
    if (!run.enter(number, smallView)) return 1;
    if (each) CALLGRIND_DUMP_STATS_AT("enter");

    long counted = 0;
    uint64_t pixelsBefore = 0;
    if (!each) {
        if (!run.startRace(pilot)) return 1;
        pixelsBefore = filledPixelCount;
        for (long t = 0; t < ticks; ++t) run.tick();
        counted = ticks;
    } else {
        // Grid, countdown and start by hand here, so every tick is dumped.
        char name[32];
        auto tick = [&] {
            run.tick();
            std::snprintf(name, sizeof name, "tick %ld", counted++);
            CALLGRIND_DUMP_STATS_AT(name);
        };
        for (int32_t i = 0; i < 5 && !run.race()->inputEnabled; ++i) tick();
        // The tap is input between two ticks: it gets a dump of its own.
        if (!run.tap()) return 1;
        CALLGRIND_DUMP_STATS_AT("tap");
        while (run.race()->onGrid && counted < 300) tick();
        run.fly(pilot);
        while (!run.playerFinished() && counted < 20000) tick();
        if (!run.playerFinished()) {
            std::fprintf(stderr, "the player did not finish in %ld ticks\n", counted);
            return 1;
        }
        for (long t = 0; t < ticks; ++t) tick();
        run.leave();
        CALLGRIND_DUMP_STATS_AT("leave");
        if (run.inRace()) {
            std::fprintf(stderr, "the race was not left\n");
            return 1;
        }
    }
    const HeapUsage heap = heapUsage();
    std::printf("race %d, %s view, vector level %d: %ld ticks and frames, %llu pixels filled a frame; heap peak %lld "
                "bytes (%lld in use before)\n",
                number, smallView ? "small" : "large", static_cast<int>(vectorLevel()), counted,
                static_cast<unsigned long long>(counted ? (filledPixelCount - pixelsBefore) / counted : 0),
                static_cast<long long>(heap.peakBytes), static_cast<long long>(before.bytes));
    return 0;
}

// A whole race tick and its frame through the real game: each demo race
// in the small and the large view, from the start signal on, the player at
// the keys (see bench/race_run.h). A race that finishes is entered again outside the
// timing.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/race_run.h"
#include "engine/foundation/heap.h"

namespace {

bool enterAndStart(racerun::RaceRun* run, int32_t number, bool smallView) {
    return run->enter(number, smallView) && run->startRace(racerun::Pilot::Keys);
}

void BM_RaceTickAndFrame(benchmark::State& state) {
    const int32_t number = static_cast<int32_t>(state.range(0));
    const bool smallView = state.range(1) != 0;
    racerun::RaceRun* run = racerun::program();
    if (!enterAndStart(run, number, smallView)) {
        state.SkipWithError("the race did not start");
        return;
    }
    resetHeapPeak();
    int64_t laps = 0;
    for (auto _ : state) {
        run->tick();
        if (run->playerFinished()) {
            state.PauseTiming();
            run->leave();
            ++laps;
            if (!enterAndStart(run, number, smallView)) state.SkipWithError("the race did not start again");
            state.ResumeTiming();
        }
    }
    state.counters["races_finished"] = static_cast<double>(laps);
    state.counters["heap_peak_bytes"] = static_cast<double>(heapUsage().peakBytes);
    run->leave();
}

}  // namespace

BENCHMARK(BM_RaceTickAndFrame)
    ->ArgNames({"race", "small"})
    ->ArgsProduct({{1, 2, 3}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// One menu tick and its frame through the real game, with the 3D inset and
// without it: the main page with the waving flag and the race list with
// its track preview, each also with the inset ended as its page's END3D
// event ends it. The difference is the inset's cost per menu frame.
#include <benchmark/benchmark.h>

#include "bench/race_run.h"
#include "game/frontend/menu_screen.h"

namespace {

constexpr uint32_t MENU_TICK_MS = 20;

void menuTick() {
    plat::headless::advance(MENU_TICK_MS);
    runFixedStepLoop();
}

void BM_MenuTickAndFrame(benchmark::State& state) {
    const int32_t page = static_cast<int32_t>(state.range(0));
    const bool inset = state.range(1) != 0;
    racerun::program();
    GameManager& g = gameManager;
    g.gameKind = GAME_PRACTICE;
    g.page = page;
    g.switchTo("Menu", 0);
    auto* menu = static_cast<MenuScreen*>(currentScreen);
    if (!menu || menu != g.findScreen("Menu")) {
        state.SkipWithError("the menu did not start");
        return;
    }
    // The page's script settles and starts the inset.
    for (int32_t i = 0; i < 60; ++i) menuTick();
    if (!menu->insetOn) {
        state.SkipWithError("the page did not start its inset");
        return;
    }
    if (!inset) menu->stop3DView();
    for (auto _ : state) menuTick();
    state.counters["inset"] = menu->insetOn;
    state.counters["preview_pieces"] = menu->previewPieceCount;
}

}  // namespace

BENCHMARK(BM_MenuTickAndFrame)
    ->ArgNames({"page", "inset"})
    ->ArgsProduct({{PAGE_MAIN, PAGE_RACES}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

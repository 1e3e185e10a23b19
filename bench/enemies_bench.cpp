// Speed of the elves: one route search between far junctions of the real grid, every
// junction-to-junction search, and one frame of elf movement and drawing with the elves of
// level 21, headless.
#include <benchmark/benchmark.h>

#include <iterator>
#include <stdexcept>

#include "enemies/enemies.h"
#include "level/level.h"
#include "harness/harness.h"
#include "startup/data.h"
#include "startup/startup.h"
#include "support/routing.h"

namespace {

void LoadWorld() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    harness::Reset(1);
    // The start-up's own loading steps: the embedded files, the maps and every sheet.
    RegisterEmbeddedFiles();
    LoadLevelPictureAndMaps();
    LoadOtherPictures();
    ReadColourMasks();
    if (!Graphics(1024, 768, 0, 60, 0)) throw std::runtime_error("no headless display");
    LoadRoutingFromTables();
}

const junctions& JunctionAt(int position) { return *std::next(junctions_list.begin(), position - 1); }

// From the bottom-left corner junction (1, 15) to the far right of the top floor (42, 1).
void BM_FindPathFarJunctions(benchmark::State& state) {
    LoadWorld();
    const junctions& from = JunctionAt(53);
    const junctions& to = JunctionAt(6);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TPathfinder::FindPath(to.xfrom, to.yfrom, from.xfrom, from.yfrom));
        benchmark::DoNotOptimize(TPathfinder::Paths);
    }
}
BENCHMARK(BM_FindPathFarJunctions);

// Every ordered pair of the 60 real junctions; the figure is per search.
void BM_FindPathEveryJunctionPair(benchmark::State& state) {
    LoadWorld();
    std::vector<const junctions*> real;
    for (const junctions& j : junctions_list)
        if (j.id != 25) real.push_back(&j);
    int64_t searches = 0;
    for (auto _ : state) {
        for (const junctions* a : real)
            for (const junctions* b : real)
                if (a != b) {
                    benchmark::DoNotOptimize(TPathfinder::FindPath(a->xfrom, a->yfrom, b->xfrom, b->yfrom));
                    ++searches;
                }
    }
    state.SetItemsProcessed(searches);
    state.counters["us_per_search"] =
        benchmark::Counter(double(searches), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_FindPathEveryJunctionPair)->Unit(benchmark::kMillisecond);

// One frame of MoveEnemies + ShowElfs with level 21's fourteen elves, on the left screen,
// the hero out of their way.  The elves keep walking from frame to frame, so junction
// searches and replacements come in at their natural rate.
void BM_ElfFrameLevel21(benchmark::State& state) {
    LoadWorld();
    SoundON = 0;
    Screen = 0;
    Dead = 0;
    CarryingItem = kCarryNothing;
    PlayerX = kHeroStartX;  // where a level starts him
    PlayerY = kHeroStartY;
    SeedRnd(21);
    elfs_list.clear();
    Level = 21;
    AddEnemies(4 + (Level - 1) / 2, 0);
    for (auto _ : state) {
        MoveEnemies();
        ShowElfs();
        offtherailscheck();
        if (Dead) Dead = 0;
        // The level objects the elves make (puffs, particles) would be played out by the
        // level's own per-frame calls; keep them from piling up.
        poofs_list.clear();
        particles_list.clear();
        items_list.clear();
    }
    state.counters["elves"] = double(elfs_list.size());
}
BENCHMARK(BM_ElfFrameLevel21)->Unit(benchmark::kMicrosecond);

}  // namespace

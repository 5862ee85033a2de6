// Building the single-player screens headless: a stage select page of 100
// cells (template built, cells made, the first frame laid out and drawn
// into a draw list) and the title screen up to its first frame.

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/headless/HeadlessBackend.h"
#include "match/solo/SoloRecords.h"
#include "screens/stageselect/StageSelectView.h"
#include "screens/title/TitleView.h"
#include "services/User.h"

namespace {

void BM_StageSelectPageOf100(benchmark::State& state) {
  HeadlessBackend backend;
  Engine engine(backend);
  User::Self = User{};
  auto& progress = User::Self->stats.soloModeProgress;
  for (int level = 1; level < 100; ++level) progress.RegisterSoloModeStageRecord(level, IntTable(1, 1, 0));
  for (auto _ : state) {
    Node* view = engine.Root()->AddChild(StageSelectView::Build());
    backend.RunFrames(engine, 1);
    benchmark::DoNotOptimize(engine.BuildDrawList());
    state.PauseTiming();
    view->DestroyImmediate();
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(progress.PlayableStageCount());
  User::Self.reset();
}
BENCHMARK(BM_StageSelectPageOf100)->Unit(benchmark::kMillisecond);

void BM_TitleFirstFrame(benchmark::State& state) {
  HeadlessBackend backend;
  Engine engine(backend);
  for (auto _ : state) {
    Node* view = engine.Root()->AddChild(TitleView::Build());
    backend.RunFrames(engine, 1);
    benchmark::DoNotOptimize(engine.BuildDrawList());
    state.PauseTiming();
    view->DestroyImmediate();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TitleFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

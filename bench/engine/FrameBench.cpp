// Cost of one headless frame (update, tweens, layout, draw list) and of one
// pointer raycast over a screen-sized tree.

#include <benchmark/benchmark.h>

#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "engine/headless/HeadlessBackend.h"

namespace {
// Lays out the tree that both benchmarks share: panels under the root, each an image holding eight
// tweened buttons. Panels are 150 high but step by only 10, so neighbours overlap: p = 0 sits at
// -900 and p = 49 at -410.
void Build(Engine& engine, int panels) {
  for (int p = 0; p < panels; ++p) {
    Node* panel = engine.Root()->CreateChild("Panel" + std::to_string(p));
    panel->SetSize({1000, 150});
    panel->SetLocalPosition({0, -900.0f + p * 10});
    panel->AddComponent<Image>();
    for (int i = 0; i < 8; ++i) {
      Node* b = panel->CreateChild("B" + std::to_string(i));
      b->SetSize({100, 100});
      b->SetLocalPosition({-450.0f + i * 120, 0});
      b->AddComponent<Image>();
      b->AddComponent<Button>();
      b->CreateChild("Label")->AddComponent<Text>("label " + std::to_string(i), 30);
      // The loops are endless, so tween work does not run out however many frames are timed.
      Tweens::Scale(b, 1.1f, 0.5f).SetLoops(-1, LoopType::Yoyo);
    }
  }
}

void BM_Frame(benchmark::State& state) {
  HeadlessBackend backend;
  Engine engine(backend);
  Build(engine, static_cast<int>(state.range(0)));
  for (auto _ : state) backend.RunFrames(engine, 1);
  // Each panel adds 17 nodes (itself, 8 buttons, 8 labels), so 10 panels give 170, root not
  // counted. Keep this in step with Build.
  state.counters["nodes"] = static_cast<double>(state.range(0) * 17);
}
BENCHMARK(BM_Frame)->Arg(10)->Arg(50);

void BM_Raycast(benchmark::State& state) {
  HeadlessBackend backend;
  Engine engine(backend);
  Build(engine, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(engine.Events().RaycastTop({10, -400}));
}
BENCHMARK(BM_Raycast)->Arg(10)->Arg(50);
}  // namespace

BENCHMARK_MAIN();

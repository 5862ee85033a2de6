// The match rules of a bot match on a headless engine without a screen: the
// cost of one frame of the controller and the sequencer, and a soak of 100
// whole matches in one process with the resident memory after match 10 and
// after match 100 (the records are replaced per match, so it must stay flat).
// Run: build/bench/match/match_bench

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/headless/HeadlessBackend.h"
#include "match/AnimationManager.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "match/bot/BotMatchGameManager.h"
#include "match/bot/BotMatchStart.h"
#include "platform/AnalyticsManager.h"

namespace {

// Stage events go nowhere: a benchmark writes nothing into the data folder.
class NoAnalytics : public AnalyticsSink {
 public:
  void Send(const std::string&, const std::vector<AnalyticsParameter>&) override {}
};
const bool g_quiet = [] {
  AnalyticsManager::SetSink(std::make_shared<NoAnalytics>());
  return true;
}();

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One match scene: the sequencer and the controller on a node, the player
// solving every puzzle at 15 s.
struct MatchScene {
  explicit MatchScene(Engine& engine) {
    BotMatchStart::StartBotMatch(BotLevel::normal, {});
    auto node = std::make_unique<Node>("Main");
    AnimationManager* anim = node->AddComponent<AnimationManager>();
    ctrl = node->AddComponent<BotMatchGameManager>();
    ctrl->animationManager = anim;
    ctrl->onMatchFinished = [this](const MatchEnding::Outcome&) { finished = true; };
    anim->present = [this](const AnimationCue&) { ++cues; };
    this->node = node.get();
    engine.Root()->AddChild(std::move(node));
  }
  void Step(HeadlessBackend& backend, Engine& engine) {
    if (Timer::LocalStartDateTime && !ctrl->isCompletedPuzzleOrTimeUp && ctrl->ms_elapsedTime >= 15000)
      ctrl->OnSolvedPuzzle();
    backend.RunFrames(engine, 1);
  }
  Node* node = nullptr;
  BotMatchGameManager* ctrl = nullptr;
  bool finished = false;
  long cues = 0;
};

void BM_BotMatchFrame(benchmark::State& state) {
  HeadlessBackend backend;
  Engine engine(backend);
  Random::InitState(7);
  auto scene = std::make_unique<MatchScene>(engine);
  long frames = 0;
  for (auto _ : state) {
    scene->Step(backend, engine);
    ++frames;
    if (scene->finished) {
      state.PauseTiming();
      scene->node->Destroy();
      backend.RunFrames(engine, 1);
      scene = std::make_unique<MatchScene>(engine);
      state.ResumeTiming();
    }
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_BotMatchFrame)->Unit(benchmark::kMicrosecond);

void BM_BotMatchSoak(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessBackend backend;
    Engine engine(backend);
    Random::InitState(11);
    long after10 = 0, after100 = 0, frames = 0;
    for (int match = 1; match <= 100; ++match) {
      MatchScene scene(engine);
      while (!scene.finished && frames < 100'000'000) {
        scene.Step(backend, engine);
        ++frames;
      }
      scene.node->Destroy();
      backend.RunFrames(engine, 1);
      if (match == 10) after10 = ResidentKilobytes();
      if (match == 100) after100 = ResidentKilobytes();
    }
    state.counters["rss_kb_after_10"] = static_cast<double>(after10);
    state.counters["rss_kb_after_100"] = static_cast<double>(after100);
    state.counters["rss_growth_percent"] = after10 ? 100.0 * static_cast<double>(after100 - after10) / after10 : 0;
    state.counters["frames"] = static_cast<double>(frames);
  }
}
BENCHMARK(BM_BotMatchSoak)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

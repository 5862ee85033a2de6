// Whole-scene cost of a bot match on the main screen, headless: the frame
// time (every component, the sequences, the layout and the draw list) over a
// match, and memory over 100 matches in one process.
//
//   build/bench/screens/main_screen_bench [--matches N]
//
// Prints the median and 99th percentile frame time in milliseconds and the
// resident memory after match 10 and after the last one. Never asserts.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/art/GeneratedArt.h"
#include "content/audio/GeneratedSounds.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/headless/HeadlessBackend.h"
#include "match/AnimationManager.h"
#include "match/Progress.h"
#include "match/bot/BotMatchGameManager.h"
#include "match/bot/BotMatchStart.h"
#include "platform/AnalyticsManager.h"
#include "screens/main/MainView.h"
#include "services/User.h"
#include "shell/AudioManager.h"

namespace {

class NoAnalytics : public AnalyticsSink {
 public:
  void Send(const std::string&, const std::vector<AnalyticsParameter>&) override {}
};

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int matches = 100;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--matches") == 0) matches = std::max(1, std::atoi(argv[i + 1]));

  AnalyticsManager::SetSink(std::make_shared<NoAnalytics>());  // events go nowhere
  SilentAudioOutput audio;
  SetAudioOutput(&audio);
  GeneratedArt::Register();
  GeneratedSounds::Register();
  // Every picture a match can show, drawn once first: the resource store
  // keeps what it drew (bounded by the art there is), so what grows after
  // this is what a match leaves behind.
  for (const std::string& path : GeneratedArt::AllPaths()) {
    Resources::LoadSprite(path);
    if (path.rfind("Pieces/", 0) == 0)
      for (int turns = 1; turns < 4; ++turns) Resources::LoadSprite(path + "@" + std::to_string(turns));
  }
  HeadlessBackend backend;
  Engine engine(backend);
  engine.Root()->CreateChild("Audio")->AddComponent<AudioManager>();
  // Without a player record the match sends nothing: no service is asked.
  const bool withRecord = std::getenv("BF_BENCH_WITH_RECORD") != nullptr;
  if (withRecord) {
    User me;
    me.nickname = "bench";
    User::Self = me;
  }
  Random::InitState(99);

  std::vector<double> frameMs;
  long rssAfter10 = 0;
  int frames = 0;
  for (int m = 1; m <= matches; ++m) {
    BotMatchStart::StartBotMatch(BotLevel::insane, [] {});
    Node* main = engine.Root()->AddChild(MainView::Build());
    main->GetComponent<MainView>()->Initialize();
    // The player never answers: the bot wins three puzzles and the match ends.
    bool finished = false;
    main->GetComponent<MainView>()->botMatch->onMatchFinished = [&](const MatchEnding::Outcome&) { finished = true; };
    for (int f = 0; f < 60 * 400 && !finished; ++f) {
      auto t0 = std::chrono::steady_clock::now();
      backend.RunFrames(engine, 1);
      auto t1 = std::chrono::steady_clock::now();
      if (m == 1) frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      ++frames;
    }
    main->Destroy();
    backend.RunFrames(engine, 1);
    audio.effects.clear();
    if (m == 10) rssAfter10 = ResidentKilobytes();
  }
  long rssEnd = ResidentKilobytes();
  std::printf("bot match frame (whole scene, headless, %zu frames of one match): median %.3f ms, p99 %.3f ms\n",
              frameMs.size(), Percentile(frameMs, 0.5), Percentile(frameMs, 0.99));
  std::printf("%d matches, %d frames: RSS after match 10 %ld KB, after match %d %ld KB (%+.2f %%)\n", matches, frames,
              rssAfter10, matches, rssEnd, rssAfter10 > 0 ? 100.0 * (rssEnd - rssAfter10) / rssAfter10 : 0.0);
  return 0;
}

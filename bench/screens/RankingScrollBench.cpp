// The ranking screen with 200 rows scrolled continuously, headless: the
// whole-scene frame time (components, layout, the recycled rows refilled,
// the draw list) and the software render of each frame's draw list at
// 540 x 960 with the off-screen renderer.
//
//   build/bench/screens/ranking_scroll_bench [--frames N]
//
// Prints the median and 99th percentile of both in milliseconds and the
// frame rate they allow. Never asserts.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "content/art/GeneratedArt.h"
#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "match/CharacterID.h"
#include "screens/ranking/RankingView.h"
#include "services/User.h"
#include "shell/RecycledList.h"

namespace {

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 1200;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(10, std::atoi(argv[i + 1]));

  GeneratedArt::Register();
  User me;
  me.id = "me";
  me.nickname = "Bench";
  User::Self = me;
  HeadlessBackend backend;
  Engine engine(backend);
  auto* view = engine.Root()->AddChild(RankingView::Build())->GetComponent<RankingView>();
  for (int i = 1; i <= 1000; ++i) {
    RankingUser u;
    u.id = "p" + std::to_string(i);
    u.nickname = "Player " + std::to_string(i);
    u.icon_id = CharacterID::IDList()[static_cast<std::size_t>(i % 11)];
    u.rating = 3000 - i;
    u.rank = i;
    view->rankingData.users.push_back(u);
  }
  view->CreateRankingCells(RankingType::Rating);
  backend.RunFrames(engine, 5);

  std::vector<double> sceneMs, renderMs;
  RgbaPicture picture;
  const Rect canvas = OffscreenRenderer::CanvasBounds(engine.Root());
  for (int f = 0; f < frames; ++f) {
    // Down the list and back, a row and a half per frame.
    int step = f % 260;
    float offset = static_cast<float>(step < 130 ? step : 260 - step) * 1.5f * view->rankingCellList->rowHeight / 10;
    auto t0 = std::chrono::steady_clock::now();
    view->rankingCellList->content->SetAnchoredPosition({0, offset});
    backend.RunFrames(engine, 1);
    DrawList list = engine.BuildDrawList();
    auto t1 = std::chrono::steady_clock::now();
    OffscreenRenderer::Render(list, canvas, 540, 960, picture);
    auto t2 = std::chrono::steady_clock::now();
    sceneMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    renderMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  double s50 = Percentile(sceneMs, 0.5), s99 = Percentile(sceneMs, 0.99);
  double r50 = Percentile(renderMs, 0.5), r99 = Percentile(renderMs, 0.99);
  std::printf("ranking scroll, %d rows, %d frames\n", view->rankingCellList->Count(), frames);
  std::printf("scene frame   median %.3f ms  p99 %.3f ms\n", s50, s99);
  std::printf("software draw median %.3f ms  p99 %.3f ms (540 x 960)\n", r50, r99);
  std::printf("p99 scene + draw %.3f ms: %.0f frames a second (goal 60: %.1fx)\n", s99 + r99, 1000.0 / (s99 + r99),
              (1000.0 / (s99 + r99)) / 60.0);
  User::ResetForTests();
  return 0;
}

// The BRICK FIELD client. Headless for now:
//   brickfield --headless [--frames N | --seconds T] [--tree]
// builds the scene, runs it on a virtual clock at 60 frames per second and
// exits (without a limit it runs one second).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ClientScene.h"
#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/DeviceInfo.h"
#include "platform/Dev.h"
#include "ui/AudioManager.h"
#include "ui/ViewCatalog.h"
#include "ui/practice/PracticeView.h"

namespace {
void Usage() {
  std::fprintf(stderr,
               "usage: brickfield --headless [--frames N | --seconds T] [--tree]\n"
               "  --headless   run without a window on a virtual clock\n"
               "  --frames N   run N frames (60 per second) and exit\n"
               "  --seconds T  run T seconds of game time and exit\n"
               "  --tree       print the scene tree before exiting\n");
}

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && *end == '\0' && out >= 0;
}
}  // namespace

int main(int argc, char** argv) {
  bool headless = false, tree = false;
  double frames = -1, seconds = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      headless = true;
    } else if (a == "--tree") {
      tree = true;
    } else if ((a == "--frames" || a == "--seconds") && i + 1 < argc) {
      double v = 0;
      if (!ParseNumber(argv[++i], v)) {
        std::fprintf(stderr, "brickfield: %s needs a non-negative number\n", a.c_str());
        return 2;
      }
      (a == "--frames" ? frames : seconds) = v;
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "brickfield: unknown argument '%s'\n", a.c_str());
      Usage();
      return 2;
    }
  }
  if (!headless) {
    std::fprintf(stderr, "brickfield: this build has no window yet; run with --headless\n");
    return 2;
  }

  DeviceInfo::DetectFromEnvironment();
  Dev::InstallPuzzleLogSink();
  HeadlessBackend backend;
  Engine engine(backend);
  // No sound without a window: every clip name plays silently.
  AudioManager::RegisterSilentClips();
  ViewCatalog::AddScreen<PracticeView>("Practice", &PracticeView::Build);
  ClientScene::Build(engine);
  if (frames >= 0) {
    backend.RunFrames(engine, static_cast<int>(frames));
  } else {
    backend.RunSeconds(engine, seconds >= 0 ? seconds : 1.0);
  }
  if (tree) std::fputs(backend.ListTree(engine).c_str(), stdout);
  return 0;
}

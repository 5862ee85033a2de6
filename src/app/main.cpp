// The BRICK FIELD client.
//   brickfield [--frames N | --seconds T] [--screenshot FILE]
// opens the game window (until it is closed, or for the given time);
//   brickfield --headless [--frames N | --seconds T] [--tree] [--screenshot FILE]
// builds the scene, runs it on a virtual clock at 60 frames per second and
// exits (without a limit it runs one second).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ClientScene.h"
#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/sdl/SdlAudioOutput.h"
#include "engine/sdl/SdlBackend.h"
#include "content/art/GeneratedArt.h"
#include "content/audio/GeneratedSounds.h"
#include "engine/DeviceInfo.h"
#include "platform/Dev.h"
#include "shell/AudioManager.h"
#include "shell/ViewCatalog.h"
#include "screens/practice/PracticeView.h"

namespace {
void Usage() {
  std::fprintf(stderr,
               "usage: brickfield [--headless] [--frames N | --seconds T] [--tree] [--screenshot FILE]\n"
               "  (no --headless)    play in a window (540 x 960, resizable)\n"
               "  --headless         run without a window on a virtual clock\n"
               "  --frames N         run N frames (60 per second) and exit\n"
               "  --seconds T        run T seconds of game time and exit\n"
               "  --tree             print the scene tree before exiting\n"
               "  --screenshot FILE  save the last frame as a PNG before exiting\n");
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
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      headless = true;
    } else if (a == "--screenshot" && i + 1 < argc) {
      screenshot = argv[++i];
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
  DeviceInfo::DetectFromEnvironment();
  Dev::InstallPuzzleLogSink();
  GeneratedArt::Register();
  ViewCatalog::AddScreen<PracticeView>("Practice", &PracticeView::Build);
  if (!headless) {
    SdlBackend window;
    if (!window.Ok()) {
      std::fprintf(stderr, "brickfield: %s (use --headless to run without a window)\n", window.Error().c_str());
      return 1;
    }
    auto audio = SdlAudioOutput::Open();
    if (audio) SetAudioOutput(audio.get());
    GeneratedSounds::Register();
    Engine engine(window);
    ClientScene::Build(engine);
    // A screenshot run stops by itself after a second unless told otherwise.
    if (!screenshot.empty() && frames < 0 && seconds < 0) seconds = 1;
    window.Run(engine, seconds, frames >= 0 ? static_cast<long>(frames) : -1);
    int status = 0;
    if (!screenshot.empty()) {
      window.RequestScreenshot(screenshot);
      engine.Frame();
      status = window.ScreenshotWritten() ? 0 : 1;
    }
    if (tree) std::fputs(engine.DumpTree().c_str(), stdout);
    SetAudioOutput(nullptr);
    return status;
  }

  HeadlessBackend backend;
  Engine engine(backend);
  // No sound without a window: every clip name plays silently.
  AudioManager::RegisterSilentClips();
  ClientScene::Build(engine);
  if (frames >= 0) {
    backend.RunFrames(engine, static_cast<int>(frames));
  } else {
    backend.RunSeconds(engine, seconds >= 0 ? seconds : 1.0);
  }
  if (tree) std::fputs(backend.ListTree(engine).c_str(), stdout);
  if (!screenshot.empty() && !RenderToPng(nullptr, 1080, 1920, screenshot)) return 1;
  return 0;
}

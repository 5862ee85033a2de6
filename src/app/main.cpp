// The BRICK FIELD client (ClientCommandLine::Usage() has the options).
//   brickfield                     the game window, until it is closed
//   brickfield --headless ...      the same game without a window, on a virtual clock
//   brickfield --headless --script FILE   driven by a script (app/script/ScriptRunner.h)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ClientOptions.h"
#include "app/ClientScene.h"
#include "app/ServiceWiring.h"
#include "app/script/DrivenBackend.h"
#include "app/script/ScriptRunner.h"
#include "engine/DataFolder.h"
#include "engine/DeviceInfo.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/sdl/SdlAudioOutput.h"
#include "engine/sdl/SdlBackend.h"
#include "platform/Dev.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "services/ServiceConfig.h"
#include "shell/AudioManager.h"
#include "shell/ViewCatalog.h"
#include "content/art/GeneratedArt.h"
#include "content/audio/GeneratedSounds.h"
#include "app/GameScreens.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "brickfield: %s\n", message.c_str());
  return 1;
}

// A relative screenshot name lands in the data folder when one was given.
std::string ScreenshotPath(const ClientOptions& o, const std::string& name) {
  fs::path p(name);
  return p.is_relative() && !o.dataDir.empty() ? (fs::path(o.dataDir) / p).string() : name;
}

// The script's text, read before anything starts; "-" is read line by line
// while the game runs.
bool ReadScript(const std::string& path, std::string& text, std::string& error) {
  if (path == "-") return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the script " + path;
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

int RunScript(Engine& engine, ScriptHost host, const ClientOptions& o, const std::string& text) {
  ScriptRunner runner(engine, std::move(host), std::cout, std::cerr);
  runner.SetScreenshotFolder(o.dataDir);
  return o.script == "-" ? runner.RunStream(std::cin) : runner.RunText(text);
}

// The time of day that seeds a match package follows the game's clock (the
// virtual one headless, moved by --clock).
void FollowTheGameClock() {
  RandomMatchPuzzleData::SetTimeOfDayClock([] {
    std::int64_t ms = Time::UtcNowMilliseconds() % RandomMatchPuzzleData::MillisecondsPerDay;
    if (ms < 0) ms += RandomMatchPuzzleData::MillisecondsPerDay;
    return static_cast<std::int32_t>(ms);
  });
}

int RunWindow(const ClientOptions& o, const std::string& script) {
  GeneratedSounds::Register();
  // The title's music is made while the window opens.
  GeneratedSounds::MakeSoon("Title");
  SdlBackend window;
  if (!window.Ok()) return Fail(window.Error() + " (use --headless to run without a window)");
  // The window read the system's language; the command line has the last word.
  if (o.language) DeviceInfo::systemLanguage = *o.language;
  DrivenBackend driven(window);
  if (o.clockUtcMilliseconds) driven.StartUtcAt(*o.clockUtcMilliseconds);
  auto audio = SdlAudioOutput::Open();
  if (audio) SetAudioOutput(audio.get());
  Engine engine(driven);
  ClientScene::Build(engine);
  int status = 0;
  if (!o.script.empty()) {
    ScriptHost host;
    host.frame = [&] {
      // Real time, about 60 frames a second (vsync paces real displays; a
      // virtual one needs the sleep).
      const auto begin = std::chrono::steady_clock::now();
      engine.Frame();
      const auto frame = std::chrono::microseconds(16667);
      const auto spent = std::chrono::steady_clock::now() - begin;
      if (spent < frame) std::this_thread::sleep_for(frame - spent);
    };
    host.inject = [&](const InputEvent& e) { driven.Inject(e); };
    host.seconds = [&] { return window.GetClock().RealtimeSeconds(); };
    host.screenshot = [&](const std::string& path) {
      window.RequestScreenshot(path);
      engine.Frame();
      return window.ScreenshotWritten();
    };
    host.frame();
    status = RunScript(engine, std::move(host), o, script);
  } else {
    double seconds = o.seconds;
    // A screenshot run stops by itself after a second unless told otherwise.
    if (!o.screenshot.empty() && o.frames < 0 && seconds < 0) seconds = 1;
    window.Run(engine, seconds, o.frames >= 0 ? static_cast<long>(o.frames) : -1);
  }
  if (!o.screenshot.empty()) {
    window.RequestScreenshot(ScreenshotPath(o, o.screenshot));
    engine.Frame();
    if (!window.ScreenshotWritten() && status == 0) status = 1;
  }
  if (o.tree) std::fputs(engine.DumpTree().c_str(), stdout);
  SetAudioOutput(nullptr);
  return status;
}

int RunHeadless(const ClientOptions& o, const std::string& script) {
  HeadlessBackend backend;
  if (o.clockUtcMilliseconds) backend.GetVirtualClock().SetUtcStart(*o.clockUtcMilliseconds);
  Engine engine(backend);
  // No sound without a window: every clip name plays silently.
  AudioManager::RegisterSilentClips();
  ClientScene::Build(engine);
  int status = 0;
  if (!o.script.empty()) {
    ScriptHost host;
    host.frame = [&] { backend.RunFrames(engine, 1); };
    host.inject = [&](const InputEvent& e) { backend.Inject(e); };
    host.seconds = [&] { return backend.GetVirtualClock().RealtimeSeconds(); };
    host.screenshot = [](const std::string& path) { return RenderToPng(nullptr, 1080, 1920, path); };
    host.framesPerSecond = backend.FrameRate();
    // The first frame wakes the scene: the first view opens, the start-up begins.
    backend.RunFrames(engine, 1);
    status = RunScript(engine, std::move(host), o, script);
  } else if (o.frames >= 0) {
    backend.RunFrames(engine, static_cast<int>(o.frames));
  } else {
    backend.RunSeconds(engine, o.seconds >= 0 ? o.seconds : 1.0);
  }
  if (o.tree) std::fputs(backend.ListTree(engine).c_str(), stdout);
  if (!o.screenshot.empty() && !RenderToPng(nullptr, 1080, 1920, ScreenshotPath(o, o.screenshot)) && status == 0)
    status = 1;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  ClientOptionsParse parsed = ClientCommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok()) {
    std::fprintf(stderr, "brickfield: %s\n%s", parsed.error.c_str(), ClientCommandLine::Usage().c_str());
    return 2;
  }
  const ClientOptions& o = parsed.options;
  if (o.help) {
    std::fputs(ClientCommandLine::Usage().c_str(), stdout);
    return 0;
  }
  std::string script, error;
  if (!o.script.empty() && !ReadScript(o.script, script, error)) return Fail(error);
  if (!o.dataDir.empty()) {
    std::error_code ec;
    fs::create_directories(o.dataDir, ec);
    if (ec) return Fail("cannot make the data folder " + o.dataDir + ": " + ec.message());
    DataFolder::SetPath(fs::absolute(o.dataDir).string());
  }
  if (!o.configFile.empty()) {
    // Checked here so that a wrong file stops the start with its reason (the
    // scene reads it again over the same defaults).
    if (std::string why; !ServiceConfig::LoadFile(o.configFile, &why)) return Fail(why);
  }
  ServiceWiring::SetStartOptions({o.configFile, o.clockUtcMilliseconds.has_value()});

  DeviceInfo::DetectFromEnvironment();
  if (o.language) DeviceInfo::systemLanguage = *o.language;
  if (o.seed) Random::InitState(*o.seed);
  FollowTheGameClock();
  Dev::InstallPuzzleLogSink();
  GeneratedArt::Register();
  GameScreens::Register();
  GameScreens::CheckVersionAtStartUp();
  return o.headless ? RunHeadless(o, script) : RunWindow(o, script);
}

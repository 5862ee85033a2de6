// The real window on a virtual display: the client starts, a script drives it
// on the real clock, and its own renderer's screenshot shows a drawn screen; mouse, touch and IME events
// arrive as canvas input; the canvas is letterboxed when the window's shape
// differs. Skips without BF_TEST_DISPLAY (see scripts/test.d/xvfb.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "ProcessTestKit.h"

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/sdl/PngFile.h"
#include "engine/sdl/SdlBackend.h"

namespace {
const char* Display() {
  const char* d = std::getenv("BF_TEST_DISPLAY");
  return d && *d ? d : nullptr;
}

struct WindowTest : ::testing::Test {
  void SetUp() override {
    if (!Display()) GTEST_SKIP() << "no display: BF_TEST_DISPLAY is not set";
    setenv("DISPLAY", Display(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

std::size_t DistinctColours(const RgbaPicture& pic) {
  std::set<std::uint32_t> colours;
  for (std::uint32_t p : pic.pixels) colours.insert(p);
  return colours.size();
}
}  // namespace

#ifdef BF_CLIENT_PATH
// The client in its own data folder, pointed at a port where no service
// listens, driven by a script on the real clock: whatever the machine, the
// screen it photographs is the launcher under the "could not get the data"
// dialog, taken once that dialog has come up.
TEST_F(WindowTest, ClientStartsAndItsScreenshotShowsTheScreen) {
  test::TempFolder dir("window");
  const auto data = dir.Path() / "data";
  test::WriteFile(dir.Path() / "client.json",
                  nlohmann::json{{"user_service", "http://127.0.0.1:" + std::to_string(test::UnusedPort())}}.dump());
  test::WriteFile(dir.Path() / "script.txt", "until Error 60\nwait 1\nscreenshot scripted.png\nstate\nquit\n");
  test::ProcessOptions p;
  p.args = {BF_CLIENT_PATH, "--data-dir", data.string(), "--config", (dir.Path() / "client.json").string(),
            "--language", "en", "--script", (dir.Path() / "script.txt").string(), "--screenshot",
            (dir.Path() / "last.png").string()};
  p.setEnv = {"DISPLAY=" + std::string(Display()), "SDL_AUDIODRIVER=dummy"};
  p.unsetEnv = {"BRICKFIELD_CLIENT_CONFIG"};
  p.stdoutFile = dir.Path() / "out.txt";
  p.stderrFile = dir.Path() / "err.txt";
  ASSERT_EQ(test::RunProcess(p, std::chrono::seconds(120)), 0) << test::ReadFile(p.stderrFile);
  std::istringstream lines(test::ReadFile(p.stdoutFile));
  nlohmann::json state;
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line);
    EXPECT_TRUE(j["ok"].get<bool>()) << line;
    if (j["command"] == "state") state = j["state"];
  }
  ASSERT_EQ(state["dialogs"].size(), 1u) << state.dump();
  EXPECT_EQ(state["dialogs"][0]["name"], "MessageModal");
  EXPECT_EQ(state["view"], "ShellView");
  // --language en beats the window's locale.
  const auto& texts = state["texts"];
  EXPECT_NE(std::find(texts.begin(), texts.end(), nlohmann::json("Dialogs and view transitions")), texts.end())
      << texts.dump();

  for (const char* name : {"data/scripted.png", "last.png"}) {
    SCOPED_TRACE(name);
    RgbaPicture pic;
    ASSERT_TRUE(PngFile::Read((dir.Path() / name).string(), pic));
    EXPECT_EQ(pic.width, 540);
    EXPECT_EQ(pic.height, 960);
    // Not blank: panels and anti-aliased text give many colours, and the
    // dialog in the centre differs from the dimmed corner.
    EXPECT_GT(DistinctColours(pic), 50u);
    EXPECT_NE(pic.At(270, 480), pic.At(2, 2));
  }
}
#endif

TEST_F(WindowTest, TheDisplayStaysAwakeWhileTheGameRuns) {
  SdlWindowOptions options;
  options.hidden = true;
  SdlBackend backend(options);
  ASSERT_TRUE(backend.Ok()) << backend.Error();
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
}

TEST_F(WindowTest, MouseAndTouchArriveInCanvasCoordinates) {
  SdlWindowOptions options;
  options.hidden = true;
  SdlBackend backend(options);
  ASSERT_TRUE(backend.Ok()) << backend.Error();
  Engine engine(backend);
  engine.Frame();
  std::vector<InputEvent> events;
  backend.PollEvents(events);  // drop window start-up events
  events.clear();

  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = 0;
  e.button.x = 270;  // window centre = canvas origin
  e.button.y = 480;
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.x = 0;  // top-left corner
  e.button.y = 0;
  SDL_PushEvent(&e);
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 77;
  f.tfinger.x = 1.0f;  // bottom-right corner
  f.tfinger.y = 1.0f;
  SDL_PushEvent(&f);
  SDL_Event ime{};
  ime.type = SDL_TEXTINPUT;
  std::snprintf(ime.text.text, sizeof ime.text.text, "%s", "ぶろっく");
  SDL_PushEvent(&ime);
  backend.PollEvents(events);

  std::vector<InputEvent> pointers, texts;
  for (auto& ev : events) {
    if (ev.type == InputEvent::Type::PointerDown || ev.type == InputEvent::Type::PointerUp) pointers.push_back(ev);
    if (ev.type == InputEvent::Type::TextInput) texts.push_back(ev);
  }
  ASSERT_EQ(pointers.size(), 3u);
  EXPECT_NEAR(pointers[0].position.x, 0, 3);
  EXPECT_NEAR(pointers[0].position.y, 0, 3);
  EXPECT_EQ(pointers[1].type, InputEvent::Type::PointerUp);
  EXPECT_NEAR(pointers[1].position.x, -540, 3);
  EXPECT_NEAR(pointers[1].position.y, 960, 3);
  EXPECT_EQ(pointers[2].type, InputEvent::Type::PointerDown);
  EXPECT_EQ(pointers[2].pointerId, 0);  // the first finger is the primary pointer
  EXPECT_NEAR(pointers[2].position.x, 540, 3);
  EXPECT_NEAR(pointers[2].position.y, -960, 3);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "ぶろっく");
}

TEST_F(WindowTest, WideWindowLetterboxesTheCanvas) {
  SdlWindowOptions options;
  options.width = 1000;
  options.height = 960;
  options.hidden = true;
  SdlBackend backend(options);
  ASSERT_TRUE(backend.Ok()) << backend.Error();
  Engine engine(backend);
  Node* fill = engine.Root()->CreateChild("Fill");
  fill->Stretch();
  fill->AddComponent<Image>()->color = Color::FromRgb(0xFF0000);
  engine.Frame();
  const CanvasMapping& m = backend.Mapping();
  Vec2 screen = backend.ScreenSize();
  EXPECT_EQ(m.pixels.h, static_cast<int>(screen.y));
  EXPECT_NEAR(m.pixels.w, screen.y * 1080 / 1920, 1);
  EXPECT_NEAR(m.pixels.x, (screen.x - m.pixels.w) / 2, 1);
  // A click in the bar left of the canvas lands outside it.
  Vec2 p = backend.WindowToCanvas(5, 480);
  EXPECT_LT(p.x, -540);

  test::TempFolder dir("letterbox");
  std::string shot = (dir.Path() / "letterbox.png").string();
  backend.RequestScreenshot(shot);
  engine.Frame();
  ASSERT_TRUE(backend.ScreenshotWritten());
  RgbaPicture pic;
  ASSERT_TRUE(PngFile::Read(shot, pic));
  // The screenshot is the canvas only: red to its very edges.
  EXPECT_EQ(pic.width, m.pixels.w);
  EXPECT_EQ(pic.At(0, 0) >> 8, 0xFF0000u);
  EXPECT_EQ(pic.At(pic.width - 1, pic.height - 1) >> 8, 0xFF0000u);
}

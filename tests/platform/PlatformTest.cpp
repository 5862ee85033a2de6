// Analytics lines, screen-shape queries, canvas scaling on tablets, the
// development log switch and the build number.

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/headless/HeadlessBackend.h"
#include "platform/AnalyticsManager.h"
#include "platform/AppManager.h"
#include "platform/BuildInfo.h"
#include "platform/CanvasScalerManager.h"
#include "platform/Dev.h"
#include "platform/PlatformUtils.h"
#include "puzzle/DevLog.h"

namespace {
// Each test writes to its own folder, named by process id and test name, so parallel runs never
// share an event file. The manager's state is static, hence the reset on both sides.
struct AnalyticsFixture : ::testing::Test {
  std::string path;
  void SetUp() override {
    AnalyticsManager::ResetForTests();
    path = ::testing::TempDir() + "bf-analytics-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/events.jsonl";
    // A folder left by an earlier run with the same process id could add lines to those the tests
    // count.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    // The path has to be set before Initialize, which makes the folder for it.
    AnalyticsManager::SetOutputPath(path);
    AnalyticsManager::Initialize();  // creates the folder
  }
  void TearDown() override {
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    AnalyticsManager::ResetForTests();
  }
  // Reads the file from the start on each call. A line that is not valid JSON throws and so fails
  // the test; a missing file gives an empty list.
  std::vector<nlohmann::json> Lines() {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
};
}  // namespace

TEST_F(AnalyticsFixture, EventsAreJsonLinesWithTheirNamesAndTypedValues) {
  AnalyticsManager::SelectContent(AnalyticsManager_Const::Type_RandomMatch, AnalyticsManager_Const::ID_RandomMatch);
  AnalyticsManager::EndStage("bot_match", "win");
  AnalyticsManager::LevelUp(7);
  AnalyticsManager::PostScore("12", 340);
  AnalyticsManager::SpendCoin("hint", 3, "coin");
  auto lines = Lines();
  // Stops the test here if a line is missing, since the checks below index up to lines[4].
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]["event"], "select_content");
  // Comparing the whole object also catches extra parameters, such as a user id that nobody has
  // set yet.
  EXPECT_EQ(lines[0]["parameters"], (nlohmann::json{{"content_type", "random_match"}, {"item_id", "random_match"}}));
  EXPECT_EQ(lines[1]["event"], "level_end");
  EXPECT_TRUE(lines[1]["parameters"]["success"].is_string());
  EXPECT_EQ(lines[1]["parameters"]["level_name"], "bot_match");
  EXPECT_EQ(lines[2]["parameters"]["level"], 7);
  // The JSON library treats 7 and 7.0 as equal, so the comparison above would not notice a level
  // written as a float.
  EXPECT_TRUE(lines[2]["parameters"]["level"].is_number_integer());
  EXPECT_EQ(lines[3]["parameters"], (nlohmann::json{{"level", "12"}, {"score", 340}}));
  EXPECT_EQ(lines[4]["parameters"], (nlohmann::json{{"item_name", "hint"}, {"value", 3}, {"items", "coin"}}));
  EXPECT_TRUE(lines[0]["utc_ms"].is_number_integer());
}

// The order of calls matters: the first two events are sent while the id is unknown, and the last
// two must carry it without being given it.
TEST_F(AnalyticsFixture, UserIdIsAddedOnceKnownAndEmptyValuesAreDropped) {
  AnalyticsManager::StartStage("random_match");
  AnalyticsManager::UserId = "   ";  // blank counts as unknown
  AnalyticsManager::StartStage("");   // empty value: the parameter is not sent
  AnalyticsManager::SignUp("u-42");
  AnalyticsManager::Login("u-42");
  AnalyticsManager::EndStage("3-2024W10", "2");
  AnalyticsEvent custom("custom");
  custom.customParameters["none"] = std::monostate{};
  // 0.5 is exact in binary, so the float equals the double expected below; 0.1f would not.
  custom.customParameters["ratio"] = 0.5f;
  AnalyticsManager::SendEvent(custom);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_FALSE(lines[0]["parameters"].contains("user_id"));
  // An event that loses its only parameter is still written, with an empty object.
  EXPECT_EQ(lines[1]["parameters"], nlohmann::json::object());
  EXPECT_EQ(lines[2]["event"], "sign_up");
  EXPECT_EQ(lines[2]["parameters"], (nlohmann::json{{"user_id", "u-42"}}));
  EXPECT_EQ(lines[3]["event"], "login");
  EXPECT_EQ(lines[4]["parameters"]["user_id"], "u-42");
  EXPECT_EQ(lines[4]["parameters"]["success"], "2");
  EXPECT_EQ(lines[5]["parameters"], (nlohmann::json{{"ratio", 0.5}, {"user_id", "u-42"}}));
}

// Folders cannot be created under /proc, even by root. There is nothing to expect afterwards: the
// test passes if both calls return.
TEST(AnalyticsFile, AnUnwritablePathLosesEventsWithoutCrashing) {
  AnalyticsManager::ResetForTests();
  AnalyticsManager::SetOutputPath("/proc/brickfield-no-such/analytics.jsonl");
  Dev::SetEnabledForTests(false);
  AnalyticsManager::Initialize();
  AnalyticsManager::LevelUp(2);
  Dev::ResetForTests();
  AnalyticsManager::ResetForTests();
}

// The ratio is height over width. The 1000 by 1500 case pins the border: exactly 1.5 is no longer
// a tablet.
TEST(ScreenShape, QueriesFollowTheRatio) {
  HeadlessBackend backend;
  Engine engine(backend);
  struct Case {
    Vec2 screen;
    bool tablet, longPortrait;
  } cases[] = {
      {{1536, 2048}, true, false},   // 1.33
      {{1080, 2400}, false, true},   // 2.22, not iOS: no notch
      {{1000, 1500}, false, false},  // exactly 1.5
      {{1080, 1920}, false, false},
  };
  for (const auto& c : cases) {
    AppManager::SetScreenSizeOverride(c.screen);
    EXPECT_EQ(AppManager::IsTablet(), c.tablet);
    EXPECT_EQ(AppManager::IsLongPortrait(), c.longPortrait);
    EXPECT_FALSE(AppManager::IsIPhoneX());
  }
  EXPECT_STREQ(AppManager::OsName(), "android");
  // The override outlives the loop and would hide the backend's size, so it has to go first.
  AppManager::ResetForTests();
  // Without an override the backend's screen size counts.
  backend.SetScreenSize({1536, 2048});
  EXPECT_TRUE(AppManager::IsTablet());
}

// The insets differ on all four sides' axes, so the test can tell that only the horizontal ones
// become zero while 30 and -40 stay.
TEST(ScreenShape, TabletsFitMostlyTheHeightAndDropSideInsets) {
  HeadlessBackend backend(60, {1536, 2048});
  Engine engine(backend);
  auto root = std::make_unique<Node>("Canvas");
  root->Stretch();
  Node* wrapper = root->CreateChild("MainWrapper");
  wrapper->Stretch();
  wrapper->SetOffsetMin({100, 30});
  wrapper->SetOffsetMax({-100, -40});
  auto* scaler = root->AddComponent<CanvasScaler>();
  auto* manager = root->AddComponent<CanvasScalerManager>();
  // Both pointers are set before the first frame, after which the results are read.
  manager->canvasScaler = scaler;
  manager->mainWrapper = wrapper;
  engine.Root()->AddChild(std::move(root));
  backend.RunFrames(engine, 1);
  EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 0.8f);
  EXPECT_EQ(wrapper->OffsetMin(), Vec2(0, 30));
  EXPECT_EQ(wrapper->OffsetMax(), Vec2(0, -40));
  Vec2 canvas = engine.CanvasSize();
  // The canvas keeps the screen's shape. Fitting only the width would give 1080 by 1440 and only
  // the height 1440 by 1920; the 0.8 mix must land between them.
  EXPECT_NEAR(canvas.y / canvas.x, 2048.0 / 1536.0, 1e-3);
  EXPECT_GT(canvas.x, 1080);
  EXPECT_LT(canvas.y, 1920);
  // A phone shape keeps the reference canvas.
  EXPECT_EQ(scaler->CanvasSizeFor({1080, 1920}), Vec2(1080, 1920));
}

TEST(DevelopmentAids, ShownOutsideProductionOnly) {
  EXPECT_TRUE(AppManager::DevelopmentAidsShownIn(Const::Environment::Develop));
  EXPECT_TRUE(AppManager::DevelopmentAidsShownIn(Const::Environment::Staging));
  EXPECT_FALSE(AppManager::DevelopmentAidsShownIn(Const::Environment::Production));
  // Compared with the build's own environment rather than a fixed value, so the test holds in
  // whichever one it is built for.
  EXPECT_EQ(AppManager::DevelopmentAidsShown(), AppManager::Environment() != Const::Environment::Production);
  Dev::ResetForTests();
  EXPECT_EQ(Dev::Enabled(), AppManager::DevelopmentAidsShown());
}

TEST(DevLog, WritesOnlyOutsideProductionAndCarriesPuzzleMessages) {
  std::vector<std::string> lines;
  // The sink holds a reference to the local list, so it must be removed before the test returns.
  Debug::SetSink([&](LogLevel, const std::string& m) { lines.push_back(m); });
  Dev::SetEnabledForTests(false);
  Dev::Log("hidden");
  Dev::ApiErrorLog("hidden");
  EXPECT_TRUE(lines.empty());
  Dev::SetEnabledForTests(true);
  Dev::ApiLog("GET /user");
  Dev::InstallPuzzleLogSink();
  PuzzleDevLog::Log("solver note");
  // Exactly two lines also proves that the puzzle message arrives once and that the hidden ones
  // were dropped, not delayed.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[API] GET /user");
  EXPECT_EQ(lines[1], "[Dev] solver note");
  PuzzleDevLog::SetSink(nullptr);
  Dev::ResetForTests();
  Debug::SetSink(nullptr);
  EXPECT_EQ(Dev::Enabled(), AppManager::Environment() != Const::Environment::Production);
}

TEST(PlatformStandIns, VibrationAndBuildNumber) {
  AndroidUtil::ResetForTests();
  Vibrate::ResetForTests();
  Vibrate::Play();
  EXPECT_EQ(Vibrate::supports, Vibrate::SupportsVibration::Android);
  EXPECT_EQ(AndroidUtil::VibrationRequests(), 1);
  EXPECT_EQ(AttManager::GetAttStatus(), AttManager::Status::Authorized);

  std::string file = ::testing::TempDir() + "bf-buildinfo-" + std::to_string(::getpid()) + ".json";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // BuildNumber reads it.
  std::ofstream(file) << R"({"buildNumber": "417"})";
  BuildInfo::SetPathForTests(file);
  EXPECT_EQ(BuildInfo::BuildNumber(), "417");
  // A missing file gives an empty number, and the 417 read before must not linger after the path
  // changes.
  BuildInfo::SetPathForTests(file + ".missing");
  EXPECT_EQ(BuildInfo::BuildNumber(), "");
  std::filesystem::remove(file);
}

// The single-player screens joined in the real client scene: the very first
// title opening goes on to the tutorial; later the title leads to the stage
// select, a stage to the main screen, a finished match to the result with its
// outcome, and the result back to the title.

#include "ClientSceneFixture.h"
#include "app/GameScreens.h"
#include "app/SinglePlayerScreens.h"
#include "engine/Button.h"
#include "engine/headless/ScriptState.h"
#include "match/SoloPlayDataBase.h"
#include "match/Timer.h"
#include "match/core/GameManager.h"
#include "match/core/GameMode.h"
#include "match/tutorial/Tutorial.h"
#include "platform/AdManager.h"
#include "playfield/Block.h"
#include "screens/ads/HouseAdClient.h"
#include "playfield/StageManager.h"
#include "puzzle/PuzzleData.h"
#include "screens/main/MainView.h"
#include "screens/result/ResultView.h"
#include "screens/stageselect/StageSelectView.h"
#include "screens/title/TitleView.h"
#include "shell/RecycledList.h"
#include "shell/ViewManager.h"

namespace {

// Drives the single-player screens as a player would, over a fake transport and stepped time.
// SetUp clears static state, registers the screens, starts the scene and answers its first
// request, so each test begins with that request settled. The tests then open the title, answer
// what waits on the transport, press buttons by position and check which view ViewManager holds.
// Much of the state involved is static and outlives a fixture, so TearDown resets it once the
// scene is down.
struct SinglePlayerFlowTest : apptest::ClientScene {
  void SetUp() override {
    ViewCatalog::ResetForTests();
    TitleView::ResetForTests();
    PushTimer::ResetForTests();
    GameScreens::Register();
    apptest::ClientScene::SetUp();
    Run(0.1);
    transport.Answer(200, apptest::Envelope("solo-user"));
    Run(0.9);
  }
  void TearDown() override {
    apptest::ClientScene::TearDown();
    TitleView::ResetForTests();
    // These hooks are static, so a callback left here would still be set when the next test
    // starts.
    MainView::openTitle = nullptr;
    MainView::onMatchFinished = nullptr;
    PuzzleData::ResetForTests();
    GameMode::ResetForTests();
    GameManager::ResetForTests();
    Block::ResetForTests();
    StageManager::ResetForTests();
    SoloPlayDataBase::ResetForTests();
  }
  // Gives null when the current view is of another type, so a null check tells which screen is up.
  template <typename T>
  T* Current() {
    return dynamic_cast<T*>(ViewManager::CurrentView());
  }
  // Time runs before the tap and again after it, so callers can check the next screen at once. A
  // null button fails the test but returns from Press alone; the caller carries on.
  void Press(Button* b) {
    ASSERT_NE(b, nullptr);
    Run(1.1);
    backend.TapAt(*engine, b->GetNode()->WorldPosition());
    Run(1.2);
  }
  // Answers whatever the title asked first (the version record).
  void AnswerVersion() {
    if (!transport.waiting.empty())
      transport.Answer(200, R"({"latest_app_version_ios":"0.1","latest_app_version_android":"0.1"})");
    Run(0.2);
  }
};

// Nothing marks the tutorial as finished here, so the title moves on without a button press.
TEST_F(SinglePlayerFlowTest, TheVeryFirstTitleGoesOnToTheTutorial) {
  ViewManager::OpenView<TitleView>();
  Run(0.2);
  AnswerVersion();
  Run(1.5);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::TutorialMode));
  EXPECT_NE(Current<MainView>(), nullptr);
}

TEST_F(SinglePlayerFlowTest, TitleStagesStageResultTitle) {
  // Without this the title would leave for the tutorial, as in the test above, and its button
  // could not be pressed.
  Tutorial::FinishTutorial();
  ViewManager::OpenView<TitleView>();
  Run(0.2);
  AnswerVersion();
  auto* title = Current<TitleView>();
  ASSERT_TRUE(title);
  // What a script sees on each screen.
  EXPECT_EQ(ScriptState::Collect()["title"]["level"], "1");
  Press(title->toStageSelectButton);
  auto* stages = Current<StageSelectView>();
  ASSERT_TRUE(stages);
  ASSERT_FALSE(transport.waiting.empty());
  transport.Answer(200, R"({"users":[]})");
  Run(1.0);
  auto seen = ScriptState::Collect()["stageSelect"];
  EXPECT_EQ(seen["unlocked"], nlohmann::json::array({1}));
  EXPECT_EQ(seen["locked"], nlohmann::json::array({9, 8, 7, 6, 5, 4, 3, 2}));
  EXPECT_EQ(seen["previous"], false);
  // Levels are listed from the highest down, so the last index is the row of level 1, the one
  // unlocked stage.
  Node* row = stages->stageList->RowFor(static_cast<int>(stages->StageCellList.size()) - 1);
  ASSERT_TRUE(row);
  auto* cell = row->GetComponent<StageCell>();
  ASSERT_EQ(cell->StageLevel, 1);
  Press(cell->StageSelectButton);
  EXPECT_NE(Current<MainView>(), nullptr);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::SoloPlayMode));
  EXPECT_EQ(SoloPlayDataBase::TriedLevel, 1);

  // A made-up outcome goes straight to the hook, so no match has to be played. Its level 3 must
  // come back in the gauge parameters and in the result's state.
  MatchEnding::Outcome outcome;
  outcome.levelBefore = 3;
  outcome.expBefore = 200;
  outcome.totalEXP = 330;
  MainView::onMatchFinished(outcome);
  Run(1.2);
  auto* result = Current<ResultView>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome.totalEXP, 330);
  EXPECT_EQ(ResultAnimationManager::updateEXPGaugeParams[0], 3);
  EXPECT_FALSE(ScriptState::Has("stageSelect"));
  EXPECT_EQ(ScriptState::Collect()["result"]["level"], 3);
  Press(result->toTitleViewButton);
  // The interstitial comes first; it may be closed after its delay.
  auto* ads = static_cast<HouseAdClient*>(AdManager::Instance()->primary);
  ASSERT_TRUE(ads->Interstitial());
  // Lets the delay pass before closing; the title is expected after the close.
  Run(3.0);
  ads->CloseInterstitial();
  Run(1.2);
  EXPECT_NE(Current<TitleView>(), nullptr);
}

}  // namespace

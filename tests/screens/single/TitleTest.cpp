// The title screen: level and gauge from the record, the one-second guard
// with the click sound, the version check on the first opening only (an
// outdated app is sent to the store), the random match that becomes a bot
// match after the matching delay, the tutorial on the very first start, and
// a screenshot with the gauge part full.

#include "SingleFixture.h"
#include "content/art/GeneratedArt.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "match/bot/BotMatchStart.h"
#include "match/core/GameMode.h"
#include "match/tutorial/Tutorial.h"
#include "screens/title/TitleView.h"
#include "services/Level.h"
#include "services/ServiceConst.h"
#include "shell/RuleModal.h"
#include "shell/Strings.h"

using namespace single;

namespace {

struct TitleTest : SingleFixture {
  int mainViews = 0, stageSelects = 0;
  void SetUp() override {
    SingleFixture::SetUp();
    TitleView::ResetForTests();
    AddView(NodeTemplate("Title", &TitleView::Build));
    TitleView::openMainView = [this] { ++mainViews; };
    TitleView::openStageSelect = [this] { ++stageSelects; };
    // Most tests start after the tutorial was done.
    Tutorial::FinishTutorial();
  }
  void TearDown() override {
    TitleView::ResetForTests();
    SingleFixture::TearDown();
  }
  // Answers the version request with an up-to-date record.
  void AnswerVersion(const std::string& latest = "1.0") {
    ASSERT_FALSE(transport.waiting.empty());
    EXPECT_EQ(transport.waiting.front().request.url, Const::VersionURL().GetURL());
    transport.Answer(200, R"({"latest_app_version_ios":")" + latest + R"(","latest_app_version_android":")" + latest +
                              R"(","updated_date":"","relay_matching":"1.0"})");
    Frames(2);
  }
};

TEST_F(TitleTest, LevelAndGaugeFollowTheRecord) {
  TitleView* view = Open<TitleView>();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->level->GetText(), "-");
  EXPECT_FLOAT_EQ(view->levelGauge->fillAmount, 0.0f);
  // Level 1 needs 70 EXP, level 2 another 140 (from 70 on).
  struct Case {
    int level, exp;
    float fill;
  } cases[] = {{1, 0, 0.0f}, {1, 35, 0.5f}, {2, 140, 0.5f}, {2, 5000, 1.0f}, {5, 0, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.exp));
    User::Self = User{};
    User::Self->level = c.level;
    User::Self->exp = c.exp;
    Frames(1);
    EXPECT_EQ(view->level->GetText(), std::to_string(c.level));
    EXPECT_NEAR(view->levelGauge->fillAmount, c.fill, 1e-4);
  }
}

TEST_F(TitleTest, OneTapPerSecondAcrossButtonsWithTheClickSound) {
  TitleView* view = Open<TitleView>();
  AnswerVersion();
  Seconds(1.1);
  CapturedEffects().clear();
  Tap(view->ruleButton);
  Tap(view->toStageSelectButton);  // within the second: ignored
  EXPECT_TRUE(ModalManager::IsModalOpened<RuleModal>());
  EXPECT_EQ(stageSelects, 0);
  EXPECT_EQ(Played(Const::SE::ClickButton), 1);
  ModalManager::CloseAll();
  Seconds(0.5);
  Tap2(view->toStageSelectButton);
  EXPECT_EQ(stageSelects, 1);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::SoloPlayMode));
  EXPECT_EQ(Played(Const::SE::ClickButton), 2);
  // A screen that is not there yet says so instead of doing nothing.
  Tap2(view->toRankingViewButton);
  auto* notice = Top<MessageModal>();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->headerLabel->GetText(), Str::ComingSoon.Get());
}

TEST_F(TitleTest, VersionCheckOnTheFirstOpeningSendsAnOutdatedAppToTheStore) {
  DeviceInfo::appVersion = "1.2.0";
  Open<TitleView>();
  ASSERT_EQ(transport.waiting.size(), 1u);
  AnswerVersion("2.0");
  ASSERT_EQ(serviceMessages.size(), 1u);
  EXPECT_EQ(serviceMessages[0].header, "アップデート");
  serviceMessages[0].onClose();
  ASSERT_EQ(openedUrls.size(), 1u);
  EXPECT_EQ(openedUrls[0], Version::GetStoreURL());

  // Later openings in the same run ask no more.
  transport.log.clear();
  Open<TitleView>();
  Seconds(1);
  EXPECT_TRUE(transport.log.empty());
}

TEST_F(TitleTest, RandomMatchBecomesABotMatchAfterTheDelay) {
  TitleView* view = Open<TitleView>();
  AnswerVersion();
  Seconds(1.1);
  Tap(view->toMainViewButton);
  EXPECT_TRUE(view->IsMatching());
  EXPECT_TRUE(ModalManager::IsModalOpened<LoadingModal>());
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::RandomMatchMode));
  Seconds(0.3);
  Tap2(view->toMainViewButton);  // a second search is not started
  EXPECT_EQ(mainViews, 0);
  Seconds(1.2);
  EXPECT_EQ(mainViews, 1);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::BotMatchMode));
  ASSERT_TRUE(Bot::CurrentBot);
  // Never played: the weakest bot.
  EXPECT_EQ(Bot::CurrentBot->botLevel, BotLevel::veryWeek);
  EXPECT_EQ(PuzzleData::CurrentPuzzlePackage.size(), 5u);
  Seconds(1);
  EXPECT_FALSE(ModalManager::IsModalOpened<LoadingModal>());
}

TEST_F(TitleTest, PlayedBeforeMeetsABotOfItsStrength) {
  User::Self = User{};
  User::Self->level = 20;
  User::Self->stats.matchCount = 9;
  User::Self->stats.winningStreak = 6;
  TitleView* view = Open<TitleView>();
  AnswerVersion();
  Tap2(view->toMainViewButton);
  Seconds(2.6);
  ASSERT_TRUE(Bot::CurrentBot);
  EXPECT_EQ(Bot::CurrentBot->botLevel, BotMatchStart::ChooseBotLevel());
  EXPECT_NE(Bot::CurrentBot->botLevel, BotLevel::veryWeek);
}

TEST_F(TitleTest, TutorialOnTheVeryFirstStartOnly) {
  StoredSettings::DeleteKey(Tutorial::key);
  Open<TitleView>();
  EXPECT_EQ(mainViews, 1);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::TutorialMode));
  EXPECT_EQ(PuzzleData::CurrentPuzzlePackage.size(), 5u);

  Tutorial::FinishTutorial();
  GameMode::ChangeGameMode(GameMode::Mode::RandomMatchMode);
  TitleView* view = Open<TitleView>();
  EXPECT_EQ(mainViews, 1);
  // Replayable on request.
  Tap2(view->tutorialButton);
  EXPECT_EQ(mainViews, 2);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::TutorialMode));
}

TEST_F(TitleTest, Screenshot) {
  GeneratedArt::Register();
  User::Self = User{};
  User::Self->level = 7;
  User::Self->exp = Level::CalculateRequiredEXPForNextLevel(1) * 0 + 1800;
  Open<TitleView>();
  AnswerVersion();
  Frames(2);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "title.png").string()));
  // The Japanese labels fit too.
  DeviceInfo::systemLanguage = SystemLanguage::Japanese;
  Open<TitleView>();
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "title_ja.png").string()));
}

}  // namespace

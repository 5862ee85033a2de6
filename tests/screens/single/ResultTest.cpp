// The result screen after a bot match: the winner page with names and
// shouts, the page turn by tap or after 5 seconds (once), the EXP lines
// counting up to their values, the level gauge filling and levelling up
// with its sound, the buttons (title, play again as a new random search,
// review), and screenshots of both pages.

#include "MatchTestSupport.h"
#include "SingleFixture.h"
#include "content/art/GeneratedArt.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "match/EXP.h"
#include "match/core/GameMode.h"
#include "screens/result/ResultView.h"
#include "services/Level.h"

using namespace single;

namespace {

// Each test starts from a finished, won bot match in the static match state, and the page reads
// its names, shouts and score lines from there. A test that wants another result replays the match
// before opening the view.
struct ResultTest : SingleFixture {
  int titles = 0, mains = 0, turned = 0;
  void SetUp() override {
    SingleFixture::SetUp();
    // The base SetUp creates the view manager, so the template can only be added after it.
    AddView(NodeTemplate("Result", &ResultView::Build));
    ResultView::openTitle = [this] { ++titles; };
    ResultView::openMainView = [this] { ++mains; };
    User::Self = User{};
    User::Self->nickname = "みどり";
    User::Self->seText = "いくぞ！";
    User::SetCurrentOpponentUser("ぽんず", "Amber", 12, 1, 0, "ゴゴゴゴ");
    GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
    // 3-0 after three puzzles: a walk-off win without a miss.
    matchtest::StartMatch({4, 5, 5, 6, 6}, 7);
    // Only the first three puzzles are played, so the sizes 4, 5 and 5 count for the EXP and the
    // two sixes do not.
    matchtest::Play("ooo", "xxx");
  }
  void TearDown() override {
    // The hooks are static and hold this fixture's address, so they go before the fixture does.
    ResultView::openTitle = nullptr;
    ResultView::openMainView = nullptr;
    matchtest::ResetAll();
    SingleFixture::TearDown();
  }
  ResultView* OpenResult(int level, int exp, int added) {
    MatchEnding::Outcome o;
    o.levelBefore = level;
    o.expBefore = exp;
    o.totalEXP = added;
    // Stays true even for the loser test, which still gets the lose panel: that choice follows the
    // played progress, not this field.
    o.isWin = true;
    ResultView* v = Open<ResultView>([o](ResultView& r) { r.SetOutcome(o); });
    // Subscribed after Open has already run 0.8 s, so a turn during that time would not be
    // counted. The counter also keeps adding over several openings in one test.
    if (v) v->animation->OnShowResultAnimationFinished += [this] { ++turned; };
    return v;
  }
  void TapScreen() {
    backend.TapAt(*engine, {0, 0});
    Frames(2);
  }
};

TEST_F(ResultTest, WinnerPageThenOneTurnByTap) {
  ResultView* v = OpenResult(1, 0, EXP::CalculateTotalEXP());
  ASSERT_TRUE(v);
  ResultAnimationManager* a = v->animation;
  EXPECT_TRUE(a->winPanel->ActiveSelf());
  EXPECT_FALSE(a->losePanel->ActiveSelf());
  EXPECT_EQ(a->myNameLabelAsWinner->GetText(), "みどり");
  EXPECT_EQ(a->opponentNameLabelAsLoser->GetText(), "ぽんず");
  EXPECT_EQ(a->myShoutAsWinner->GetText(), "いくぞ！");
  EXPECT_EQ(a->opponentShoutAsLoser->GetText(), "ゴゴゴゴ");
  EXPECT_FALSE(a->isNextPage);
  TapScreen();
  EXPECT_TRUE(a->isNextPage);
  // The tap sets isNextPage at once, but the event and the swap of the panels come only when the
  // slide is over, within these 0.6 s.
  Seconds(0.6);
  EXPECT_EQ(turned, 1);
  EXPECT_FALSE(a->resultPanel->ActiveSelf());
  EXPECT_NEAR(a->resultPanel2->AnchoredPosition().x, 0, 1);
  // The automatic turn after 5 seconds does nothing more.
  Seconds(5);
  EXPECT_EQ(turned, 1);
}

TEST_F(ResultTest, LoserPageAndTheAutomaticTurn) {
  // Replaces the win from SetUp, and must come before OpenResult, which reads the match as it
  // builds the page.
  matchtest::StartMatch();
  matchtest::Play("xxx", "ooo");
  ResultView* v = OpenResult(1, 0, 100);
  EXPECT_FALSE(v->animation->winPanel->ActiveSelf());
  EXPECT_TRUE(v->animation->losePanel->ActiveSelf());
  EXPECT_EQ(v->animation->opponentNameLabelAsWinner->GetText(), "ぽんず");
  // Opening may have used up to 0.8 s of the five, so this check falls 3.5 to 4.3 s in and the
  // next one 6 to 6.8 s in, clear of the limit on both sides.
  Seconds(3.5);
  EXPECT_EQ(turned, 0);
  Seconds(2.5);
  EXPECT_EQ(turned, 1);
}

TEST_F(ResultTest, LinesCountUpToTheirValues) {
  ResultView* v = OpenResult(1, 0, EXP::CalculateTotalEXP());
  ResultAnimationManager* a = v->animation;
  // Emptied after the opening, so the counts below hold only the sounds of the page turn and the
  // counting.
  CapturedEffects().clear();
  TapScreen();
  Seconds(0.6);
  // Mid-count: the first line under way, the total still 0.
  Frames(6);
  const int first = std::stoi(a->basicScore->GetText());
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 100);
  // The total waits for the lines above it, so it still shows 0 while the first one runs.
  EXPECT_EQ(a->totalScore->GetText(), "0");
  Seconds(3);
  // The puzzle line is 5 times the 14 of the three puzzles played, which is 70, and the total is
  // 100 + 150 + 80 + 50 + 70 = 450.
  const std::vector<std::pair<Text*, int>> expected = {
      {a->basicScore, 100}, {a->winnerScore, 150}, {a->walk_offWinScore, 80},
      {a->noMissScore, 50}, {a->puzzleScore, 5 * (4 + 5 + 5)}, {a->totalScore, 100 + 150 + 80 + 50 + 70}};
  for (const auto& [label, value] : expected) EXPECT_EQ(label->GetText(), std::to_string(value));
  EXPECT_EQ(a->countedLines, 6);
  EXPECT_TRUE(a->slash->ActiveSelf());
  EXPECT_EQ(Played(Const::SE::GetScore), 7);
  EXPECT_EQ(Played(Const::SE::BattleResultPopup), 1);
}

TEST_F(ResultTest, TheSlashSweepsInUnderTheLinesAndSoundsAsItLands) {
  ResultView* v = OpenResult(1, 0, EXP::CalculateTotalEXP());
  ResultAnimationManager* a = v->animation;
  TapScreen();
  ASSERT_TRUE(RunUntil([&] { return a->countedLines == 6; }, 5));
  // Drops the counting sounds, so what is captured from here on belongs to the slash.
  CapturedEffects().clear();
  // Stops at the first frame that shows the slash; a longer wait could miss the partly drawn
  // stroke checked below.
  ASSERT_TRUE(RunUntil([&] { return a->slash->ActiveSelf(); }, 1));
  auto* stroke = a->slash->GetComponent<Image>();
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->type, ImageType::Filled);
  EXPECT_LT(stroke->fillAmount, 1.0f);  // still being drawn
  EXPECT_EQ(Played(Const::SE::BattleResultPopup), 0);
  // The extra 0.05 s is three frames of margin after the sweep.
  Seconds(ResultSlash::SweepSeconds + 0.05);
  EXPECT_FLOAT_EQ(stroke->fillAmount, 1.0f);
  EXPECT_EQ(Played(Const::SE::BattleResultPopup), 1);
}

TEST_F(ResultTest, GaugeFillsAndLevelsUpWithTheSound) {
  // 60 EXP left to level 2, 100 earned.
  ResultView* v = OpenResult(1, 10, 100);
  ResultAnimationManager* a = v->animation;
  EXPECT_EQ(a->levelLabel->GetText(), "Lv.1");
  TapScreen();
  CapturedEffects().clear();
  Seconds(8);
  EXPECT_FALSE(a->gaugeRunning);
  EXPECT_EQ(a->gaugeExp, 110);
  EXPECT_EQ(a->levelUps, 1);
  EXPECT_EQ(a->levelLabel->GetText(), "Lv.2");
  EXPECT_EQ(Played(Const::SE::LevelUp), 1);
  // Level 2 begins at 10 + 60 = 70 EXP, so 110 leaves 40 inside it, and the gauge shows that share
  // of what level 2 needs.
  const float fill = Level::CumulativeEXPInLevel(110, 2) / Level::CalculateRequiredEXPForNextLevel(2);
  EXPECT_NEAR(a->expGauge->fillAmount, fill, 0.02f);
}

TEST_F(ResultTest, BotHookAndStoreReviewAfterThePageTurn) {
  // Ten matches without a streak ask nothing, nor does a streak of four in two matches, so neither
  // number is enough alone. The bot's hook runs in all three cases.
  struct Case {
    int streak, matches;
    bool asked;
  } cases[] = {{1, 3, true}, {0, 10, false}, {4, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.streak) + "/" + std::to_string(c.matches));
    User::Self->stats.winningStreak = c.streak;
    User::Self->stats.matchCount = c.matches;
    int reviews = 0, botHooks = 0;
    ResultAnimationManager::requestStoreReview = [&] { ++reviews; };
    Bot::SetCurrentBot(std::make_shared<Bot>(BotLevel::normal, nullptr, [&] { ++botHooks; }));
    OpenResult(1, 0, 100);
    TapScreen();
    Seconds(1);
    EXPECT_EQ(reviews, c.asked ? 1 : 0);
    EXPECT_EQ(botHooks, 1);
    // The bot and the review hook hold references to this pass's counters, so both are dropped
    // before those go out of scope.
    Bot::ResetForTests();
    ResultAnimationManager::requestStoreReview = nullptr;
  }
}

TEST_F(ResultTest, ButtonsLeadToTitleReviewAndANewSearch) {
  ResultView* v = OpenResult(1, 0, 100);
  TapScreen();
  Seconds(1);
  Tap2(v->reviewButton);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::RandomReviewMode));
  EXPECT_EQ(mains, 1);

  // The review button has changed the mode, so it is put back to what a finished bot match leaves.
  GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
  Tap2(v->playAgainButton);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::RandomMatchMode));
  EXPECT_TRUE(ModalManager::IsModalOpened<LoadingModal>());
  // Without a matching hook the loading dialog stands in for the search, and then the main screen
  // opens with a bot match.
  Seconds(2.6);
  EXPECT_EQ(mains, 2);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::BotMatchMode));

  Tap2(v->toTitleViewButton);
  EXPECT_EQ(titles, 1);

  // With online play the app hands play again to the random matching dialog.
  int searches = 0;
  ResultView::openRandomMatching = [&searches] { ++searches; };
  v = OpenResult(1, 0, 100);
  GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
  Tap2(v->playAgainButton);
  // Cleared right after the tap because it refers to a local and TearDown does not reset this
  // hook.
  ResultView::openRandomMatching = nullptr;
  EXPECT_EQ(searches, 1);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::RandomMatchMode));
  EXPECT_FALSE(ModalManager::IsModalOpened<LoadingModal>());
  // The same wait as above; mains staying at 2 shows that the bot route was not started beside the
  // real search.
  Seconds(2.6);
  EXPECT_EQ(mains, 2);
}

TEST_F(ResultTest, ScreenshotsOfTheWinnerPageAndTheCount) {
  GeneratedArt::Register();
  ResultView* v = OpenResult(4, 500, EXP::CalculateTotalEXP());
  Seconds(0.5);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "result_winner.png").string()));
  TapScreen();
  // 0.6 s for the page turn and 0.75 s of counting. The check below makes sure the picture really
  // catches an unfinished count.
  Seconds(0.6 + 0.3 * 2.5);
  EXPECT_LT(v->animation->countedLines, 6);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "result_exp_counting.png").string()));
  Seconds(4);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "result_exp_done.png").string()));
  // Set before the view is opened again, so its texts are built in Japanese. The fixture's reset
  // of DeviceInfo undoes it.
  DeviceInfo::systemLanguage = SystemLanguage::Japanese;
  v = OpenResult(4, 500, EXP::CalculateTotalEXP());
  TapScreen();
  Seconds(5);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "result_exp_ja.png").string()));
}

}  // namespace

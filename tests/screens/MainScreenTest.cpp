// The main screen in a bot match, played on a virtual clock: the opening
// countdown, the puzzle with the bot's pieces appearing, the hurry-up cut-in
// of the last chance, the clear message and the status panel, on two boards,
// each written as a screenshot for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "PlayfieldFixture.h"
#include "content/art/GeneratedArt.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/Random.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "match/bot/BotMatchGameManager.h"
#include "match/bot/BotMatchStart.h"
#include "puzzle/UsedBlocks.h"
#include "screens/main/MainView.h"
#include "screens/main/RareBotModal.h"
#include "shell/Const.h"
#include "shell/ModalManager.h"
#include "shell/ModalTemplates.h"
#include "shell/ScreenHelpers.h"
#include "shell/Modals.h"
#include "services/AdScheduler.h"
#include "services/User.h"

namespace {

namespace fs = std::filesystem;
using PS = Progress::ProgressStatus;

// Tests here run against the static match state (Progress, Timer, User, StageManager::blockList),
// so a whole match is live after Start. A test that calls Start again first destroys the old view
// and runs a frame, so that two main screens never share that state.
struct MainScreenTest : ScreenFixture {
  MainView* view = nullptr;

  void SetUp() override {
    // The match statics are cleared before the base fixture sets up, so nothing built there meets
    // the progress or timer of the previous test.
    Progress::ResetForTests();
    Timer::ResetForTests();
    AnimationManager::ResetForTests();
    ScreenFixture::SetUp();
    GeneratedArt::Register();
  }
  void TearDown() override {
    // The user record is reset only after the base teardown, so it still stands while that runs.
    ScreenFixture::TearDown();
    User::ResetForTests();
  }
  // The user goes in before the match and the view are made, since the board and the header name
  // come from that record. A failed ASSERT in here leaves only this helper, not the calling test.
  void Start(int boardID) {
    User me;
    me.nickname = "テスト";
    me.boardID = boardID;
    User::Self = me;
    // A fixed seed makes the random choices of the match repeat from run to run, which the time
    // limits and the screenshots lean on.
    Random::InitState(1234);
    ASSERT_TRUE(BotMatchStart::StartBotMatch(BotLevel::strong, [] {}));
    view = engine->Root()->AddChild(MainView::Build())->GetComponent<MainView>();
    // The view is put straight under the root without a view manager, so its Initialize is called
    // by hand.
    view->Initialize();
    backend.RunFrames(*engine, 2);
  }
  fs::path Dir() const {
    const char* wanted = std::getenv("BF_SCREENSHOT_DIR");
    // An empty variable counts as unset and falls back to the folder under the working directory.
    fs::path dir = wanted && *wanted ? fs::path(wanted) : fs::current_path() / "screenshots";
    fs::create_directories(dir);
    return dir;
  }
  void Shot(const std::string& name) {
    // Runs one more frame before drawing, so the game time moves on slightly with each picture.
    backend.RunFrames(*engine, 1);
    ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (Dir() / (name + ".png")).string()));
  }
  // Steps frame by frame, 60 to the second, and stops at the first frame where done holds: a limit
  // of 10 allows 600 frames. The condition is asked again for the return value, so it must have no
  // side effects.
  template <typename F>
  bool RunUntil(F done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) backend.RunFrames(*engine, 1);
    return done();
  }
  // Takes column then row, while PanelAt takes row then column. Answers are passed as (a.y, a.x),
  // so y is the column here.
  Vec2 CellCenter(int c, int r) const { return view->stageManager->PanelAt(r, c)->GetNode()->WorldPosition(); }
  void PlaceByHand(Block* b, const Answer& a) {
    // The block's degree runs three quarter turns ahead of the answer's direction, modulo 4:
    // direction 0 needs degree 3, direction 1 needs degree 0.
    const int need = (a.direction + 3) % 4;
    // At most four taps, a full round, so a piece that does not turn cannot hang the loop. The
    // taps and the drag aim at the slot, the block's parent.
    for (int i = 0; i < 4 && b->degree != need; ++i) {
      backend.TapAt(*engine, b->GetNode()->Parent()->WorldPosition());
      // Waits after the tap so that the turn is done before degree is compared again.
      backend.RunSeconds(*engine, 0.15);
    }
    backend.DragFromTo(*engine, b->GetNode()->Parent()->WorldPosition(), CellCenter(a.y, a.x), 6);
    backend.RunSeconds(*engine, 0.1);
  }
};

TEST_F(MainScreenTest, ABotMatchPuzzleFromCountdownToStatusOnTwoBoards) {
  for (int board : {0, 2}) {
    SCOPED_TRACE(board);
    // On the second board the first board's screen is still up. The extra frame lets its
    // destruction finish before the next match starts.
    if (view) {
      view->GetNode()->Destroy();
      backend.RunFrames(*engine, 1);
    }
    // Clears the reservation left by the first pass; otherwise the check after Start would hold on
    // the second board even if that match reserved nothing.
    AdScheduler::CancelInterstitialReservation();
    Start(board);
    // A match reserves the interstitial that the next match start shows.
    EXPECT_TRUE(AdScheduler::IsInterstitialReserved());
    const std::string name = std::string(BoardIDName(static_cast<BoardID>(board)));
    // The opening countdown shows both players; the pieces wait under it.
    backend.RunSeconds(*engine, 3.0);
    EXPECT_TRUE(view->openingPanel->ActiveSelf());
    EXPECT_EQ(view->openingText->text, "3");
    Shot("main_" + name + "_opening");

    // The puzzle: the bot's pieces show up one by one on its list.
    ASSERT_TRUE(RunUntil([] { return !AnimationManager::IsIntervalNow(); }, 10));
    // The end of the interval is what marks the countdown as over, so the panel must be gone in
    // that same frame.
    EXPECT_FALSE(view->openingPanel->ActiveSelf());
    EXPECT_EQ(view->myNameLabelInHeader->text, "テスト");
    // Asserted because the next line reads through it.
    ASSERT_TRUE(User::CurrentOpponentUser);
    EXPECT_EQ(view->opponentNameLabelInHeader->text, User::CurrentOpponentUser->nickname);
    ASSERT_TRUE(RunUntil([] { return !UsedBlocks::OpponentUsedBlocksList.empty(); }, 12));
    Shot("main_" + name + "_opponent_pieces");

    // The bot solves: the player's last chance with the hurry-up cut-in,
    // whose sound plays once as it appears.
    CapturedEffects().clear();
    ASSERT_TRUE(RunUntil([] { return Timer::CurrentTimerMode == Timer::TimerMode::LastChance; }, 30));
    backend.RunSeconds(*engine, 0.4);
    // The cut-in is shown and hidden through the parent of its background, so the parent's active
    // state is the one to check.
    Node* cutIn = view->background_cutin->GetNode()->Parent();
    EXPECT_TRUE(cutIn->ActiveSelf());
    // The captured effects were emptied before the wait for the last chance, so a count of 1 means
    // the sound neither failed nor repeated.
    EXPECT_EQ(std::count(CapturedEffects().begin(), CapturedEffects().end(), Const::SEdictionary.at(Const::SE::CutIn)), 1);
    Shot("main_" + name + "_hurry_up");

    // The player solves in time: the clear message, then the status panel.
    const auto& pieces = PuzzleData::CurrentPuzzleData->PiecePackage;
    // Piece i of the package is block i of blockList. A negative x marks a piece the answer does
    // not use, and it stays in its slot.
    for (std::size_t i = 0; i < pieces.size(); ++i)
      if (pieces[i]->Answers.at(0).x >= 0) PlaceByHand(StageManager::blockList.at(i), pieces[i]->Answers[0]);
    // Laying the last piece clears the puzzle, with no further input. It has to happen inside the
    // last chance, which keeps running during the taps and drags.
    ASSERT_EQ(Progress::myProgressArray.at(0), Progress::ProgressStatus::Clear);
    EXPECT_TRUE(view->clearMessage->ActiveSelf());
    Shot("main_" + name + "_clear");
    ASSERT_TRUE(RunUntil([this] { return view->statusPanel->ActiveSelf(); }, 3));
    backend.RunSeconds(*engine, 0.5);
    Shot("main_" + name + "_status");
  }
}

TEST_F(MainScreenTest, TheEventCharactersNoticeShowsItsTextsAndRunsItsActionOnceClosed) {
  // This test brings its own dialog layer, with just the one template it opens.
  auto modals = std::make_unique<Node>("ModalManager");
  modals->Stretch();
  modals->AddComponent<ModalManager>()->modalTemplates = {NodeTemplate("RareBotModal", &RareBotModal::Build)};
  engine->Root()->AddChild(std::move(modals));
  backend.RunFrames(*engine, 1);
  int closed = 0;
  auto* m = ModalManager::Open<RareBotModal>();
  ASSERT_TRUE(m);
  m->SetValue("NEW KOMPAN", "Kestrel Joins the Battle!", "OK", [&] { ++closed; });
  // Lets the dialog finish opening before the back action is tried.
  backend.RunSeconds(*engine, 0.4);
  EXPECT_EQ(m->headerLabel->text, "NEW KOMPAN");
  EXPECT_EQ(m->bodyLabel->text, "Kestrel Joins the Battle!");
  EXPECT_EQ(m->buttonLabel->text, "OK");
  // The back action presses its button, like a tap.
  EXPECT_TRUE(m->OnBack());
  backend.RunSeconds(*engine, 0.4);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(ModalManager::IsOpened());
  // Neither SetUp nor TearDown of this struct resets ModalManager, so the test does it itself.
  ModalManager::ResetForTests();
}

TEST_F(MainScreenTest, ASurrenderMeetingTheMatchsDecisionLeavesTheResultAsItStands) {
  auto modals = std::make_unique<Node>("ModalManager");
  modals->Stretch();
  modals->AddComponent<ModalManager>()->modalTemplates = ModalTemplates::All();
  engine->Root()->AddChild(std::move(modals));
  int finished = 0, titles = 0;
  // Both hooks are static and capture locals of this test by reference, so they are set back to
  // null at the end.
  MainView::onMatchFinished = [&](const MatchEnding::Outcome&) { ++finished; };
  MainView::openTitle = [&] { ++titles; };
  // Writes the result straight into the progress arrays instead of playing three puzzles; the
  // running screen notices it on its next frames.
  auto decide = [] {  // 3-0 after three puzzles
    Progress::myProgressArray = {PS::Clear, PS::Clear, PS::Clear, PS::NotYet, PS::NotYet};
    Progress::opponentProgressArray = {PS::NotClear, PS::NotClear, PS::NotClear, PS::NotYet, PS::NotYet};
  };
  // The two cases differ only in whether the accept button was pressed before the decision. Both
  // must end the same way: one finish, no return to the title, and a win in the record.
  struct Case {
    const char* what;
    bool acceptFirst;  // the accept tapped, then the decision during the dialog's close
  } cases[] = {{"decided while asked", false}, {"accepted as it was decided", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    finished = titles = 0;
    if (view) {
      view->GetNode()->Destroy();
      backend.RunFrames(*engine, 1);
    }
    Start(0);
    ASSERT_TRUE(RunUntil([] { return !AnimationManager::IsIntervalNow(); }, 10));
    view->AskSurrender();
    backend.RunSeconds(*engine, 0.4);
    ASSERT_EQ(ModalManager::openedModals.size(), 1u);
    auto* dialog = dynamic_cast<ConfirmModal*>(ModalManager::openedModals.back().Get());
    ASSERT_TRUE(dialog);
    // No frame runs between this press and decide, so the decision arrives while the accepted
    // dialog is still closing.
    if (c.acceptFirst) dialog->acceptButton->Press();
    decide();
    backend.RunSeconds(*engine, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(titles, 0);
    // Even the accepted surrender must not mark the match as retired once the result is decided.
    EXPECT_FALSE(view->botMatch->isRetire);
    EXPECT_FALSE(ModalManager::IsOpened());
    ASSERT_TRUE(User::Self);
    // Start puts in a fresh user each time, so the counts are 1, 1 and 0 in both cases and do not
    // add up.
    EXPECT_EQ(User::Self->stats.matchCount, 1);
    EXPECT_EQ(User::Self->stats.winCount, 1);
    EXPECT_EQ(User::Self->stats.loseCount, 0);
    // A decided match asks nothing more.
    view->AskSurrender();
    backend.RunFrames(*engine, 2);
    EXPECT_FALSE(ModalManager::IsOpened());
  }
  MainView::onMatchFinished = nullptr;
  MainView::openTitle = nullptr;
  ModalManager::ResetForTests();
}

TEST_F(MainScreenTest, TheBoardsPatternSlidesAtTheModesSpeedAndWrapsWithoutAGap) {
  Start(2);
  ASSERT_TRUE(BackgroundSpeedControl::I);
  ScrollingBackground* scroll = BackgroundSpeedControl::I->material;
  ASSERT_TRUE(scroll);
  EXPECT_FLOAT_EQ(scroll->speed, 0.32f);  // a bot match
  Node* tiles = scroll->GetNode();
  ASSERT_TRUE(tiles->ActiveInHierarchy());
  const float width = tiles->Size().x;
  const float before = scroll->Offset();
  backend.RunSeconds(*engine, 2);
  // The offset may wrap between the two readings, which makes the plain difference negative.
  // Adding the width before fmod mends that: on a width of 1000, going from 900 to 100 gives -800
  // + 1000 = 200. The expected way is 0.32 pattern widths a second for 2 seconds.
  EXPECT_NEAR(std::fmod(scroll->Offset() - before + width, width), 0.32f * scroll->patternWidth * 2, 2.0f);
  // Wherever the slide is, the two copies cover the screen edge to edge.
  for (int i = 0; i < 40; ++i) {
    // Forty steps of 0.37 s move the pattern about 0.12 pattern widths each, so the checks fall at
    // many different places of the slide.
    backend.RunSeconds(*engine, 0.37);
    const Node* first = tiles->Children()[0].get();
    const Node* second = tiles->Children()[1].get();
    // The first copy never starts right of the left edge and the second begins where it ends, so
    // no strip stays bare.
    EXPECT_LE(first->AnchoredPosition().x, 0);
    EXPECT_NEAR(second->AnchoredPosition().x, first->AnchoredPosition().x + width, 0.01f);
    EXPECT_FLOAT_EQ(first->Size().x, width);
  }
}

TEST_F(MainScreenTest, LevelLabelsShowTheStreakOnlyWhenThereIsOne) {
  EXPECT_EQ(MainView::LevelText(12, 0), "Level:12");
  // A negative streak reads like none at all.
  EXPECT_EQ(MainView::LevelText(12, -1), "Level:12");
  EXPECT_EQ(MainView::LevelText(12, 3), "3 Winning Streak   Level:12");
}

}  // namespace

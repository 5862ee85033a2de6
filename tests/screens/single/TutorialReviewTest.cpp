// The tutorial and review controllers on a field: the five tutorial
// puzzles solved by hand with the overlay's steps, the stored key and the
// next start that skips it; the review's tabs, marks and result lines after
// a 3-0 in three puzzles and after a sudden death, and the answer button.

#include "MatchTestSupport.h"
#include "PlayHost.h"
#include "match/core/GameMode.h"
#include "match/review/ReviewModeGameManager.h"
#include "match/tutorial/Tutorial.h"
#include "content/art/GeneratedArt.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "match/tutorial/TutorialPresenter.h"
#include "puzzle/StageSolver.h"
#include "shell/GuideParts.h"
#include "shell/RuleModal.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"
#include "shell/Theme.h"

using namespace single;
using K = TutorialCue::Kind;
using PS = Progress::ProgressStatus;

namespace {

// Runs the tutorial and the review controllers on the PlayHost field and records what they ask the
// screen to show. In the tutorial tests the overlay's cues land in `steps`, and SolveCurrent lays
// a computed answer so that the controller moves on by itself. In the review tests a finished
// match is set up first, then Start attaches the controller, whose hooks store the tabs and result
// lines. Both controllers take charge by game mode, so the mode has to be right before they get
// their first frames.
struct TutorialTest : PlayHost {
  TutorialGameManager* tutorial = nullptr;
  TutorialAnimationManager* overlay = nullptr;
  std::vector<TutorialCue> steps;

  void SetUp() override {
    PlayHost::SetUp();
    BuildHost();
  }
  void Start() {
    // With true a finished tutorial is refused, so this works only while the stored key is
    // missing.
    ASSERT_TRUE(Tutorial::PlayTutorial(true, nullptr));
    Node* n = host->CreateChild("Tutorial");
    overlay = n->AddComponent<TutorialAnimationManager>();
    // The recorder is in place before the first frames, so the opening cues are caught too.
    overlay->present = [this](const TutorialCue& c) { steps.push_back(c); };
    tutorial = n->AddComponent<TutorialGameManager>();
    tutorial->animationManager = animations;
    tutorial->layOutPuzzle = [this] { LayOut(); };
    Frames(2);
  }
  // A negative index or flag matches anything, and 0 or 1 asks for that flag: Saw(K::ShowArrow,
  // -1, 0) finds a cue that hides the arrow. It looks through everything since `steps` was last
  // cleared.
  bool Saw(K kind, int index = -1, int flag = -1) const {
    for (const auto& c : steps)
      if (c.kind == kind && (index < 0 || c.index == index) && (flag < 0 || c.flag == (flag == 1))) return true;
    return false;
  }
  // The solver's first answer of the current puzzle, laid by hand.
  SolverAnswer SolveCurrent() {
    const auto& p = *PuzzleData::CurrentPuzzleData;
    StageSolver solver(p.PiecePackage, p.BombDistributionTable);
    solver.SolvePuzzle();
    EXPECT_FALSE(solver.answers.empty());
    // An ASSERT cannot leave a function that returns a value, so the empty case returns by hand
    // after the failed expectation.
    if (solver.answers.empty()) return {};
    const SolverAnswer answer = solver.answers.front();
    // The answer has one entry per piece, in the order of blockList. A negative x means that the
    // solution leaves the piece out, so it stays in the stock.
    for (std::size_t i = 0; i < answer.size(); ++i)
      if (answer[i].x >= 0) PlaceByHand(StageManager::blockList[i], Answer(answer[i].direction, answer[i].x, answer[i].y));
    return answer;
  }
};

TEST_F(TutorialTest, FivePuzzlesWithTheirStepsThenTheKeyIsStored) {
  Start();
  ASSERT_TRUE(tutorial->IsInCharge());
  EXPECT_TRUE(Saw(K::ShowRuleButton, -1, 0));
  EXPECT_TRUE(Saw(K::ShowOpeningPanel, -1, 1));
  EXPECT_TRUE(Saw(K::ShowPanel, 0));
  EXPECT_TRUE(Saw(K::ArrowTowardField));
  EXPECT_FALSE(Saw(K::OpenFirstMessage));
  // The opening panel stays for about two seconds and the first message follows it, so the message
  // must be absent before this wait and present after it.
  Seconds(2.2);
  EXPECT_TRUE(Saw(K::ShowOpeningPanel, -1, 0));
  EXPECT_TRUE(Saw(K::OpenFirstMessage));

  for (int puzzle = 0; puzzle < Tutorial::PuzzleCount; ++puzzle) {
    SCOPED_TRACE(puzzle);
    EXPECT_EQ(tutorial->currentIndex, puzzle);
    EXPECT_EQ(PuzzleData::CurrentPuzzleData, PuzzleData::CurrentPuzzlePackage[static_cast<std::size_t>(puzzle)]);
    // Also drops the cues that introduced this puzzle, so the checks below see only what solving
    // it brings.
    steps.clear();
    SolverAnswer answer = SolveCurrent();
    // The third puzzle's six-cell piece would cover two mines under a 1.
    if (puzzle == 2) {
      ASSERT_FALSE(answer.empty());
      EXPECT_LT(answer[0].x, 0);
    }
    if (puzzle == 1) {
      EXPECT_TRUE(Saw(K::ShowArrow, -1, 0));  // the drag hid the arrow
    }
    EXPECT_TRUE(field->IsCleared());
    // Holds for the last puzzle too: the key is stored in the wait after the clear, not at the
    // moment the field is solved.
    EXPECT_FALSE(Tutorial::IsFinished());
    Seconds(1.5);
  }
  // The index ends one past the last puzzle, so it is no longer valid for the package.
  EXPECT_EQ(tutorial->currentIndex, Tutorial::PuzzleCount);
  EXPECT_TRUE(Tutorial::IsFinished());
  EXPECT_EQ(ScriptState::Collect()["tutorial"]["finished"], true);
  EXPECT_TRUE(Saw(K::OpenClosingDialog));
  // The closing dialog counts as a step of its own after steps 0 to 4.
  EXPECT_EQ(overlay->lastStep, 5);
  // The next start goes straight on; a replay on request still runs.
  EXPECT_FALSE(Tutorial::PlayTutorial(true, nullptr));
  int opened = 0;
  EXPECT_TRUE(Tutorial::PlayTutorial(false, [&] { ++opened; }));
  EXPECT_EQ(opened, 1);
}

TEST_F(TutorialTest, StepsTwoToFourShowTheirPanelsAndTheRuleDialog) {
  Start();
  steps.clear();
  // The steps are called directly, without solving. Step 2 has to hide the arrow that step 1 left,
  // while steps 3 and 4 give a single cue each.
  overlay->StartTutorialAnimation(2);
  EXPECT_TRUE(Saw(K::ShowPanel, 2));
  EXPECT_TRUE(Saw(K::ShowRuleButton, -1, 1));
  EXPECT_TRUE(Saw(K::ShowArrow, -1, 0));
  EXPECT_TRUE(Saw(K::OpenRuleDialog));
  for (int step : {3, 4}) {
    steps.clear();
    overlay->StartTutorialAnimation(step);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(Saw(K::ShowPanel, step));
  }
}

TEST_F(TutorialTest, OnTheGuideOverlayWithItsArrowAndDialogs) {
  GeneratedArt::Register();
  Node* guideNode = engine->Root()->AddChild(GuideOverlay::Make());
  // Takes the place of the dialogs' node among its siblings, so the dialogs come after the guide.
  guideNode->SetSiblingIndex(ModalManager::Instance()->GetNode()->SiblingIndex());
  auto* guide = guideNode->GetComponent<GuideOverlay>();
  int finished = 0;
  Start();
  // Start has already sent the opening cues to the recorder. The presenter is swapped in
  // afterwards and step 0 is run again, so that the guide gets them as well.
  overlay->present = MakeTutorialPresenter(guide, {}, nullptr, [&] { ++finished; });
  tutorial->currentIndex = 0;
  overlay->StartTutorialAnimation(0);
  EXPECT_TRUE(guide->openingPanel->ActiveSelf());
  EXPECT_TRUE(guide->ArrowShown());
  Seconds(2.3);
  EXPECT_FALSE(guide->openingPanel->ActiveSelf());
  EXPECT_TRUE(ModalManager::IsModalOpened<FirstMessageModal>());
  // The message has to go before the pieces are laid by hand.
  ModalManager::CloseAll();
  Seconds(0.5);
  SolveCurrent();
  Seconds(1.6);
  // Step 1: the arrow bobs at the stock with its tap label.
  EXPECT_EQ(tutorial->currentIndex, 1);
  EXPECT_TRUE(guide->ArrowShown());
  EXPECT_TRUE(guide->tapLabel->ActiveSelf());
  EXPECT_EQ(guide->panelText->GetText(), Str::TutorialPanel(1).Get());
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "tutorial_arrow.png").string()));
  SolveCurrent();
  Seconds(1.6);
  EXPECT_FALSE(guide->ArrowShown());
  // The tutorial's own rules: its picture in the device language, and the
  // caption saying it in words.
  auto* rules = Top<TutorialRuleModal>();
  ASSERT_TRUE(rules);
  // The full match rules must not open here, only the tutorial's own dialog.
  EXPECT_FALSE(ModalManager::IsModalOpened<RuleModal>());
  ASSERT_TRUE(rules->messageImage);
  EXPECT_EQ(rules->messageImage->sprite, rules->ENImage);
  EXPECT_EQ(rules->captionLabel->GetText(), Str::TutorialRuleCaption.Get());
  ModalManager::CloseAll();
  Seconds(0.5);
  for (int i = 2; i < 5; ++i) {
    SolveCurrent();
    Seconds(1.6);
  }
  auto* closing = Top<MessageModal>();
  ASSERT_TRUE(closing);
  EXPECT_EQ(closing->bodyLabel->GetText(), Str::TutorialFinished.Get());
  Tap(closing->closeButton);
  Seconds(0.6);
  // The presenter's callback comes from closing the last dialog, not from solving the last puzzle.
  EXPECT_EQ(finished, 1);
}

TEST_F(TutorialTest, OtherModesLeaveTheControllerOut) {
  // The mode is set before the controller exists, so it finds a foreign mode in its first frames
  // and must not become the current manager.
  GameMode::ChangeGameMode(GameMode::Mode::SoloPlayMode);
  Node* n = host->CreateChild("Tutorial");
  auto* t = n->AddComponent<TutorialGameManager>();
  Frames(2);
  EXPECT_FALSE(t->IsInCharge());
  EXPECT_NE(GameManager::CurrentGameManager(), t);
}

// Puts a review on top of a match that each test scores by hand. The tab and result hooks
// overwrite their fields, so a check sees the latest call, while `layouts` and `answers` count
// every one.
struct ReviewTest : PlayHost {
  ReviewModeGameManager* review = nullptr;
  std::vector<ReviewTab> shownTabs;
  int selected = -1, layouts = 0, answers = 0;
  std::string mine, theirs;

  void SetUp() override {
    PlayHost::SetUp();
    BuildHost();
    User::Self = User{};
    User::Self->nickname = "みどり";
    User::SetCurrentOpponentUser("ぽんず", "Amber", 12, 1, 0, "ゴゴゴゴ");
  }
  void TearDown() override {
    // Scores and times live in static lists, so they are reset or the next test would start with
    // this match.
    matchtest::ResetAll();
    PlayHost::TearDown();
  }
  void Start(GameMode::Mode mode = GameMode::Mode::RandomReviewMode) {
    GameMode::ChangeGameMode(mode);
    review = host->CreateChild("Review")->AddComponent<ReviewModeGameManager>();
    review->animationManager = animations;
    review->layOutPuzzle = [this] { ++layouts; };
    review->moveBlocksToAnswerPosition = [this] { ++answers; };
    review->showTabs = [this](const std::vector<ReviewTab>& t, int s) {
      shownTabs = t;
      selected = s;
    };
    review->showResults = [this](const std::string& a, const std::string& b) {
      mine = a;
      theirs = b;
    };
    Frames(2);
  }
};

TEST_F(ReviewTest, ThreeNilInThreePuzzlesShowsFiveTabsTheLastTwoWithoutResult) {
  matchtest::StartMatch();
  // One letter per puzzle, o for solved and x for not, first for the player and then for the
  // opponent.
  matchtest::Play("ooo", "xxx");
  // Times are in milliseconds, and -1 stands for a puzzle that was not completed.
  Timer::myCompletedTimeList = {12340, 8000, 9105};
  Timer::opponentCompletedTimeList = {-1, -1, -1};
  Start();
  ASSERT_TRUE(review->IsInCharge());
  ASSERT_EQ(shownTabs.size(), 5u);
  const std::vector<std::string> labels = {"Q.1", "Q.2", "Q.3", "Q.4", "Q.5"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(shownTabs[i].label, labels[i]);
    EXPECT_EQ(shownTabs[i].mark, i < 3 ? ReviewTab::Mark::Maru : ReviewTab::Mark::Hyphen);
  }
  // The first tab is pressed at start.
  EXPECT_EQ(selected, 0);
  // One layout means that the start picks the first tab once and does not lay the puzzle out
  // twice.
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(PuzzleData::CurrentPuzzleData, PuzzleData::CurrentPuzzlePackage[0]);
  EXPECT_EQ(mine, "みどり: ○（12.34s）");
  EXPECT_EQ(theirs, "ぽんず: ×");
  auto seen = ScriptState::Collect()["review"];
  EXPECT_EQ(seen["tabs"].size(), 5u);
  EXPECT_EQ(seen["tabs"][4]["mark"], "-");
  EXPECT_EQ(seen["mine"], "みどり: ○（12.34s）");
  review->SelectTab(2);
  // 9105 ms is 9.105 s and shows as 9.11: the time is rounded to two decimals, not cut.
  EXPECT_EQ(mine, "みどり: ○（9.11s）");
  review->SelectTab(4);
  EXPECT_EQ(selected, 4);
  EXPECT_EQ(PuzzleData::CurrentPuzzleData, PuzzleData::CurrentPuzzlePackage[4]);
  EXPECT_EQ(mine, "みどり: -");
  EXPECT_EQ(theirs, "ぽんず: -");
  CapturedEffects().clear();
  review->ShowAnswer();
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(Played(Const::SE::BattleResultPopup), 1);
}

TEST_F(ReviewTest, SuddenDeathAddsAnSdTab) {
  struct Case {
    PS mySuddenDeath;
    ReviewTab::Mark mark;
  } cases[] = {{PS::Clear, ReviewTab::Mark::Maru}, {PS::NotYet, ReviewTab::Mark::Batsu}};
  for (const auto& c : cases) {
    matchtest::StartMatch();
    // Both sides solve three of the five, so the match is level and goes to sudden death.
    matchtest::Play("ooxxo", "oxoox");
    ASSERT_TRUE(Progress::IsSuddenDeath());
    Progress::mySuddenDeathStatus = c.mySuddenDeath;
    Progress::opponentSuddenDeathStatus = c.mySuddenDeath == PS::Clear ? PS::NotYet : PS::Clear;
    // The sixth entry is the sudden death time, 7770 for 7.77s. Both sides have one in both cases,
    // so the dash for the side that did not clear comes from its status and not from a missing
    // time.
    Timer::myCompletedTimeList = {1000, 2000, -1, -1, 5000, 7770};
    Timer::opponentCompletedTimeList = {1000, -1, 3000, 4000, -1, 6660};
    Start();
    ASSERT_EQ(shownTabs.size(), 6u);
    EXPECT_EQ(shownTabs[5].label, "SD");
    // The tab and the line differ for a loss: the tab gets the cross, while the player's line
    // shows a dash.
    EXPECT_EQ(shownTabs[5].mark, c.mark);
    review->SelectTab(5);
    EXPECT_EQ(PuzzleData::CurrentPuzzleData, PuzzleData::SuddenDeathPuzzleData);
    if (c.mySuddenDeath == PS::Clear) {
      EXPECT_EQ(mine, "みどり: ○（7.77s）");
      EXPECT_EQ(theirs, "ぽんず: -");
    } else {
      EXPECT_EQ(mine, "みどり: -");
      EXPECT_EQ(theirs, "ぽんず: ○（6.66s）");
    }
    // Removes this round's controller, so the next round's Start does not run beside it.
    review->GetNode()->DestroyImmediate();
  }
}

TEST_F(ReviewTest, TabsOnTheTabRowWithAScreenshot) {
  GeneratedArt::Register();
  matchtest::StartMatch();
  matchtest::Play("ooo", "xxx");
  Timer::myCompletedTimeList = {12340, 8000, 9100};
  Timer::opponentCompletedTimeList = {-1, -1, -1};
  Node* top = engine->Root()->AddChild(Ui::Root("ReviewTop"));
  top->SetSiblingIndex(ModalManager::Instance()->GetNode()->SiblingIndex());
  // These are filled by the Bind calls while the tree is built, so they can be used only after
  // Ui::Fill.
  TabRow* row = nullptr;
  Text* myLine = nullptr;
  Text* oppLine = nullptr;
  Ui::Fill(top, Ui::Column("Top", {
      Ui::Slot("Tabs", [] { return TabRow::Make(); }).Height(Theme::Current().main.reviewTabsHeight).Bind(row),
      Ui::Label("Mine", "").Height(60).Bind(myLine),
      Ui::Label("Opponent", "").Height(60).Bind(oppLine),
      Ui::Spacer(),
  }).PassTouches());
  GameMode::ChangeGameMode(GameMode::Mode::RandomReviewMode);
  review = host->CreateChild("Review")->AddComponent<ReviewModeGameManager>();
  review->layOutPuzzle = [this] { LayOut(); };
  // Joins the row and the controller in both directions: the tabs appear in the row, and a tap on
  // a row button selects the tab. It comes before the first frames so that the opening selection
  // is shown.
  PresentReviewTabs(*row, *review);
  review->showResults = [&](const std::string& a, const std::string& b) {
    myLine->SetText(a);
    oppLine->SetText(b);
  };
  Frames(3);
  ASSERT_EQ(row->Shown(), 5);
  // The row has a sixth place for sudden death, which stays hidden after a match without one.
  EXPECT_FALSE(row->tabs[5]->ActiveSelf());
  EXPECT_EQ(row->marks[0]->GetText(), "○");
  EXPECT_EQ(row->marks[4]->GetText(), "-");
  Tap(row->buttons[1]);
  EXPECT_EQ(review->selectedTab, 1);
  EXPECT_EQ(row->Pushed(), 1);
  EXPECT_EQ(myLine->GetText(), "みどり: ○（8.00s）");
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "review_tabs.png").string()));
}

TEST_F(ReviewTest, OnlyInTheReviewModes) {
  matchtest::StartMatch();
  Start(GameMode::Mode::BotMatchMode);
  EXPECT_FALSE(review->IsInCharge());
  EXPECT_TRUE(shownTabs.empty());
  // 7 is none of the statuses used here; such a value gives an empty line, and the empty time list
  // does no harm.
  EXPECT_EQ(ReviewModeGameManager::ResultText("a", static_cast<PS>(7), 0, {}), "");
}

}  // namespace

// The solo challenge on a field: stages 1 to 3 solved by hand, with the
// first answer (+1, next stage open, first medal sound), the same answer
// again ("Already Found.", no points), the second answer (+9, second medal
// sound, only the centre back and share buttons), the record sent to the
// service, and a screenshot of a stage with the clear dialog.

#include <nlohmann/json.hpp>

#include "PlayHost.h"
#include "content/art/GeneratedArt.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/JsonRecord.h"
#include "match/SoloPlayDataBase.h"
#include "playfield/Colors.h"
#include "match/core/GameMode.h"
#include "match/solo/SoloModeGameManager.h"
#include "services/SoloModeStageRecord.h"
#include "shell/Strings.h"

using namespace single;

namespace {

// Plays solo stages on the PlayHost field and checks what each answer does to the points, the open
// stages, the dialog and the sounds. SetUp makes a fresh user and builds the host; StartStage then
// hangs a new controller under that host, so it has to come after SetUp. SolveAndWait lays an
// answer, lets the clear sequence run, answers the service and hands back the dialog. The tests
// read the outcome from the dialog, from the static solo records and from `headers`, which the
// controller's header hook fills.
struct SoloPlayTest : PlayHost {
  SoloModeGameManager* solo = nullptr;
  int stageSelects = 0;
  std::vector<std::tuple<int, bool, bool>> headers;

  void SetUp() override {
    PlayHost::SetUp();
    RegisterStageSelectScreen();
    AddView(NodeTemplate("StageSelect", &StageSelectView::Build));
    User::Self = User{};
    User::Self->id = "me";
    User::Self->stats.soloModeProgress.rankingTerm = "20261221";
    BuildHost();
  }
  void TearDown() override {
    // The hook is static and outlives the fixture, so it is cleared before the next test can meet
    // it.
    SoloModeGameManager::openStageClearModal = nullptr;
    PlayHost::TearDown();
  }
  // An ASSERT in here returns only from this helper, so a test that depends on the stage checks
  // `solo` itself.
  void StartStage(int level) {
    if (solo) solo->GetNode()->DestroyImmediate();
    ASSERT_TRUE(SoloRecords::StartStage(level, nullptr));
    Node* n = host->CreateChild("Solo" + std::to_string(level));
    solo = n->AddComponent<SoloModeGameManager>();
    // The hooks are set before the first frames run, because the opening header is expected in
    // `headers` by the time this returns.
    solo->animationManager = animations;
    solo->layOutPuzzle = [this] { LayOut(); };
    solo->resetPieces = [this] { field->MoveAllBlocksToInitialPosition(); };
    solo->showHeader = [this](int l, bool a, bool b) { headers.emplace_back(l, a, b); };
    Frames(2);
  }
  SoloModeStageClearModal* SolveAndWait(int answer) {
    Solve(answer);
    Seconds(1.5);  // the clear message, then the dialog
    AnswerUpdates();
    return Top<SoloModeStageClearModal>();
  }
  // The service stores what it was sent and answers with it.
  void AnswerUpdates() {
    // An answer may lead to another request, so the queue is drained in rounds, with frames
    // between them for the reply to arrive. The cap of eight ends the loop even if requests keep
    // coming; an empty queue is fine.
    for (int i = 0; i < 8 && !transport.waiting.empty(); ++i) {
      ReceiveData d;
      // Echoes the local user, so the reply carries the same points and cannot set the progress
      // back.
      d.user = *User::Self;
      transport.Answer(200, Json::Dump(d));
      Frames(2);
    }
  }
  int Points() const { return SoloRecords::Progress().point; }
  static bool Shown(Button* b) { return b->GetNode()->ActiveInHierarchy(); }
};

TEST_F(SoloPlayTest, StagesOneToThreeWithFirstRepeatedAndSecondAnswers) {
  int expectedPoints = 0;
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    StartStage(level);
    ASSERT_TRUE(solo->IsInCharge());
    // Before its first answer a stage is the last open one: with stage 2 on the field the count is
    // 2, and its first answer makes it 3.
    EXPECT_EQ(SoloRecords::Progress().PlayableStageCount(), level);
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(headers.back(), std::make_tuple(level, false, false));

    // Drops the sounds so far, so the medal count below belongs to this answer alone.
    CapturedEffects().clear();
    auto* dialog = SolveAndWait(0);
    ASSERT_TRUE(dialog);
    // Kept for the comparison further down, since the static map is read again there for the
    // second answer.
    IntTable first = SoloPlayDataBase::s_currentAnswerMap;
    expectedPoints += 1;
    EXPECT_EQ(Points(), expectedPoints);
    EXPECT_EQ(dialog->bodyLabel->GetText(), Str::FirstAnswerBody.Get());
    EXPECT_EQ(Played(Const::SE::GetFirstMedal), 1);
    EXPECT_TRUE(Shown(dialog->continueButton));
    EXPECT_FALSE(Shown(dialog->centerBackButton));
    EXPECT_EQ(SoloRecords::Progress().PlayableStageCount(), level + 1);
    Frames(1);
    EXPECT_EQ(headers.back(), std::make_tuple(level, true, false));

    // The same answer again.
    Tap(dialog->continueButton);
    Seconds(0.8);
    // Continuing must bring each piece back off the field, or the next answer would be laid over
    // the old one.
    for (Block* b : StageManager::blockList) EXPECT_FALSE(b->isPlacedOnField);
    dialog = SolveAndWait(0);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->bodyLabel->GetText(), Str::AlreadyFoundOneBody.Get());
    EXPECT_EQ(Points(), expectedPoints);

    // The second answer.
    Tap(dialog->continueButton);
    Seconds(0.8);
    CapturedEffects().clear();
    dialog = SolveAndWait(1);
    ASSERT_TRUE(dialog);
    // Checks the test's own input: unless the two solutions differ by the game's own comparison,
    // the nine points would prove nothing.
    ASSERT_FALSE(SoloModeStageRecord::IsEquivalentAnswer(first, SoloPlayDataBase::s_currentAnswerMap));
    expectedPoints += 9;
    EXPECT_EQ(Points(), expectedPoints);
    EXPECT_EQ(dialog->bodyLabel->GetText(), Str::SecondAnswerBody.Get());
    EXPECT_EQ(Played(Const::SE::GetSecondMedal), 1);
    EXPECT_FALSE(Shown(dialog->continueButton));
    EXPECT_FALSE(Shown(dialog->backToStagesButton));
    EXPECT_TRUE(Shown(dialog->centerBackButton));
    EXPECT_TRUE(Shown(dialog->shareButton));
    ModalManager::CloseAll();
    Seconds(0.5);
  }
  // Each stage gives 1 + 9 points and the repeated answer none, so three stages make 30.
  EXPECT_EQ(User::Self->stats.pointInTotal, 30);
  auto seen = ScriptState::Collect()["solo"];
  EXPECT_EQ(seen["point"], 30);
  EXPECT_EQ(seen["stage"], 3);
  EXPECT_EQ(seen["playable"], 4);
  // Every new answer sent the whole record, with the points in it.
  ASSERT_FALSE(transport.log.empty());
  // Parsing and dumping again removes any spacing, so the text search does not depend on how the
  // record was written.
  auto body = nlohmann::json::parse(*transport.log.back().body);
  EXPECT_EQ(body.dump().find("\"point\":30") != std::string::npos, true) << body.dump();
}

TEST_F(SoloPlayTest, CentreBackGoesToTheStageSelect) {
  StartStage(1);
  auto* dialog = SolveAndWait(0);
  Tap(dialog->continueButton);
  Seconds(0.8);
  dialog = SolveAndWait(1);
  ASSERT_TRUE(dialog);
  Tap(dialog->centerBackButton);
  Seconds(1.5);
  EXPECT_TRUE(dynamic_cast<StageSelectView*>(ViewManager::CurrentView()));
}

TEST_F(SoloPlayTest, MedalOpensTheFoundAnswer) {
  GeneratedArt::Register();
  StartStage(2);
  auto* dialog = SolveAndWait(0);
  ASSERT_TRUE(dialog);
  const IntTable found = SoloPlayDataBase::s_currentAnswerMap;
  ModalManager::CloseAll();
  Seconds(0.5);
  SoloModeGameManager::OpenAnswer(0);
  Seconds(0.5);
  auto* answer = Top<SoloModeAnswerModal>();
  ASSERT_TRUE(answer);
  const auto& p = *PuzzleData::CurrentPuzzleData;
  int playable = 0;
  // The two tables are indexed in opposite order: the panel table takes row then column, the
  // answer map column then row.
  for (int r = 0; r < p.RowCount; ++r)
    for (int c = 0; c < p.ColCount; ++c)
      if ((*p.PanelTypeTable)(r, c)) {
        ++playable;
        // The puzzle is centred sideways in a wider net. If the net had 9 columns and the puzzle
        // 5, left would be 2, and row 1, column 0 would be cell 1 * 9 + 0 + 2 = 11.
        const int left = (SoloModeAnswerModal::NetColCount - p.ColCount) / 2;
        const auto k = static_cast<std::size_t>(r * SoloModeAnswerModal::NetColCount + c + left);
        EXPECT_EQ(answer->cells[k]->color, Colors::GetPieceColor(found(c, r)));
        // Each side is outlined exactly where its piece ends.
        auto ends = [&](int dr, int dc) {
          const int rr = r + dr, cc = c + dc;
          // The range checks stand first so that neither table is read outside the puzzle.
          return rr < 0 || cc < 0 || rr >= p.RowCount || cc >= p.ColCount || !(*p.PanelTypeTable)(rr, cc) ||
                 found(cc, rr) != found(c, r);
        };
        // Up, down, left, right: the same order as the first four outline parts of a cell.
        const bool sides[] = {ends(-1, 0), ends(1, 0), ends(0, -1), ends(0, 1)};
        for (int side = 0; side < 4; ++side)
          EXPECT_EQ(answer->outlines[k * SoloModeAnswerModal::OutlineParts + side]->GetNode()->ActiveSelf(), sides[side])
              << r << "," << c << " side " << side;
      }
  // Catches cells shown outside the puzzle, which the loop above does not visit.
  EXPECT_EQ(answer->shownCells, playable);
  // Inner sides between two pieces are there too, not only the border.
  int inner = 0;
  for (int r = 0; r < p.RowCount; ++r)
    for (int c = 0; c + 1 < p.ColCount; ++c)
      if ((*p.PanelTypeTable)(r, c) && (*p.PanelTypeTable)(r, c + 1) && found(c, r) != found(c + 1, r)) ++inner;
  EXPECT_GT(inner, 0);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "solo_answer.png").string()));
  Tap(answer->closeButton);
  Seconds(0.5);
  EXPECT_FALSE(ModalManager::IsOpened());
}

TEST_F(SoloPlayTest, ScreenshotOfAStageWithTheClearDialog) {
  GeneratedArt::Register();
  StartStage(2);
  ASSERT_TRUE(SolveAndWait(0));
  Seconds(0.5);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "solo_stage_clear.png").string()));
  // The second answer in Japanese: the centre back and share buttons.
  DeviceInfo::systemLanguage = SystemLanguage::Japanese;
  ModalManager::CloseAll();
  Seconds(0.5);
  // The dialog was closed without its button, so the stage is continued by a direct call.
  solo->ContinueStage();
  Seconds(0.8);
  ASSERT_TRUE(SolveAndWait(1));
  Seconds(0.5);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "solo_second_answer_ja.png").string()));
}

}  // namespace

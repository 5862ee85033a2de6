// The practice screen, played through taps and drags: generate, solve by
// hand, "clear", answers in development builds, next puzzle, the term entry,
// and a screenshot of a half-solved 8 x 8 field on each board.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/sdl/OffscreenRenderer.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Text.h"
#include "PlayfieldFixture.h"
#include "content/art/GeneratedArt.h"
#include "screens/practice/PracticeView.h"

namespace {

// The tests drive the screen as a player would: Open builds it, SelectSource or the buttons choose
// a puzzle, and Generate fills the shared PuzzleData::CurrentPuzzleData and
// StageManager::blockList. Both lists use the same index, so the numbers from UsedPieces pick a
// piece's answer in the one and its block in the other, and PlaceByHand brings the two together.
// `view` is null until Open has run, and the lists are read again after a new puzzle is generated.
struct PracticeTest : ScreenFixture {
  PracticeView* view = nullptr;
  // Open adds a screen without removing an earlier one, so a test that opens twice destroys the
  // first itself.
  void Open() {
    view = engine->Root()->AddChild(PracticeView::Build())->GetComponent<PracticeView>();
    backend.RunFrames(*engine, 2);
  }
  // A failed assertion here leaves this helper but not the test, so the streamed path is what
  // tells which tap went wrong.
  void Tap(const std::string& path) {
    ASSERT_TRUE(backend.Tap(*engine, path)) << path;
    backend.RunFrames(*engine, 2);
  }
  // A missing label reads as "?", which matches none of the expected texts.
  std::string Status() { return backend.ReadText(*engine, "Practice/Header/Status").value_or("?"); }
  StageManager* Field() const { return view->stageManager; }
  // Takes the column first, while PanelAt takes the row first.
  Vec2 CellCenter(int c, int r) const { return Field()->PanelAt(r, c)->GetNode()->WorldPosition(); }

  // Turns the piece by taps on its slot and drags it onto answer `a`.
  void PlaceByHand(Block* b, const Answer& a) {
    // The wanted turn is one step behind the answer's direction, wrapping at 0: direction 0 needs
    // degree 3, direction 2 needs degree 1.
    const int need = (a.direction + 3) % 4;
    // The degree is read again before each tap, so a piece that already fits is not tapped. The
    // cap of four ends the loop if the turn never comes, and the assertion below reports it.
    for (int i = 0; i < 4 && b->degree != need; ++i) {
      backend.TapAt(*engine, b->GetNode()->Parent()->WorldPosition());
      backend.RunSeconds(*engine, 0.2);
    }
    ASSERT_EQ(b->degree, need);
    // The drag starts at the slot, the block's parent. An answer holds its row in x and its column
    // in y, hence the swapped arguments.
    backend.DragFromTo(*engine, b->GetNode()->Parent()->WorldPosition(), CellCenter(a.y, a.x), 12);
    // The drop gets time to settle before callers look at isPlacedOnField.
    backend.RunSeconds(*engine, 0.4);
  }
  // The first season term from `from` on whose stage `level` fills 8 x 8.
  static std::int32_t FirstFullTerm(int level, std::int32_t from) {
    // Tries 400 terms as plain integers. If none fits, the start value comes back, and the
    // caller's checks for 8 rows and 8 columns fail instead.
    for (std::int32_t term = from; term < from + 400; ++term) {
      auto p = SoloPlayDataBase::GenerateStagePuzzle(level, term);
      if (p->RowCount == 8 && p->ColCount == 8) return term;
    }
    return from;
  }
  // Indices of the pieces that take part in the given answer; a package may also hold pieces that
  // the answer leaves unused.
  std::vector<int> UsedPieces(int answer) const {
    std::vector<int> out;
    const auto& package = PuzzleData::CurrentPuzzleData->PiecePackage;
    for (std::size_t i = 0; i < package.size(); ++i)
      if (!package[i]->Answers[static_cast<std::size_t>(answer)].IsUnused()) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST_F(PracticeTest, SolvedByHandShowsClearOnce) {
  Open();
  EXPECT_FALSE(Field()->debugButton->GetNode()->ActiveSelf());  // not a development build
  // Solo stages follow the package sources and count from zero here, so offset 20 is stage 21.
  view->SelectSource(PracticeView::PackageSourceCount + 20);
  Tap("Practice/ButtonRow/Generate");
  ASSERT_TRUE(PuzzleData::CurrentPuzzleData);
  EXPECT_EQ(Status(), "Solo stage 21");
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::SoloPlayMode));
  auto used = UsedPieces(0);
  // With two or more pieces the loop sees the field both unsolved and solved.
  ASSERT_GE(used.size(), 2u);
  for (std::size_t k = 0; k < used.size(); ++k) {
    Block* b = StageManager::blockList[static_cast<std::size_t>(used[k])];
    PlaceByHand(b, PuzzleData::CurrentPuzzleData->PiecePackage[static_cast<std::size_t>(used[k])]->Answers[0]);
    ASSERT_TRUE(b->isPlacedOnField) << "piece " << used[k];
    // Compares two truths, so "clear" must neither come early nor stay away: with five pieces, k =
    // 0 to 3 expect false and k = 4 expects true.
    EXPECT_EQ(Status() == "clear", k + 1 == used.size());
    // The banner over the field says it too, with the clear sound.
    EXPECT_EQ(view->controller->clearBanner->ActiveSelf(), k + 1 == used.size());
  }
  EXPECT_TRUE(Field()->IsCleared());
  EXPECT_EQ(view->controller->solvedReports, 1);
  // The solo answer map names the covering piece in every covered cell.
  for (int r = 0; r < Field()->RowCount(); ++r)
    for (int c = 0; c < Field()->ColCount(); ++c)
      if (Field()->PanelTypeTable()(r, c)) {
        // The answer map takes the column first, the panel table the row first.
        EXPECT_GE(SoloPlayDataBase::s_currentAnswerMap(c, r), 0);
      }

  Tap("Practice/ButtonRow/Reset");
  EXPECT_FALSE(Field()->IsCleared());
  EXPECT_NE(Status(), "clear");
  EXPECT_FALSE(view->controller->clearBanner->ActiveSelf());
  // The clear state is gone right after the tap, but the pieces get 0.6 seconds to return before
  // they are checked.
  backend.RunSeconds(*engine, 0.6);
  for (Block* b : StageManager::blockList) EXPECT_FALSE(b->isPlacedOnField);

  Tap("Practice/ButtonRow/NextPuzzle");
  EXPECT_EQ(view->SoloLevel(), 22);
  EXPECT_EQ(Status(), "Solo stage 22");
  // Equal sizes show that no blocks of stage 21 were left in the list.
  EXPECT_EQ(StageManager::blockList.size(), PuzzleData::CurrentPuzzleData->PiecePackage.size());
}

TEST_F(PracticeTest, EveryPackageSourceGenerates) {
  Open();
  // Samples the package sources in steps of five: 0, 5, 10 and so on.
  for (int i = 0; i < PracticeView::PackageSourceCount; i += 5) {
    SCOPED_TRACE(i);
    view->SelectSource(i);
    ASSERT_TRUE(view->Generate());
    backend.RunFrames(*engine, 1);
    auto puzzle = PuzzleData::CurrentPuzzleData;
    EXPECT_LE(puzzle->ColCount, 8);
    EXPECT_LE(puzzle->RowCount, 8);
    EXPECT_EQ(StageManager::blockList.size(), puzzle->PiecePackage.size());
    EXPECT_FALSE(GameMode::IsOnlineMatchMode());
    EXPECT_FALSE(puzzle->PiecePackage[0]->Answers.empty());
  }
  // The source buttons cycle through all sources.
  view->SelectSource(0);
  Tap("Practice/SourceRow/Previous");
  // Stepping back from 0 wraps to the last source, and the next step wraps forward to 0 again.
  EXPECT_EQ(view->sourceIndex, PracticeView::SourceCount - 1);
  Tap("Practice/SourceRow/Next");
  EXPECT_EQ(view->sourceIndex, 0);
  EXPECT_EQ(backend.ReadText(*engine, "Practice/SourceRow/Source").value_or(""), "goodQuestionForest 1/5");
}

TEST_F(PracticeTest, AnswersInDevelopmentBuilds) {
  // Set before Open so that it already holds whenever the screen asks for it.
  StageManager::isDevelopEnvironment = [] { return true; };
  Open();
  view->SelectSource(PracticeView::PackageSourceCount + 5);
  ASSERT_TRUE(view->Generate());
  ASSERT_TRUE(Field()->debugButton->GetNode()->ActiveSelf());
  Tap("Practice/Playfield/DebugButton");
  backend.RunSeconds(*engine, 1.3);
  EXPECT_TRUE(Field()->IsCleared());
  EXPECT_EQ(Status(), "clear");
  // A field filled by the answer button counts as one solve, just like one filled by hand.
  EXPECT_EQ(view->controller->solvedReports, 1);
}

TEST_F(PracticeTest, TermEntryNeedsDigits) {
  Open();
  // The first solo stage, since solo puzzles are generated from a stage and a term.
  view->SelectSource(PracticeView::PackageSourceCount);
  backend.RunFrames(*engine, 1);
  Tap("Practice/SourceRow/Term");
  ASSERT_TRUE(view->termField->IsFocused());
  // Empties the field first; digits left in it would join the typed ones.
  for (int i = 0; i < 8; ++i) backend.PressKey(*engine, Key::Backspace);
  backend.TypeText(*engine, "W-2027-03");
  backend.PressKey(*engine, Key::Return);
  // Letters and dashes are dropped and the digits joined: "W-2027-03" gives 2027 and 03, so
  // 202703.
  EXPECT_EQ(view->term, 202703);
  Tap("Practice/SourceRow/Term");
  for (int i = 0; i < 12; ++i) backend.PressKey(*engine, Key::Backspace);
  backend.TypeText(*engine, "none");
  backend.PressKey(*engine, Key::Return);
  // Input without a digit keeps the old term, and the field is written back to it.
  EXPECT_EQ(view->term, 202703);
  EXPECT_EQ(Status(), "The term needs digits");
  EXPECT_EQ(view->termField->GetText(), "202703");
}

TEST_F(PracticeTest, HalfSolvedScreenshotOnEveryBoard) {
  namespace fs = std::filesystem;
  // BF_SCREENSHOT_DIR, else "screenshots" beside the test.
  const char* wanted = std::getenv("BF_SCREENSHOT_DIR");
  const fs::path dir = wanted && *wanted ? fs::path(wanted) : fs::current_path() / "screenshots";
  fs::create_directories(dir);
  GeneratedArt::Register();  // the game's pieces and mines
  std::int32_t term = 20261247;
  for (int board = 0; board < 4; ++board) {
    SCOPED_TRACE(board);
    // From the second board on, the old screen goes first, as both would answer to the same
    // "Practice/..." paths.
    if (view) {
      view->GetNode()->Destroy();
      backend.RunFrames(*engine, 1);
    }
    Open();
    Tap(("Practice/BoardRow/Board" + std::to_string(board)).c_str());
    EXPECT_EQ(Board::CurrentBoardID(), board);
    // Stage 60 has the most pieces; terms are searched for a full field.
    term = FirstFullTerm(60, term + 1);
    view->SetTerm(std::to_string(term));
    view->SelectSource(PracticeView::PackageSourceCount + 60 - 1);
    Tap("Practice/ButtonRow/Generate");
    ASSERT_EQ(Field()->RowCount(), 8);
    ASSERT_EQ(Field()->ColCount(), 8);
    auto used = UsedPieces(0);
    // Integer division: of seven pieces, three are laid here and four stay in their slots.
    for (std::size_t k = 0; k < used.size() / 2; ++k) {
      Block* b = StageManager::blockList[static_cast<std::size_t>(used[k])];
      PlaceByHand(b, PuzzleData::CurrentPuzzleData->PiecePackage[static_cast<std::size_t>(used[k])]->Answers[0]);
      ASSERT_TRUE(b->isPlacedOnField);
    }
    EXPECT_FALSE(Field()->IsCleared());
    backend.RunFrames(*engine, 1);
    // Drawn with the game's art: shape pictures and the board's mine.
    EXPECT_TRUE(StageManager::blockList[0]->imageWithShadowArea->sprite);
    // The squares of the piece are fully transparent, so the shape picture alone is seen.
    EXPECT_FLOAT_EQ(StageManager::blockList[0]->Ominos[0]->color.a, 0.0f);
    const std::string name(BoardIDName(static_cast<BoardID>(board)));
    ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (dir / ("practice_" + name + ".png")).string()));
    if (board == 1) {
      // The rest of the pieces: the cleared field with its banner.
      for (std::size_t k = used.size() / 2; k < used.size(); ++k) {
        Block* b = StageManager::blockList[static_cast<std::size_t>(used[k])];
        PlaceByHand(b, PuzzleData::CurrentPuzzleData->PiecePackage[static_cast<std::size_t>(used[k])]->Answers[0]);
      }
      backend.RunSeconds(*engine, 0.5);
      EXPECT_TRUE(Field()->IsCleared());
      EXPECT_TRUE(view->controller->clearBanner->ActiveInHierarchy());
      ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (dir / ("practice_" + name + "_cleared.png")).string()));
    }
    if (board != 0) continue;
    // One more picture in the middle of a drag: the piece at full size,
    // under the pointer, above everything.
    Block* b = StageManager::blockList[static_cast<std::size_t>(used.back())];
    Vec2 from = b->GetNode()->Parent()->WorldPosition(), to = CellCenter(2, 6) + Vec2{30, -20};
    backend.Inject(InputEvent::Pointer(InputEvent::Type::PointerDown, from));
    backend.RunFrames(*engine, 1);
    // One move per frame, from 1/12 of the way to 12/12, which ends exactly on `to`.
    for (int i = 1; i <= 12; ++i) {
      backend.Inject(InputEvent::Pointer(InputEvent::Type::PointerMove, Vec2::Lerp(from, to, i / 12.0f)));
      backend.RunFrames(*engine, 1);
    }
    EXPECT_TRUE(b->isDrag);
    EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, 1.0f);
    ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (dir / "practice_Default_dragging.png").string()));
    // Ends the drag before the next round destroys the screen.
    backend.Inject(InputEvent::Pointer(InputEvent::Type::PointerUp, to));
    backend.RunSeconds(*engine, 0.5);
  }
}

}  // namespace

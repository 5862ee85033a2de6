/*
 * Builds the practice screen, where single puzzles from the solo stages or the match packages are
 * generated, solved and reset locally. sourceIndex selects the puzzle and boardID the look,
 * independently of each other. Generate turns the source into the current puzzle and only then
 * rebuilds field and blocks; PracticeGameManager announces the solution once, until Generate or
 * ResetPieces rearms it. While the view lives, the program's current board comes from a variable
 * in this file, and OnDestroy puts the earlier source back.
 */
#include "screens/practice/PracticeView.h"

#include <array>
#include <stdexcept>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Random.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "match/core/GameMode.h"
#include "match/SoloPlayDataBase.h"
#include "playfield/BasePanel.h"
#include "playfield/Block.h"
#include "playfield/Board.h"
#include "playfield/Colors.h"
#include "playfield/GridPanel.h"
#include "playfield/PlayfieldBuilder.h"
#include "playfield/StageManager.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "puzzle/StageGenerator.h"
#include "puzzle/UsedBlocks.h"
#include "screens/common/FieldFeedback.h"
#include "shell/ScreenBuilder.h"
#include "shell/SoundEffect.h"
#include "shell/Strings.h"
#include "shell/Theme.h"
#include "shell/ViewManager.h"
#include "shell/ViewTransition.h"

namespace {

// Indexed by sourceIndex / 6, as is puzzlePackageList in Generate, so the order here must match
// that list.
constexpr std::array<const char*, 4> kPackageNames{"goodQuestionForest", "goodQuestionForest_Hard", "biggerIsBetter",
                                                   "biggerIsBetter_Hard"};

// The board the practice screen shows; the screen installs it as the
// current board while it is open.
int g_practiceBoard = 0;

// A light button over the board's colours.
Ui::Element ToolButton(std::string name, Ui::Caption caption, Vec2 size, std::function<void()> onTap) {
  const Theme& theme = Theme::Current();
  return Ui::Button(std::move(name), std::move(caption))
      .Size(size)
      .Background(theme.color.toolButton)
      .TextColor(theme.color.toolButtonText)
      .Font(theme.font.small)
      .OnTap(std::move(onTap));
}

}  // namespace

void PracticeGameManager::HideBanner() {
  if (clearBanner) clearBanner->SetActive(false);
}

void PracticeGameManager::OnSolvedPuzzle() {
  // Counts every report, while the sound and banner below come only with the first one after
  // isCleared was reset.
  ++solvedReports;
  if (isCleared) return;
  isCleared = true;
  PlaySoundEffect(Const::SE::SolvedPuzzle);
  if (clearBanner) {
    clearBanner->SetActive(true);
    // Starts at full width and a fifth of the height, then springs open. The link ties the tween
    // to the node, so it does not outlive it.
    clearBanner->SetLocalScale({1, 0.2f});
    Tweens::Scale(clearBanner, 1.0f, 0.35f).SetEase(Ease::OutBack).SetLink(clearBanner);
  }
  if (!status) return;
  status->SetText(Str::Clear.Get());
  Node* n = status->GetNode();
  n->SetLocalScale(1.6f);
  Tweens::Scale(n, 1.0f, 0.4f).SetEase(Ease::OutBack).SetLink(n);
}

std::unique_ptr<Node> PracticeView::Build() {
  const Theme& theme = Theme::Current();
  PracticeView* view = nullptr;
  auto root = Ui::Screen("Practice", view);
  view->controller = root->AddComponent<PracticeGameManager>();
  root->AddComponent<FieldFeedback>();

  std::vector<Ui::Element> boards{Ui::Spacer()};
  // The indices 0 to 3 are the range SelectBoard accepts. Each handler copies i, because the loop
  // is long over when a button is tapped.
  for (int i = 0; i < 4; ++i)
    boards.push_back(ToolButton("Board" + std::to_string(i), Board::OfficialNameDictionary.at(static_cast<BoardID>(i)),
                                theme.size.boardButton, [view, i] { view->SelectBoard(i); }));
  boards.push_back(Ui::Spacer());

  PlayfieldLayout field;
  field.fieldCenter = theme.practice.fieldCenter;
  field.stockCenter = theme.practice.stockCenter;
  field.stockSize = theme.practice.stockSize;
  // Practice has no opponent whose pieces would need room.
  field.withOpponentStock = false;
  // The playfield's debug button takes the place of the answer button on this screen.
  field.debugButtonCenter = theme.practice.answerButtonCenter;
  field.debugButtonSize = theme.size.toolButton;

  const float edge = theme.space.screenEdge;
  Ui::Fill(root.get(), Ui::Column("Practice", {
      Ui::Row("Header", {
          ToolButton("Back", Str::Back, theme.size.backButton, [] { GoBack(); }),
          Ui::Label("Title", Str::Practice).Font(theme.font.title).Width(theme.size.headerTitleWidth).Bind(view->title),
          // Long package names ("goodQuestionForest_Hard 5/5") must stay clear of the title.
          Ui::Label("Status", "").Font(theme.font.small).Flex().Bind(view->status),
      }).Height(theme.size.headerHeight).Padding({edge, edge, 0, 0}).Spacing(edge)
        .Background(theme.color.paper).PassTouches().Bind(view->header),
      Ui::Row("SourceRow", {
          ToolButton("Previous", "<", theme.size.iconButton, [view] { view->SelectSource(view->sourceIndex - 1); }),
          Ui::Label("Source", "").Font(theme.font.small).Flex().Bind(view->sourceLabel),
          ToolButton("Next", ">", theme.size.iconButton, [view] { view->SelectSource(view->sourceIndex + 1); }),
          Ui::TextField("Term", DemoTerm).Size(theme.size.termField).Limit(16)
              .Background(theme.color.toolButton).TextColor(theme.color.toolButtonText).Font(theme.font.small)
              .Bind(view->termField),
      }).Height(theme.size.toolRowHeight).Padding({edge, edge, 0, 0}).Spacing(edge),
      Ui::Row("BoardRow", std::move(boards)).Height(theme.size.toolRowHeight).Spacing(edge),
      Ui::Spacer(),
      Ui::Row("ButtonRow", {
          ToolButton("Generate", Str::Generate, theme.size.toolButton, [view] { view->Generate(); }),
          ToolButton("NextPuzzle", Str::NextPuzzle, theme.size.toolButton, [view] { view->NextPuzzle(); }),
          ToolButton("Reset", Str::Reset, theme.size.toolButton, [view] { view->ResetPieces(); }),
      }).Height(theme.size.toolRowHeight).Padding({2 * edge, edge, 0, 0}).Spacing(edge),
      // Over the whole screen and above the rows, so the answer button is hit first.
      Ui::Slot("Playfield", [field] { return BuildPlayfield(field); }).Overlay().Bind(view->stageManager),
      Ui::Stack("ClearBanner", {
          Ui::Label("Text", Str::ClearBanner).Font(theme.font.banner).TextColor(theme.color.bannerText),
      }).Overlay().Size(theme.practice.bannerSize).Place(Ui::Anchor::Center, theme.practice.bannerCenter)
        .Background(theme.color.banner).PassTouches().Active(false).Bind(view->controller->clearBanner),
  }).Spacing(theme.space.row).Padding({0, 0, 0, theme.space.screenBottom})
    .Background(theme.color.paper).PassTouches().Bind(view->background));
  // Has to follow Fill, where Bind sets view->status. View and controller then write to the same
  // label, and the latest text wins.
  view->controller->status = view->status;
  // The raw pointer is enough here: the field and the view belong to the same node tree.
  view->termField->onEndEdit += [view](const std::string& text) { view->SetTerm(text); };
  return root;
}

void PracticeView::Awake() {
  // Opens on the player's board; the board buttons preview the others here.
  boardID = Board::CurrentBoardID();
  // The player's board had to be read before this swap, since from then on the practice board is
  // the answer.
  previousBoardSource_ = Board::currentBoardIDSource;
  g_practiceBoard = boardID;
  // Captures nothing and reads the file's variable, so the function itself does not depend on this
  // view being alive.
  Board::currentBoardIDSource = [] { return g_practiceBoard; };
  ApplyBoardColours();
  Refresh();
}

// Without this the rest of the program would go on seeing the previewed board. Should two views
// overlap, they must be destroyed in reverse order of Awake for the right source to return.
void PracticeView::OnDestroy() { Board::currentBoardIDSource = previousBoardSource_; }

void PracticeView::GoBack() { ViewManager::ChangeToFirstView(); }

std::string PracticeView::SourceName() const {
  if (IsSoloSource()) return "Solo stage " + std::to_string(SoloLevel());
  // Each package takes six indices: five main puzzles, then sudden death. A package source of 8
  // gives package 1 and puzzle 2, shown as "goodQuestionForest_Hard 3/5"; 11 gives the same
  // package's sudden death.
  int package = sourceIndex / 6, puzzle = sourceIndex % 6;
  std::string name = kPackageNames[static_cast<std::size_t>(package)];
  return name + (puzzle == 5 ? " sudden death" : " " + std::to_string(puzzle + 1) + "/5");
}

void PracticeView::Refresh() {
  if (sourceLabel) sourceLabel->SetText(SourceName());
  // The term goes into solo puzzles alone, so the field is hidden for packages.
  if (termField) termField->GetNode()->SetActive(IsSoloSource());
}

void PracticeView::SelectSource(int index) {
  // Wraps at both ends. In C++ -1 % SourceCount is -1, so SourceCount is added before the second %
  // and the result is the last source; SourceCount itself gives 0. The puzzle on the field stays
  // until Generate runs.
  sourceIndex = ((index % SourceCount) + SourceCount) % SourceCount;
  Refresh();
}

void PracticeView::SetTerm(const std::string& text) {
  auto number = SoloPlayDataBase::TermNumber(text);
  if (!number) {
    // Rejected input leaves term as it was, and the field goes back to showing it.
    if (status) status->SetText(Str::TermNeedsDigits.Get());
    if (termField) termField->SetText(std::to_string(term));
    return;
  }
  term = *number;
  // Text that came from the field is already there; this write serves calls from code.
  if (termField && termField->GetText() != text) termField->SetText(text);
}

void PracticeView::SelectBoard(int id) {
  // An id outside 0 to 3 falls back to board 0.
  boardID = (id >= 0 && id <= 3) ? id : 0;
  g_practiceBoard = boardID;
  ApplyBoardColours();
}

void PracticeView::ApplyBoardColours() {
  const Board& board = Board::Get(boardID);
  if (background) background->color = Colors::ChangeColorCodeToColor(board.BackgroundColor);
  if (header) header->color = Colors::ChangeColorCodeToColor(board.HeaderColor);
  // The board's text colour where it reads on what is behind it.
  const std::pair<Text*, const std::string*> labels[] = {
      {title, &board.HeaderColor}, {status, &board.HeaderColor}, {sourceLabel, &board.BackgroundColor}};
  // Each label is coloured against what lies behind it: the source label sits on the background,
  // the other two on the header.
  for (const auto& [t, behind] : labels)
    if (t) t->color = Colors::TextColorOn(board, *behind);
  if (!stageManager) return;
  // Recolour what is on screen so a half-solved field keeps its pieces.
  for (int r = 0; r < stageManager->Panels.Rows(); ++r) {
    for (int c = 0; c < stageManager->Panels.Cols(); ++c) {
      auto* grid = dynamic_cast<GridPanel*>(stageManager->Panels(r, c));
      // The cast gives null for an empty cell and for other kinds of panel, and both are skipped.
      if (!grid) continue;
      // Writing the same number back is deliberate: it makes the panel show its content in the
      // style of the newly chosen board.
      grid->SetPanelNum(grid->PanelNum());  // the board's mine
      grid->SetColor(boardID);
    }
  }
  if (Node* stock = stageManager->BlockStockAreas)
    if (Image* image = stock->GetComponent<Image>())
      image->color = Colors::ChangeColorCodeToColor(board.BlockAreaColor);
  // blockList is static, so this reaches every block in it and is not limited to this view's
  // stageManager.
  for (Block* b : StageManager::blockList) b->ApplyPieceColor();
}

bool PracticeView::Generate() {
  if (!stageManager) return false;
  // Counted before anything can fail, so that each attempt gets its own value for the seed below.
  ++generation_;
  try {
    if (IsSoloSource()) {
      GameMode::ChangeGameMode(GameMode::Mode::SoloPlayMode);
      SoloPlayDataBase::SetTriedLevel(SoloLevel());
      SoloPlayDataBase::SetCurrentPuzzleData(SoloLevel(), term);
    } else {
      // Practice puzzles are played locally: nothing is sent anywhere.
      GameMode::ChangeGameMode(GameMode::Mode::TutorialMode);
      // Source 17, for example, is package 2 with parameter set 5, its sudden death puzzle.
      const PuzzlePackage& package = *RandomMatchPuzzleData::puzzlePackageList[static_cast<std::size_t>(sourceIndex / 6)];
      const auto parameters = package.MainAndSuddenDeathParameters();
      // A stream of its own: practice leaves the game's generator where it was.
      RandomStream random(static_cast<std::int32_t>((Time::UtcNowMilliseconds() + generation_ * 7919) & 0x7fffffff));
      StageGenerator generator(random);
      generator.GenerateStage(parameters[static_cast<std::size_t>(sourceIndex % 6)], true);
      // A copy owns its answers, which the next generation would rewrite.
      PuzzleData::SetCurrentPuzzle(std::make_shared<PuzzleData>(*generator.MakePuzzleData()));
    }
  } catch (const std::exception&) {
    // Field and blocks are rebuilt only after the try block, so a failure leaves the earlier ones
    // on screen.
    if (status) status->SetText(Str::GenerationFailed.Get());
    return false;
  }
  // From here on the new puzzle is the current one; the field is made first, then its blocks.
  stageManager->CreateField();
  stageManager->CreateBlocks();
  UsedBlocks::Initialize();
  if (controller) {
    // Left set, this flag would make OnSolvedPuzzle return early, and the new puzzle would be
    // solved without sound or banner.
    controller->isCleared = false;
    controller->HideBanner();
    controller->SetCurrentGameManager();
  }
  if (status) {
    // Also replaces a cleared or error message left by the previous puzzle.
    status->SetText(SourceName());
    status->GetNode()->SetLocalScale(1.0f);
  }
  return true;
}

void PracticeView::NextPuzzle() {
  // After the last source this goes on with the first. The source stays advanced even if
  // generating fails.
  SelectSource(sourceIndex + 1);
  Generate();
}

void PracticeView::ResetPieces() {
  if (!stageManager) return;
  // Keeps the puzzle and restarts the attempt, where Generate would make a new puzzle. The cleared
  // flag is reset as well, so that solving it again is announced again.
  stageManager->MoveAllBlocksToInitialPosition();
  UsedBlocks::Initialize();
  // Applies to solo sources only; package puzzles are generated without SoloPlayDataBase.
  if (IsSoloSource()) SoloPlayDataBase::InitTempAnswer();
  if (controller) {
    controller->isCleared = false;
    controller->HideBanner();
  }
  if (status) status->SetText(SourceName());
}

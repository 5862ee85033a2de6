/*
 * Runs a practice screen on which a puzzle source and a board are chosen and puzzles are generated
 * and played. Build makes the node tree and wires its buttons to the view. Awake puts the screen's
 * own board in place of the global board source, and OnDestroy puts the old source back. Generate
 * makes a puzzle current and has the StageManager lay it out; OnSolvedPuzzle then marks it cleared
 * until Generate or ResetPieces starts afresh.
 */
#include "ui/practice/PracticeView.h"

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
#include "ui/ViewManager.h"
#include "ui/ViewTransition.h"

namespace {

// The order must match RandomMatchPuzzleData::puzzlePackageList, because sourceIndex / 6 picks
// both the name here and the package in Generate.
constexpr std::array<const char*, 4> kPackageNames{"goodQuestionForest", "goodQuestionForest_Hard", "biggerIsBetter",
                                                   "biggerIsBetter_Hard"};

// The board the practice screen shows; the screen installs it as the
// current board while it is open.
int g_practiceBoard = 0;

Text* AddText(Node* parent, const char* name, const std::string& text, float size, Vec2 pos, Vec2 box) {
  Node* n = parent->CreateChild(name);
  n->SetSizeDelta(box);
  n->SetLocalPosition(pos);
  Text* t = n->AddComponent<Text>(text, size);
  t->raycastTarget = false;
  return t;
}

Button* AddButton(Node* parent, const char* name, const std::string& label, Vec2 pos, Vec2 size) {
  Node* n = parent->CreateChild(name);
  n->SetSizeDelta(size);
  n->SetLocalPosition(pos);
  n->AddComponent<Image>()->color = Color(1, 1, 1, 0.9f);
  Button* b = n->AddComponent<Button>();
  Node* l = n->CreateChild("Label");
  l->Stretch();
  Text* t = l->AddComponent<Text>(label, 36);
  t->color = Color(0.2f, 0.2f, 0.2f, 1);
  t->raycastTarget = false;
  return b;
}

// Children are placed relative to the row's centre, so x runs from -540 to 540 across its width.
Node* AddRow(Node* parent, const char* name, float y) {
  Node* row = parent->CreateChild(name);
  row->SetSizeDelta({1080, 90});
  row->SetLocalPosition({0, y});
  return row;
}

}  // namespace

// Counts every report, but shows the result only for the first one after isCleared was reset, so
// repeated reports do not restart the animation.
void PracticeGameManager::OnSolvedPuzzle() {
  ++solvedReports;
  if (isCleared) return;
  isCleared = true;
  if (!status) return;
  status->SetText("clear");
  Node* n = status->GetNode();
  n->SetLocalScale(1.6f);
  // The text shrinks from 1.6 back to 1; the link ties the tween to the node it scales.
  Tweens::Scale(n, 1.0f, 0.4f).SetEase(Ease::OutBack).SetLink(n);
}

// The button handlers capture the raw view pointer. The view sits on the root and the buttons lie
// below it, so they belong to one tree. Ownership of that tree passes to the caller.
std::unique_ptr<Node> PracticeView::Build() {
  auto root = std::make_unique<Node>("Practice");
  root->Stretch();
  auto* view = root->AddComponent<PracticeView>();
  view->background = root->AddComponent<Image>();
  view->background->raycastTarget = false;
  view->controller = root->AddComponent<PracticeGameManager>();

  Node* header = root->CreateChild("Header");
  header->SetSizeDelta({1080, 160});
  header->SetLocalPosition({0, 880});
  view->header = header->AddComponent<Image>();
  view->header->raycastTarget = false;
  AddButton(header, "Back", "Back", {-440, 0}, {160, 80})->onClick += [] { GoBack(); };
  AddText(header, "Title", "Practice", 56, {-220, 0}, {300, 120});
  // Long package names ("goodQuestionForest_Hard 5/5") must stay clear of the title.
  view->status = AddText(header, "Status", "", 36, {250, 0}, {560, 120});
  view->controller->status = view->status;

  Node* sourceRow = AddRow(root.get(), "SourceRow", 750);
  AddButton(sourceRow, "Previous", "<", {-470, 0}, {100, 80})->onClick += [view] { view->SelectSource(view->sourceIndex - 1); };
  view->sourceLabel = AddText(sourceRow, "Source", "", 36, {-145, 0}, {520, 80});
  AddButton(sourceRow, "Next", ">", {180, 0}, {100, 80})->onClick += [view] { view->SelectSource(view->sourceIndex + 1); };
  Node* termNode = sourceRow->CreateChild("Term");
  termNode->SetSizeDelta({260, 80});
  termNode->SetLocalPosition({390, 0});
  termNode->AddComponent<Image>()->color = Color(1, 1, 1, 0.9f);
  Node* termText = termNode->CreateChild("Text");
  termText->Stretch();
  Text* shown = termText->AddComponent<Text>(DemoTerm, 36);
  shown->color = Color(0.2f, 0.2f, 0.2f, 1);
  shown->raycastTarget = false;
  view->termField = termNode->AddComponent<InputField>();
  view->termField->textComponent = shown;
  view->termField->characterLimit = 16;
  view->termField->SetText(DemoTerm);
  // Subscribed last, so filling in the initial term above cannot reach SetTerm.
  view->termField->onEndEdit += [view](const std::string& text) { view->SetTerm(text); };

  Node* boardRow = AddRow(root.get(), "BoardRow", 655);
  for (int i = 0; i < 4; ++i) {
    std::string name = "Board" + std::to_string(i);
    const std::string& label = Board::OfficialNameDictionary.at(static_cast<BoardID>(i));
    // The x positions come out as -390, -130, 130 and 390, which leaves 20 between buttons 240
    // wide. i is captured by value because the handler runs long after the loop.
    AddButton(boardRow, name.c_str(), label, {-390.0f + 260.0f * i, 0}, {240, 76})->onClick += [view, i] {
      view->SelectBoard(i);
    };
  }

  PlayfieldLayout layout;
  layout.fieldCenter = {0, 100};
  layout.stockCenter = {0, -650};
  layout.stockSize = {1040, 420};
  layout.withOpponentStock = false;
  // Puts the playfield's debug button at the right end of the button row: the row's own buttons
  // are centred at -380, -120 and 140, and 400 continues that step of 260.
  layout.debugButtonCenter = {400, -900};
  Node* playfield = root->AddChild(BuildPlayfield(layout));
  view->stageManager = playfield->GetComponent<StageManager>();

  Node* buttons = AddRow(root.get(), "ButtonRow", -900);
  AddButton(buttons, "Generate", "Generate", {-380, 0}, {240, 80})->onClick += [view] { view->Generate(); };
  AddButton(buttons, "NextPuzzle", "Next", {-120, 0}, {240, 80})->onClick += [view] { view->NextPuzzle(); };
  AddButton(buttons, "Reset", "Reset", {140, 0}, {240, 80})->onClick += [view] { view->ResetPieces(); };
  // The answer button lies above the row so it is hit first.
  playfield->SetAsLastSibling();
  return root;
}

void PracticeView::Awake() {
  // Opens on the player's board; the board buttons preview the others here.
  boardID = Board::CurrentBoardID();
  // Saved before the source is replaced below, so that OnDestroy can put it back.
  previousBoardSource_ = Board::currentBoardIDSource;
  g_practiceBoard = boardID;
  // The lambda captures nothing and reads the file-level variable at each call, so SelectBoard
  // only has to change that variable.
  Board::currentBoardIDSource = [] { return g_practiceBoard; };
  if (stageManager && stageManager->debugButton) {
    if (Node* label = stageManager->debugButton->GetNode()->Find("Label"))
      if (Text* t = label->GetComponent<Text>()) t->SetText("Answer");
    // Brings the button to the size of the others in the row, which it visually joins.
    stageManager->debugButton->GetNode()->SetSizeDelta({240, 80});
  }
  ApplyBoardColours();
  Refresh();
}

// Without this the board source would go on returning g_practiceBoard after the screen has closed.
void PracticeView::OnDestroy() { Board::currentBoardIDSource = previousBoardSource_; }

// Returns to the first registered view template, and does nothing if the manager, the transition,
// the current view or that template is lacking.
void PracticeView::GoBack() {
  ViewManager* views = ViewManager::Instance();
  ViewTransition* transition = ViewManager::GetViewTransition();
  IView* current = ViewManager::CurrentView();
  if (!views || views->viewTemplates.empty() || !transition || !current) return;
  NodeTemplate first = views->viewTemplates.front();
  // The callback runs through the transition, by which time the old view may be gone. Ref lets it
  // check for that, and the template is captured by value, so the callback does not depend on the
  // list.
  Ref<Node> closing(current->Origin());
  transition->CloseStart(current, &ViewTransition::DiffuseAndContract, [first, closing] {
    if (Node* old = closing.Get()) {
      old->SetActive(false);
      old->Destroy();
    }
    ViewManager::OpenView(first);
  });
}

// Packages take six indexes each: five numbered puzzles and a sudden death. Index 13 gives package
// 2 and puzzle 1, shown as "biggerIsBetter 2/5"; index 5 gives "goodQuestionForest sudden death".
std::string PracticeView::SourceName() const {
  if (IsSoloSource()) return "Solo stage " + std::to_string(SoloLevel());
  int package = sourceIndex / 6, puzzle = sourceIndex % 6;
  std::string name = kPackageNames[static_cast<std::size_t>(package)];
  return name + (puzzle == 5 ? " sudden death" : " " + std::to_string(puzzle + 1) + "/5");
}

// The term matters only to solo stages, so its field is hidden for the packages.
void PracticeView::Refresh() {
  if (sourceLabel) sourceLabel->SetText(SourceName());
  if (termField) termField->GetNode()->SetActive(IsSoloSource());
}

void PracticeView::SelectSource(int index) {
  // In C++ the remainder of a negative number is negative, so SourceCount is added before the
  // second remainder: -1 becomes SourceCount - 1, and SourceCount itself becomes 0. The puzzle on
  // the field stays until Generate is called.
  sourceIndex = ((index % SourceCount) + SourceCount) % SourceCount;
  Refresh();
}

void PracticeView::SetTerm(const std::string& text) {
  auto number = SoloPlayDataBase::TermNumber(text);
  // Text without a usable number leaves term as it was, and the field is set back to that last
  // good value.
  if (!number) {
    if (status) status->SetText("The term needs digits");
    if (termField) termField->SetText(std::to_string(term));
    return;
  }
  term = *number;
  if (termField && termField->GetText() != text) termField->SetText(text);
}

// Ids outside 0 to 3 become 0. boardID and g_practiceBoard must change together: the view colours
// itself from the first, and the installed board source returns the second.
void PracticeView::SelectBoard(int id) {
  boardID = (id >= 0 && id <= 3) ? id : 0;
  g_practiceBoard = boardID;
  ApplyBoardColours();
}

// Works before a puzzle exists as well as during one, since each part is coloured only if it is
// present.
void PracticeView::ApplyBoardColours() {
  const Board& board = Board::Get(boardID);
  if (background) background->color = Colors::ChangeColorCodeToColor(board.BackgroundColor);
  if (header) header->color = Colors::ChangeColorCodeToColor(board.HeaderColor);
  // The board's text colour where it reads on what is behind it.
  const std::pair<const char*, const std::string*> labels[] = {
      {"Header/Title", &board.HeaderColor}, {"Header/Status", &board.HeaderColor}, {"SourceRow/Source", &board.BackgroundColor}};
  for (const auto& [path, behind] : labels)
    if (Node* n = GetNode()->Find(path))
      if (Text* t = n->GetComponent<Text>()) t->color = Colors::TextColorOn(board, *behind);
  if (!stageManager) return;
  // Recolour what is on screen so a half-solved field keeps its pieces.
  for (int r = 0; r < stageManager->Panels.Rows(); ++r) {
    for (int c = 0; c < stageManager->Panels.Cols(); ++c) {
      auto* grid = dynamic_cast<GridPanel*>(stageManager->Panels(r, c));
      // The cast gives null for an empty place as well as for a panel of another kind, and both
      // are skipped.
      if (!grid) continue;
      grid->SetPanelNum(grid->PanelNum());  // the board's mine
      grid->SetColor(boardID);
    }
  }
  if (Node* stock = stageManager->BlockStockAreas)
    if (Image* image = stock->GetComponent<Image>())
      image->color = Colors::ChangeColorCodeToColor(board.BlockAreaColor);
  // ApplyPieceColor is given no board id, which is why SelectBoard sets g_practiceBoard before
  // calling this method.
  for (Block* b : StageManager::blockList) b->ApplyPieceColor();
}

// First makes the puzzle current, then rebuilds the field and blocks from it. If making it throws,
// the method returns false before touching the field, so the earlier pieces stay on screen.
bool PracticeView::Generate() {
  if (!stageManager) return false;
  ++generation_;
  try {
    if (IsSoloSource()) {
      GameMode::ChangeGameMode(GameMode::Mode::SoloPlayMode);
      SoloPlayDataBase::SetTriedLevel(SoloLevel());
      SoloPlayDataBase::SetCurrentPuzzleData(SoloLevel(), term);
    } else {
      // Practice puzzles are played locally: nothing is sent anywhere.
      GameMode::ChangeGameMode(GameMode::Mode::TutorialMode);
      const PuzzlePackage& package = *RandomMatchPuzzleData::puzzlePackageList[static_cast<std::size_t>(sourceIndex / 6)];
      const auto parameters = package.MainAndSuddenDeathParameters();
      // Adding 7919 per generation gives two calls within the same millisecond different seeds.
      // The mask keeps the low 31 bits, so the value fits a non-negative int32.
      Random::InitState(static_cast<std::int32_t>((Time::UtcNowMilliseconds() + generation_ * 7919) & 0x7fffffff));
      StageGenerator generator;
      // Indexes 0 to 4 are the main puzzles and 5 the sudden death, the same split that SourceName
      // displays.
      generator.GenerateStage(parameters[static_cast<std::size_t>(sourceIndex % 6)], true);
      // A copy owns its answers, which the next generation would rewrite.
      PuzzleData::SetCurrentPuzzle(std::make_shared<PuzzleData>(*generator.MakePuzzleData()));
    }
  } catch (const std::exception&) {
    if (status) status->SetText("Generation failed");
    return false;
  }
  stageManager->CreateField();
  stageManager->CreateBlocks();
  UsedBlocks::Initialize();
  if (controller) {
    // Cleared so that solving the new puzzle is shown again; the controller is then made the
    // current game manager.
    controller->isCleared = false;
    controller->SetCurrentGameManager();
  }
  if (status) {
    status->SetText(SourceName());
    status->GetNode()->SetLocalScale(1.0f);
  }
  return true;
}

// Past the last source SelectSource wraps round to the first. A failure needs no handling here,
// since Generate reports it in the status text.
void PracticeView::NextPuzzle() {
  SelectSource(sourceIndex + 1);
  Generate();
}

// Keeps the same puzzle and only undoes the player's moves. The used-block record, the solo answer
// in progress and isCleared are reset with the pieces, so the puzzle can be solved and shown as
// cleared again.
void PracticeView::ResetPieces() {
  if (!stageManager) return;
  stageManager->MoveAllBlocksToInitialPosition();
  UsedBlocks::Initialize();
  if (IsSoloSource()) SoloPlayDataBase::InitTempAnswer();
  if (controller) controller->isCleared = false;
  if (status) status->SetText(SourceName());
}

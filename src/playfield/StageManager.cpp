/*
 * Builds the playfield's nodes from the current puzzle and keeps two tables of the puzzle's size,
 * one of cell objects and one of covered cells. CreateField sizes both tables, so it has to run
 * for a new puzzle before coverage is read. The clear is judged by comparing the covered table
 * with the playable cells. An answer display moves the pieces, waits in a sequence and then
 * judges, with isInterval blocking a second start meanwhile. The overloads that take a container
 * draw copies and leave both tables and the live piece list alone.
 */
#include "playfield/StageManager.h"

#include <algorithm>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/LayoutGroup.h"
#include "engine/Node.h"
#include "match/core/GameManager.h"
#include "platform/AppManager.h"
#include "playfield/FieldEvents.h"
#include "playfield/BasePanel.h"
#include "playfield/BlankPanel.h"
#include "playfield/Block.h"
#include "playfield/Board.h"
#include "playfield/Colors.h"
#include "playfield/GridPanel.h"
#include "puzzle/UsedBlocks.h"

std::vector<Block*> StageManager::blockList;
std::function<bool()> StageManager::isDevelopEnvironment = StageManager::IsDevelopBuild;
Ref<StageManager> StageManager::s_instance;

namespace {

const BoolTable& NoPanelTypes() {
  static const BoolTable table(1, 1, false);
  return table;
}
const IntTable& NoBombs() {
  static const IntTable table(1, 1, -1);
  return table;
}

std::unique_ptr<Node> DefaultSlot() {
  auto slot = std::make_unique<Node>("Slot");
  slot->SetSizeDelta({200, 200});
  return slot;
}

// Settles the children's places within the current call. A container without a GridLayout is left
// as it is.
void ApplyLayoutNow(Node* container) {
  if (!container) return;
  if (auto* layout = container->GetComponent<GridLayout>()) layout->ApplyLayout();
}

}  // namespace

void StageManager::ResetForTests() {
  blockList.clear();
  isDevelopEnvironment = IsDevelopBuild;
  s_instance = Ref<StageManager>();
}

bool StageManager::IsDevelopBuild() { return AppManager::DevelopmentAidsShown(); }

// Templates already supplied are kept, and the built-in ones fill the gaps. Creating cells or
// blocks calls these templates unchecked, so Awake has to come first.
void StageManager::Awake() {
  s_instance = Ref<StageManager>(this);
  if (!gridPanelTemplate) gridPanelTemplate = GridPanel::Build;
  if (!blankPanelTemplate) blankPanelTemplate = BlankPanel::Build;
  if (!blockTemplate) blockTemplate = Block::Build;
  if (!stockSlotTemplate) stockSlotTemplate = DefaultSlot;
  if (debugButton) {
    // A development aid: not shown at all in other builds.
    debugButton->GetNode()->SetActive(IsDevelopEnvironment());
    // The handler holds a Ref instead of a bare this, so a click that arrives after the manager is
    // gone finds null and does nothing.
    Ref<StageManager> self(this);
    debugButton->onClick += [self] {
      StageManager* m = self.Get();
      if (!m || !IsDevelopEnvironment() || m->isInterval) return;
      m->debugButton->interactable = false;
      m->StartAnswerDisplay();
    };
  }
}

void StageManager::OnDestroy() {
  // Unregisters only itself: if a newer manager has already taken the instance in its Awake, that
  // one stays registered.
  if (s_instance.Get() == this) s_instance = Ref<StageManager>();
}

int StageManager::RowCount() const {
  return PuzzleData::CurrentPuzzleData ? PuzzleData::CurrentPuzzleData->RowCount : -1;
}
int StageManager::ColCount() const {
  return PuzzleData::CurrentPuzzleData ? PuzzleData::CurrentPuzzleData->ColCount : -1;
}
const BoolTable& StageManager::PanelTypeTable() const {
  auto& p = PuzzleData::CurrentPuzzleData;
  return p && p->PanelTypeTable ? *p->PanelTypeTable : NoPanelTypes();
}
const IntTable& StageManager::BombDistributionTable() const {
  auto& p = PuzzleData::CurrentPuzzleData;
  return p && p->BombDistributionTable ? *p->BombDistributionTable : NoBombs();
}

BasePanel* StageManager::PanelAt(int row, int column) const {
  return Panels.Contains(row, column) ? Panels(row, column) : nullptr;
}

bool StageManager::IsUsed(int row, int column) const {
  return UsedPanelTable.Contains(row, column) && UsedPanelTable(row, column);
}

// Nodes leave the layout at once and are freed at the end of the frame, so a
// handler further up the stack never loses its node.
void StageManager::Discard(Node* node) {
  if (!node) return;
  node->SetActive(false);
  node->Destroy();
}

void StageManager::InitializeField() {
  // The old cells are reached through Panels, so they must be discarded before the table is
  // replaced below. The loop uses the old table's size, not the new puzzle's.
  for (int r = 0; r < Panels.Rows(); ++r)
    for (int c = 0; c < Panels.Cols(); ++c)
      if (BasePanel* p = Panels(r, c)) Discard(p->GetNode());
  for (Node* n : paddingPanelList) Discard(n);
  paddingPanelList.clear();
  // Without a puzzle both counts are -1; clamping to 0 gives empty tables.
  int rows = std::max(0, RowCount()), cols = std::max(0, ColCount());
  Panels = Table<BasePanel*>(rows, cols, nullptr);
  UsedPanelTable = BoolTable(rows, cols, false);
}

void StageManager::AdjustFieldTransform() {
  if (!Field) return;
  Vec2 p = Field->LocalPosition();
  int cols = ColCount();
  // An odd width cannot be centred among 8 columns by whole cells. With 5 columns CreateField puts
  // one filler on the left and two on the right, so the puzzle sits half a cell (62.5 of 125) too
  // far left, and this shift evens it out. x is overwritten, y is kept.
  p.x = (cols < 0 || cols % 2 == 1) ? OddColumnOffset : 0.0f;
  Field->SetLocalPosition(p);
}

std::unique_ptr<Node> StageManager::MakeBlankPanel() const {
  auto node = blankPanelTemplate();
  if (auto* p = node->GetComponent<BasePanel>()) p->SetPanelNum(-1);
  return node;
}

// The tables are indexed (row, column), but the edge tests take x = column first, hence (r, c) for
// the number and (c, r) for the edges. The node is returned without a parent; the caller adds it.
std::unique_ptr<Node> StageManager::MakeGridPanel(int r, int c, int boardID) const {
  auto node = gridPanelTemplate();
  auto* p = node->GetComponent<GridPanel>();
  if (!p) return node;
  p->SetPanelNum(BombDistributionTable()(r, c));
  p->SetActiveUppderEdge(IsUpperGridPanel(c, r), IsUpperRightGridPanelExist(c, r), IsUpperLeftGridPanelExist(c, r));
  p->SetActiveLowerEdge(IsLowerGridPanel(c, r), IsLowerRightGridPanelExist(c, r), IsLowerLeftGridPanelExist(c, r));
  p->SetActiveRightEdge(IsRightGridPanel(c, r));
  p->SetActiveLeftEdge(IsLeftGridPanel(c, r));
  p->SetColor(boardID);
  return node;
}

void StageManager::CreateField() {
  // Runs before the check for Field, so the tables match the puzzle even when there is no node to
  // draw in.
  InitializeField();
  AdjustFieldTransform();
  if (!Field) return;
  const int rows = std::max(0, RowCount()), cols = std::max(0, ColCount());
  // Fillers on the left; the right side takes the rest. For 6 columns pad is 1 and j = 1..6 are
  // puzzle cells; for 5 columns pad is 1 and j = 1..5 are.
  const int pad = (DisplayColumns - cols) / 2;
  const int boardID = Board::CurrentBoardID();
  const BoolTable& types = PanelTypeTable();
  for (int r = 0; r < rows; ++r) {
    for (int j = 0; j < DisplayColumns; ++j) {
      if (j < pad || j >= pad + cols) {
        Node* filler = Field->AddChild(MakeBlankPanel());
        filler->SetName("Padding");
        // Fillers have no place in Panels, so this list is what lets InitializeField discard them.
        paddingPanelList.push_back(filler);
        continue;
      }
      const int c = j - pad;
      Node* cell = types(r, c) ? Field->AddChild(MakeGridPanel(r, c, boardID)) : Field->AddChild(MakeBlankPanel());
      cell->SetName("Panel_" + std::to_string(r) + "_" + std::to_string(c));
      Panels(r, c) = cell->GetComponent<BasePanel>();
    }
  }
  ApplyLayoutNow(Field);
}

std::vector<Block*> StageManager::FillStock(Node* container, std::vector<Node*>& slots, bool touchable,
                                            bool isMyPiece) {
  // The old slots go before the checks below, so a call without a puzzle still empties the stock.
  for (Node* s : slots) Discard(s);
  slots.clear();
  std::vector<Block*> blocks;
  auto puzzle = PuzzleData::CurrentPuzzleData;
  if (!container || !puzzle) return blocks;
  if (auto* image = container->GetComponent<Image>())
    image->color = Colors::ChangeColorCodeToColor(Board::Current().BlockAreaColor, Board::defaultBoard.BlockAreaColor);
  const int count = static_cast<int>(puzzle->PiecePackage.size());
  for (int i = 0; i < count; ++i) {
    Node* slot = container->AddChild(stockSlotTemplate());
    slot->SetName("Slot" + std::to_string(i));
    slots.push_back(slot);
  }
  // Slots are all created and laid out before a block goes in, so each slot already has its final
  // place when SetInit runs on its block.
  ApplyLayoutNow(container);
  for (int i = 0; i < count; ++i) {
    auto node = blockTemplate();
    Block* block = node->GetComponent<Block>();
    block->pieceType = puzzle->PiecePackage[static_cast<std::size_t>(i)]->pieceType;
    block->isClickAndDragTarget = touchable;
    slots[static_cast<std::size_t>(i)]->AddChild(std::move(node));
    // The index in PiecePackage ties a block to its piece; Update relies on the same order for the
    // opponent's blocks.
    block->SetInit(i, isMyPiece);
    blocks.push_back(block);
  }
  return blocks;
}

void StageManager::CreateBlocks() {
  // Emptied first so that the list holds no old blocks while FillStock discards their slots.
  blockList.clear();
  blockList = FillStock(BlockStockAreas, BlockStockAreasList, true, true);
}

void StageManager::ClearBlocks() {
  for (Node* s : BlockStockAreasList) Discard(s);
  BlockStockAreasList.clear();
  blockList.clear();
}

void StageManager::CreateOpponentBlocks() {
  OpponentBlockList = FillStock(opponentBlockStockArea, opponentBlockStockAreasList, false, false);
}

bool StageManager::IsCleared() const {
  // Without a puzzle there is nothing to have solved.
  if (!PuzzleData::CurrentPuzzleData) return false;
  // Only playable cells count; a blank cell may stay uncovered.
  const BoolTable& types = PanelTypeTable();
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c)
      if (types(r, c) && !IsUsed(r, c)) return false;
  return true;
}

void StageManager::MoveBlocksToAnswerPosition() {
  auto puzzle = PuzzleData::CurrentPuzzleData;
  if (!puzzle) return;
  // Copy: a block that is destroyed meanwhile leaves the list.
  auto blocks = blockList;
  for (Block* b : blocks) b->MoveToAnswerPosition(*puzzle);
}

void StageManager::MoveAllBlocksToInitialPosition() {
  auto blocks = blockList;
  for (Block* b : blocks) b->MoveToInitialPositionWithAnimation();
  // Wiped as a whole after the blocks were told to move, so IsUsed reads false everywhere once
  // this returns.
  for (int r = 0; r < UsedPanelTable.Rows(); ++r)
    for (int c = 0; c < UsedPanelTable.Cols(); ++c) UsedPanelTable(r, c) = false;
}

StepSequence StageManager::JudgeClear() {
  co_await WaitSeconds(1.0);
  // The button and isInterval are released before the judgement, whatever its result. The wait
  // comes first, so IsCleared reads the table as it stands one second after the start.
  if (debugButton) debugButton->interactable = true;
  isInterval = false;
  if (IsCleared()) {
    FieldEvents::Raise(FieldEvent::Cleared);
    // The event is raised before the game manager is told; with no current game manager the event
    // is all that happens.
    if (GameManager* gm = GameManager::CurrentGameManager()) gm->OnSolvedPuzzle();
  }
}

void StageManager::StartAnswerDisplay() {
  if (!PuzzleData::CurrentPuzzleData) {
    // The click handler has already disabled the button, and JudgeClear will not run to enable it
    // again.
    if (debugButton) debugButton->interactable = true;
    return;
  }
  // Set before the pieces move, so Update does not start another display while Space is held.
  isInterval = true;
  MoveBlocksToAnswerPosition();
  StartSequence(JudgeClear());
}

void StageManager::Update() {
  // Checked each frame because the predicate can be replaced or change its answer after Awake.
  if (debugButton && debugButton->GetNode()->ActiveSelf() != IsDevelopEnvironment())
    debugButton->GetNode()->SetActive(IsDevelopEnvironment());
  if (IsDevelopEnvironment() && Input::GetKey(Key::Space) && !isInterval) StartAnswerDisplay();
  const auto& used = UsedBlocks::OpponentUsedBlocksList;
  for (std::size_t a = 0; a < OpponentBlockList.size(); ++a) {
    // A block is matched by its list index: with 0 and 3 in the used list, blocks 0 and 3 are
    // marked and the others unmarked. Both cases are sent each frame, so a piece taken back is
    // unmarked too.
    bool isUsed = std::find(used.begin(), used.end(), static_cast<int>(a)) != used.end();
    OpponentBlockList[a]->UpdateIsUsedOpponentPiece(isUsed);
    OpponentBlockList[a]->UpdateOpponentPieceColor();
  }
}

// Draws the puzzle without fillers, so the layout's column count is set to the puzzle's own width,
// at least 1. New cells are added after any children the container already has.
void StageManager::CreateField(Node* container) {
  if (!container) return;
  const int rows = std::max(0, RowCount()), cols = std::max(0, ColCount());
  const int boardID = Board::CurrentBoardID();
  const BoolTable& types = PanelTypeTable();
  if (auto* layout = container->GetComponent<GridLayout>()) {
    layout->constraint = GridLayout::Constraint::FixedColumnCount;
    layout->constraintCount = std::max(1, cols);
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) container->AddChild(types(r, c) ? MakeGridPanel(r, c, boardID) : MakeBlankPanel());
  ApplyLayoutNow(container);
}

void StageManager::CreateBlocks(Node* container) {
  // This list starts empty and is dropped on return, so FillStock discards nothing and the live
  // stock keeps its slots.
  std::vector<Node*> slots;
  copiedBlockList = FillStock(container, slots, false, true);
}

// --- Edge tests (x = column, y = row) ---------------------------------------

bool StageManager::IsUpperGridPanel(int x, int y) const { return y == 0 || !PanelTypeTable()(y - 1, x); }
// True means the side needs an outline, not that a cell lies there. The border test must stay
// first: with 6 rows, y = 5 returns true without reading row 6 of the table.
bool StageManager::IsLowerGridPanel(int x, int y) const {
  return y == RowCount() - 1 || !PanelTypeTable()(y + 1, x);
}
bool StageManager::IsRightGridPanel(int x, int y) const {
  return x == ColCount() - 1 || !PanelTypeTable()(y, x + 1);
}
bool StageManager::IsLeftGridPanel(int x, int y) const { return x == 0 || !PanelTypeTable()(y, x - 1); }
// Here true does mean a playable cell, and a diagonal outside the table counts as none. The strip
// then reaches past that corner.
bool StageManager::IsUpperRightGridPanelExist(int x, int y) const {
  if (y == 0 || x == ColCount() - 1) return false;
  return PanelTypeTable()(y - 1, x + 1);
}
bool StageManager::IsUpperLeftGridPanelExist(int x, int y) const {
  if (x == 0 || y == 0) return false;
  return PanelTypeTable()(y - 1, x - 1);
}
bool StageManager::IsLowerRightGridPanelExist(int x, int y) const {
  if (y == RowCount() - 1 || x == ColCount() - 1) return false;
  return PanelTypeTable()(y + 1, x + 1);
}
bool StageManager::IsLowerLeftGridPanelExist(int x, int y) const {
  if (x == 0 || y == RowCount() - 1) return false;
  return PanelTypeTable()(y + 1, x - 1);
}

std::vector<Answer> StageManager::CurrentPlacement() {
  std::vector<Answer> placement;
  if (!PuzzleData::CurrentPuzzleData) return placement;
  // All entries start as unused, so a piece in the stock or no longer in blockList keeps (0, -1,
  // -1).
  placement.assign(PuzzleData::CurrentPuzzleData->PiecePackage.size(), Answer());
  for (const Block* b : blockList) {
    if (!b || !b->isPlacedOnField || b->pieceID < 0 || b->pieceID >= static_cast<int>(placement.size())) continue;
    // The pair is swapped: a block with position {2, 5} is stored as x = 5, y = 2.
    placement[static_cast<std::size_t>(b->pieceID)] = Answer(b->Rotation(), b->position.second, b->position.first);
  }
  return placement;
}

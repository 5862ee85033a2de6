#pragma once
// Lays the current puzzle out on the screen: one cell per table cell in an
// 8-column field, the local player's pieces in their stock, the opponent's
// pieces greyed in a second stock. Keeps the table of covered cells that the
// pieces fill and empty, judges the clear, moves the pieces to the answers
// or back to the stock, and draws static copies for the share picture.

#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/Table.h"

class BasePanel;
class Block;
class Button;
class Node;

class StageManager : public Component {
 public:
  static constexpr int DisplayColumns = 8;
  static constexpr float OddColumnOffset = 62.5f;

  // Templates and containers, supplied with the screen definition.
  using Template = std::function<std::unique_ptr<Node>()>;
  Template gridPanelTemplate;
  Template blankPanelTemplate;
  Template blockTemplate;
  Template stockSlotTemplate;
  Node* Field = nullptr;
  Node* BlockStockAreas = nullptr;
  Node* opponentBlockStockArea = nullptr;
  Button* debugButton = nullptr;

  // Runtime state.
  Table<BasePanel*> Panels;
  std::vector<Node*> paddingPanelList;
  BoolTable UsedPanelTable;
  // The local player's blocks in piece order; a block leaves it when destroyed.
  static std::vector<Block*> blockList;
  std::vector<Block*> OpponentBlockList;
  std::vector<Node*> BlockStockAreasList;
  std::vector<Node*> opponentBlockStockAreasList;
  // Static copies drawn by CreateBlocks(container).
  std::vector<Block*> copiedBlockList;
  bool isInterval = false;

  // Development aids (answer display by space key and debug button) run only
  // where this says so: by default outside Production, like every other
  // development aid (AppManager::DevelopmentAidsShown).
  static std::function<bool()> isDevelopEnvironment;
  static bool IsDevelopEnvironment() { return isDevelopEnvironment && isDevelopEnvironment(); }
  static bool IsDevelopBuild();

  // The one field of the screen (null when there is none).
  static StageManager* Instance() { return s_instance.Get(); }
  static void ResetForTests();

  int RowCount() const;
  int ColCount() const;
  const BoolTable& PanelTypeTable() const;
  const IntTable& BombDistributionTable() const;
  PuzzleDataPtr CurrentPuzzleData() const { return PuzzleData::CurrentPuzzleData; }

  void CreateField();
  void CreateBlocks();
  void CreateOpponentBlocks();
  // Empties the local stock and the piece list (between puzzles of a match).
  void ClearBlocks();
  bool IsCleared() const;
  // Where each piece of the current puzzle lies, in piece-list order: its
  // rotation index and root cell, or unused (0, -1, -1) in the stock. What a
  // solving device sends with its solve, for the other device to check.
  static std::vector<Answer> CurrentPlacement();
  void MoveBlocksToAnswerPosition();
  void MoveAllBlocksToInitialPosition();
  StepSequence JudgeClear();

  // Static copies of the current puzzle in other containers (share picture).
  void CreateField(Node* container);
  void CreateBlocks(Node* container);

  // Edge tests at column x, row y of a playable cell.
  bool IsUpperGridPanel(int x, int y) const;
  bool IsLowerGridPanel(int x, int y) const;
  bool IsRightGridPanel(int x, int y) const;
  bool IsLeftGridPanel(int x, int y) const;
  bool IsUpperRightGridPanelExist(int x, int y) const;
  bool IsUpperLeftGridPanelExist(int x, int y) const;
  bool IsLowerRightGridPanelExist(int x, int y) const;
  bool IsLowerLeftGridPanelExist(int x, int y) const;

  // The cell object at [row, column], or null outside the field.
  BasePanel* PanelAt(int row, int column) const;
  // Whether [row, column] is covered by a local piece (false outside).
  bool IsUsed(int row, int column) const;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void InitializeField();
  void AdjustFieldTransform();
  std::unique_ptr<Node> MakeGridPanel(int row, int column, int boardID) const;
  std::unique_ptr<Node> MakeBlankPanel() const;
  void StartAnswerDisplay();
  std::vector<Block*> FillStock(Node* container, std::vector<Node*>& slots, bool touchable, bool isMyPiece);
  static void Discard(Node* node);

  static Ref<StageManager> s_instance;
};

/*
 * Assembles the playfield's node tree from a layout description and hands its parts to a
 * StageManager on the root. The field and the local stock are always made, while the opponent's
 * stock and the debug button depend on flags. The manager is added last, once the nodes it points
 * to exist.
 */
#include "playfield/PlayfieldBuilder.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/LayoutGroup.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "playfield/StageManager.h"

namespace {

// Both stock areas come from here and differ only in place, slot size and column count. With the
// default layout, 5 slots of 200 and 10 slots of 100 each take 1000 of the 1040 width.
Node* MakeStock(Node* parent, const char* name, Vec2 center, Vec2 size, Vec2 slot, int columns) {
  Node* stock = parent->CreateChild(name);
  stock->SetSizeDelta(size);
  stock->SetLocalPosition(center);
  auto* background = stock->AddComponent<Image>();
  background->raycastTarget = false;
  auto* layout = stock->AddComponent<GridLayout>();
  layout->constraint = GridLayout::Constraint::FixedColumnCount;
  layout->constraintCount = columns;
  layout->cellSize = slot;
  layout->centerHorizontally = true;
  return stock;
}

}  // namespace

std::unique_ptr<Node> BuildPlayfield(const PlayfieldLayout& layout) {
  auto root = std::make_unique<Node>("Playfield");
  root->Stretch();

  Node* field = root->CreateChild("Field");
  // The size has to match the grid: 8 cells of 125 make 1000 each way. Changing one without the
  // other shifts the cells against the field.
  field->SetSizeDelta({1000, 1000});
  field->SetLocalPosition(layout.fieldCenter);
  auto* cells = field->AddComponent<GridLayout>();  // rows of 8 cells of 125
  cells->constraint = GridLayout::Constraint::FixedColumnCount;
  cells->constraintCount = StageManager::DisplayColumns;
  cells->cellSize = {125, 125};

  Node* stock = MakeStock(root.get(), "BlockStockAreas", layout.stockCenter, layout.stockSize, layout.slotSize,
                          layout.stockColumns);
  // Stays null when the layout leaves the part out, and the manager is given that null, as with
  // the debug button below.
  Node* opponent = nullptr;
  if (layout.withOpponentStock)
    opponent = MakeStock(root.get(), "OpponentBlockStockArea", layout.opponentStockCenter, layout.opponentStockSize,
                         layout.opponentSlotSize, layout.opponentStockColumns);

  Button* debug = nullptr;
  if (layout.withDebugButton) {
    Node* b = root->CreateChild("DebugButton");
    b->SetSizeDelta(layout.debugButtonSize);
    b->SetLocalPosition(layout.debugButtonCenter);
    b->AddComponent<Image>()->color = Color(1, 1, 1, 0.85f);
    debug = b->AddComponent<Button>();
    Node* label = b->CreateChild("Label");
    label->Stretch();
    auto* text = label->AddComponent<Text>("Answer", 34);
    text->color = Color(0.2f, 0.2f, 0.2f, 1);
    // The label covers the whole button, so it must let presses through to it.
    text->raycastTarget = false;
  }

  auto* manager = root->AddComponent<StageManager>();
  // These are plain pointers into the tree under root, valid only as long as that tree lives. They
  // are set after AddComponent returns, so the manager's constructor cannot use them.
  manager->Field = field;
  manager->BlockStockAreas = stock;
  manager->opponentBlockStockArea = opponent;
  manager->debugButton = debug;
  return root;
}

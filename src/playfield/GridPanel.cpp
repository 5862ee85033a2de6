/*
 * Builds the node tree of a cell and later switches its content, border strips and colours. Build
 * fills in the part pointers that the other methods work on; the strip setters use theirs
 * unchecked. SetPanelNum decides whether the mine has art, and SetColor reads that decision, so
 * the number has to be set before the colours.
 */
#include "playfield/GridPanel.h"

#include <string>

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "playfield/Board.h"
#include "playfield/Colors.h"

namespace {

// The images ignore raycasts, so they do not catch touches meant for what lies behind or around
// them.
Image* AddImage(Node* parent, const char* name, Color color, bool stretch) {
  Node* n = parent->CreateChild(name);
  if (stretch) n->Stretch();
  Image* image = n->AddComponent<Image>();
  image->color = color;
  image->raycastTarget = false;
  return image;
}

}  // namespace

// The caller owns the returned node. Number and mine are both created here, and SetPanelNum later
// chooses which one shows.
std::unique_ptr<Node> GridPanel::Build() {
  auto node = std::make_unique<Node>("GridPanel");
  node->SetSizeDelta({blockEdgeLength, blockEdgeLength});
  GridPanel* panel = node->AddComponent<GridPanel>();
  panel->cellImage = AddImage(node.get(), "CellImage", Color::White(), true);
  panel->mineImage = AddImage(node.get(), "MineImage", Color::White(), false);
  panel->mineImage->GetNode()->SetSizeDelta({84, 84});
  panel->mineImage->preserveAspect = true;
  Node* label = node->CreateChild("PanelNumLabel");
  label->Stretch();
  panel->panelNumLabel = label->AddComponent<Text>("", 72);
  panel->panelNumLabel->raycastTarget = false;
  panel->upperEdge = AddImage(node.get(), "UpperEdge", Color::Black(), true);
  panel->lowerEdge = AddImage(node.get(), "LowerEdge", Color::Black(), true);
  panel->rightEdge = AddImage(node.get(), "RightEdge", Color::Black(), true);
  panel->leftEdge = AddImage(node.get(), "LeftEdge", Color::Black(), true);
  return node;
}

// Can be called repeatedly on the same cell: a positive value clears the mine, zero or less clears
// the text. The art follows the current board, which may be a previewed one, while SetColor uses
// the board it is given.
void GridPanel::SetPanelNum(int value) {
  panelNum_ = value;
  if (panelNumLabel) panelNumLabel->SetText(value <= 0 ? std::string() : std::to_string(value));
  if (!mineImage) return;
  mineImage->GetNode()->SetActive(value <= 0);
  if (value > 0) return;
  mineImage->sprite = Resources::LoadSprite(Board::CurrentSkinPath("Mine"));
  // Without the art a mine is a dark diamond.
  Node* mine = mineImage->GetNode();
  // Size and rotation are set in both branches, since an earlier call may have left the other
  // shape. A square of 54 turned by 45 degrees is about 76 across, close to the 84 of the art.
  if (mineImage->sprite) {
    mine->SetSizeDelta({84, 84});
    mine->SetLocalRotation(0);
  } else {
    mine->SetSizeDelta({54, 54});
    mine->SetLocalRotation(45);
  }
}

// Offsets count from the cell's stretched corners, so a bottom offset of 125 starts the strip at
// the cell's top side and a top offset of 20 ends it 20 above. The strip thus lies outside the
// cell. The extra 5 at each end fills the corner, and is dropped where a playable diagonal cell
// occupies that side.
void GridPanel::SetActiveUppderEdge(bool isActive, bool isUpperRightGridExist, bool isUpperLeftGridExist) {
  Node* n = upperEdge->GetNode();
  n->SetActive(isActive);
  n->Stretch();
  n->SetOffsetMin({isUpperLeftGridExist ? 0 : -edgeThickness, blockEdgeLength});
  n->SetOffsetMax({isUpperRightGridExist ? 0 : edgeThickness, upperEdgeThickness});
}

void GridPanel::SetActiveLowerEdge(bool isActive, bool isLowerRightGridExist, bool isLowerLeftGridExist) {
  Node* n = lowerEdge->GetNode();
  n->SetActive(isActive);
  n->Stretch();
  n->SetOffsetMin({isLowerLeftGridExist ? 0 : -edgeThickness, -edgeThickness});
  n->SetOffsetMax({isLowerRightGridExist ? 0 : edgeThickness, -blockEdgeLength});
}

// The side strips keep to the cell's own height; the corners are left to the top and bottom
// strips.
void GridPanel::SetActiveRightEdge(bool isActive) {
  Node* n = rightEdge->GetNode();
  n->SetActive(isActive);
  n->Stretch();
  n->SetOffsetMin({blockEdgeLength, 0});
  n->SetOffsetMax({edgeThickness, 0});
}

void GridPanel::SetActiveLeftEdge(bool isActive) {
  Node* n = leftEdge->GetNode();
  n->SetActive(isActive);
  n->Stretch();
  n->SetOffsetMin({-edgeThickness, 0});
  n->SetOffsetMax({-blockEdgeLength, 0});
}

// Art keeps the tint the image already has, white from Build. If this ran before SetPanelNum
// loaded the art, the mine colour would stay on it as a tint.
void GridPanel::SetColor(int boardID) {
  const Board& board = Board::Get(boardID);
  const Board& fallback = Board::defaultBoard;
  Color number = Colors::ChangeColorCodeToColor(board.NumberColor, fallback.NumberColor);
  Color edge = Colors::ChangeColorCodeToColor(board.EdgeColor, fallback.EdgeColor);
  Color cell = Colors::ChangeColorCodeToColor(board.CellColor, fallback.CellColor);
  if (panelNumLabel) panelNumLabel->color = number;
  for (Image* e : {upperEdge, lowerEdge, rightEdge, leftEdge})
    if (e) e->color = edge;
  if (cellImage) cellImage->color = cell;
  // The plain mine takes the mine colour so it reads on every board.
  if (mineImage && !mineImage->sprite) mineImage->color = Colors::MineColor(board);
}

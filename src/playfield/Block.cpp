/*
 * Moves one puzzle piece between its stock slot and the field, and shows the opponent's pieces and
 * the answers with the same code. pieceType must be chosen before SetInit, which looks up the
 * shape and lays out cells, art and touch area. A drag runs through OnBeginDrag, OnDrag and
 * OnEndDrag; the last one frees the old cells, tests the new ones and either marks them in
 * StageManager's table or sends the piece home. Game state (position, degree, isPlacedOnField)
 * changes at once while tweens move only the picture. isChangeScaleInterval holds off the
 * per-frame scale rule while a tween runs.
 */
#include "playfield/Block.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "match/core/GameManager.h"
#include "match/core/GameMode.h"
#include "playfield/BasePanel.h"
#include "playfield/Colors.h"
#include "playfield/FieldEvents.h"
#include "playfield/StageManager.h"
#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/PuzzleRule.h"
#include "puzzle/UsedBlocks.h"

bool Block::s_isRightHandedRotation = false;
Event<> Block::OnClickEvent;
Event<> Block::OnDragEvent;
Event<> Block::OnFailToFillEvent;
std::function<void(const std::vector<int>&)> Block::sendUsedBlocks;
std::function<void(int, int, int)> Block::recordSoloAnswer;

namespace {

constexpr float kCell = static_cast<float>(OminoLength);
// Cells are drawn a little smaller than their pitch so the shape reads.
constexpr float kOminoDrawn = 119;

// Counterclockwise with y upwards: (1, 0) turned by 90 degrees becomes (0, 1).
Vec2 RotateVector(Vec2 v, float degrees) {
  float rad = degrees * 3.14159265358979f / 180.0f;
  float c = std::cos(rad), s = std::sin(rad);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

void Block::ResetForTests() {
  s_isRightHandedRotation = false;
  OnClickEvent.Clear();
  OnDragEvent.Clear();
  OnFailToFillEvent.Clear();
  sendUsedBlocks = nullptr;
  recordSoloAnswer = nullptr;
}

std::unique_ptr<Node> Block::Build() {
  auto node = std::make_unique<Node>("Block");
  node->SetSizeDelta({kCell, kCell});
  Block* block = node->AddComponent<Block>();
  block->selfCanvas = node->AddComponent<DrawLayer>();
  block->selfCanvas->overrideSorting = false;

  Node* touch = node->CreateChild("TouchArea");
  // Starts empty; ExtendTouchArea later sizes it from the slot, which is not known here.
  touch->SetSizeDelta({0, 0});
  block->touchArea = touch->AddComponent<Image>();
  block->touchArea->color = Color::Clear();

  Node* shape = node->CreateChild("ImageWithShadowArea");
  block->imageWithShadowArea = shape->AddComponent<Image>();
  block->imageWithShadowArea->raycastTarget = false;

  // Enough cells for the largest piece; SetInit switches off those that the shape doesn't use.
  for (int i = 0; i < OminoCount; ++i) {
    Node* cell = node->CreateChild("Omino" + std::to_string(i));
    cell->SetSizeDelta({kOminoDrawn, kOminoDrawn});
    block->Ominos.push_back(cell->AddComponent<Image>());
  }
  return node;
}

Color Block::PieceColor() const { return Colors::GetPieceColor(pieceID); }

Vec2 Block::SlotPositionFor(int degreeValue) const {
  if (!piece) return {0, 0};
  Vec2 centre{piece->CentralCoordinateX(), piece->CentralCoordinateY()};
  // The origin is the root cell, not the middle of the shape, so the middle is turned with the
  // piece, shrunk to stock size and subtracted. A centre of (125, 0) at degree 1 turns to (0, 125)
  // and gives the position (0, -37.5).
  return -RotateVector(centre, static_cast<float>(degreeValue) * 90.0f) * StockScale;
}

void Block::SetInit(int id, bool isMyPieceValue) {
  pieceID = id;
  isMyPiece = isMyPieceValue;
  piece = FindCataloguePiece(pieceType);
  BlockChildren = piece ? piece->blocks : std::span<const Cell>();
  Node* node = GetNode();

  const bool touchable = isClickAndDragTarget;
  for (std::size_t b = 0; b < Ominos.size(); ++b) {
    Node* cell = Ominos[b]->GetNode();
    if (b >= BlockChildren.size()) {
      cell->SetActive(false);
      continue;
    }
    cell->SetActive(true);
    cell->SetLocalPosition({BlockChildren[b].x * kCell, BlockChildren[b].y * kCell});
    Ominos[b]->raycastTarget = touchable;
  }

  if (imageWithShadowArea && piece) {
    Node* shape = imageWithShadowArea->GetNode();
    shape->SetLocalPosition({piece->CentralCoordinateX(), piece->CentralCoordinateY()});
    shape->SetSizeDelta({piece->Width() * 1.5f, piece->Height() * 1.5f});
    imageWithShadowArea->sprite = Resources::LoadSprite("Pieces/" + std::string(PieceTypeName(pieceType)));
    imageWithShadowArea->SetEnabled(imageWithShadowArea->sprite != nullptr);
    // The sprite just loaded is the one for no turn; FollowTurnWithArt below swaps it if degree
    // asks for another.
    artTurns_ = 0;
  }
  ApplyPieceColor();

  if (touchArea) {
    touchArea->raycastTarget = touchable;
    if (piece) touchArea->GetNode()->SetLocalPosition({piece->CentralCoordinateX(), piece->CentralCoordinateY()});
  }

  initPos = SlotPositionFor(degree);
  node->SetLocalPosition(initPos);
  node->SetLocalRotation(static_cast<float>(degree) * 90.0f);
  targetAngle_ = node->LocalRotation();
  // Measures the distance from initPos, so it has to come after the node was put there.
  ChangeScale();
  FollowTurnWithArt();
  if (touchable) ExtendTouchAreaLater();
}

// Turns a cell offset by table lookup instead of sines, with rows counted downwards and piece y
// upwards. At degree 0 the cell (0, 1) lies one row above the root; at degree 1 it lies one column
// to the left. The index must be below BlockChildren.size(), as it is not checked here.
std::pair<int, int> Block::CalculatePositionOfChildrenBlock(int rootX, int rootY, int index) const {
  const Cell c = BlockChildren[static_cast<std::size_t>(index)];
  const std::size_t d = static_cast<std::size_t>(degree & 3);
  const std::size_t d1 = (d + 1) % 4;
  return {rootX + c.x * dx[d] + c.y * dx[d1], rootY + c.x * dy[d] + c.y * dy[d1]};
}

// Checks only the borders. A drop asks this first, so the two further tests see only shapes that
// lie wholly inside the field.
bool Block::ExistBlockChildrenInField(int rootX, int rootY) const {
  StageManager* field = StageManager::Instance();
  if (!field || !piece) return false;
  for (int i = 0; i < static_cast<int>(BlockChildren.size()); ++i) {
    auto [column, row] = CalculatePositionOfChildrenBlock(rootX, rootY, i);
    if (column < 0 || column >= field->ColCount() || row < 0 || row >= field->RowCount()) return false;
  }
  return true;
}

bool Block::IsSatisfyingBombNumberRule(int rootX, int rootY) const {
  StageManager* field = StageManager::Instance();
  if (!field || !piece) return false;
  // The shared placement rule on the numbers the cells show.
  IntTable shown(field->RowCount(), field->ColCount(), -1);
  // A place without a panel keeps the -1 of an unplayable cell.
  for (int r = 0; r < shown.Rows(); ++r)
    for (int c = 0; c < shown.Cols(); ++c)
      if (BasePanel* p = field->PanelAt(r, c)) shown(r, c) = p->PanelNum();
  // The rule takes the row before the column, and the rotation index of the puzzle tables: degree
  // 3 is rotation 0 there. Only numbers are passed; pieces already laid are the business of
  // IsFieldCleanWithOtherBlock.
  return IsLegalPlacement(shown, *piece, Rotation(), rootY, rootX);
}

// The piece's own marks count as well, so a lifted piece must be unmarked first or it could not be
// laid over part of its former place.
bool Block::IsFieldCleanWithOtherBlock(int rootX, int rootY) const {
  StageManager* field = StageManager::Instance();
  if (!field || !piece) return false;
  for (int i = 0; i < static_cast<int>(BlockChildren.size()); ++i) {
    auto [column, row] = CalculatePositionOfChildrenBlock(rootX, rootY, i);
    if (field->IsUsed(row, column)) return false;
  }
  return true;
}

// Works out the cells from the current degree. Unmarking therefore has to happen with the same
// degree as marking, or other cells would be freed; taps keep to this by not turning a placed
// piece.
void Block::FillUsedPanelTable(int rootX, int rootY, bool mark) {
  StageManager* field = StageManager::Instance();
  if (!field || !piece) return;
  const bool solo = GameMode::IsCurrentGameMode(GameMode::Mode::SoloPlayMode);
  for (int i = 0; i < static_cast<int>(BlockChildren.size()); ++i) {
    auto [column, row] = CalculatePositionOfChildrenBlock(rootX, rootY, i);
    if (!field->UsedPanelTable.Contains(row, column)) continue;
    field->UsedPanelTable(row, column) = mark;
    // The solo answer map is indexed [column, row]; a lifted piece leaves
    // its cells empty again.
    if (solo && recordSoloAnswer) recordSoloAnswer(mark ? pieceID : -1, column, row);
  }
}

void Block::StopMotion() {
  moveTween_.Kill();
  scaleTween_.Kill();
  // A turn cut short could leave the piece slanted, so it is put straight onto the quarter turn
  // that degree already names.
  if (rotateTween_.IsActive()) {
    rotateTween_.Kill();
    GetNode()->SetLocalRotation(static_cast<float>(degree) * 90.0f);
    targetAngle_ = GetNode()->LocalRotation();
  }
  // The tween that would have cleared this may have been killed above, and ChangeScale would stay
  // switched off.
  isChangeScaleInterval = false;
}

// Resets the piece's own state without animation. The marks in UsedPanelTable stay as they are,
// and the scale is left to ChangeScale on the next Update.
void Block::InitializePosition() {
  StopMotion();
  initPos = SlotPositionFor(degree);
  GetNode()->SetLocalPosition(initPos);
  position = {NotOnField, NotOnField};
  isPlacedOnField = false;
  ExtendTouchAreaLater();
}

void Block::MoveToInitialPositionWithAnimation(float seconds) {
  StopMotion();
  position = {NotOnField, NotOnField};
  isPlacedOnField = false;
  initPos = SlotPositionFor(degree);
  Node* node = GetNode();
  isChangeScaleInterval = true;
  moveTween_ = Tweens::Move(node, initPos, seconds);
  // The piece may be destroyed before the tween ends, so the callback holds a Ref and tests it
  // instead of using a bare pointer.
  Ref<Block> self(this);
  scaleTween_ = Tweens::Scale(node, StockScale, seconds).OnComplete([self] {
    if (Block* b = self.Get()) {
      b->isChangeScaleInterval = false;
      // Waits for the final scale, because ExtendTouchArea divides by it.
      if (b->isClickAndDragTarget) b->ExtendTouchAreaLater();
    }
  });
}

// The angle may lie outside 0..270: from 270 a further counterclockwise turn aims at 360 rather
// than spinning back to 0. targetAngle_ is set at once, so a second quick tap adds to the goal and
// not to the half-turned angle; two taps from 0 end at 180.
void Block::TurnTo(float angle, float seconds) {
  Node* node = GetNode();
  rotateTween_.Kill();
  targetAngle_ = angle;
  Ref<Block> self(this);
  rotateTween_ = Tweens::Rotate(node, angle, seconds).OnComplete([self] {
    if (Block* b = self.Get()) {
      // Keep the angle in 0..270 so later turns start from the shown degree.
      b->GetNode()->SetLocalRotation(static_cast<float>(b->degree) * 90.0f);
      b->targetAngle_ = b->GetNode()->LocalRotation();
    }
  });
}

// Shows the next answer at each call. answerIndex only grows, and the remainder picks the entry:
// with 3 answers, index 4 shows entry 1.
void Block::MoveToAnswerPosition(const PuzzleData& puzzleData) {
  StageManager* field = StageManager::Instance();
  const auto& package = puzzleData.PiecePackage;
  if (pieceID < 0 || pieceID >= static_cast<int>(package.size()) || !field) return;
  const auto& answers = package[static_cast<std::size_t>(pieceID)]->Answers;
  if (answers.empty()) {
    MoveToInitialPositionWithAnimation();
    ++answerIndex;
    return;
  }
  const Answer& a = answers[static_cast<std::size_t>(answerIndex) % answers.size()];
  // An answer's x is the row and its y the column, the reverse of position. Negative values have
  // no panel, and the piece goes back to its slot.
  BasePanel* panel = a.x < 0 || a.y < 0 ? nullptr : field->PanelAt(a.x, a.y);
  if (!panel) {
    MoveToInitialPositionWithAnimation();
  } else {
    StopMotion();
    // Undoes Rotation(): direction 0 gives degree 3, and (3 + 1) % 4 is 0 again.
    degree = (a.direction + 3) % 4;
    // Turn the short way round to the answer's angle.
    float current = GetNode()->LocalRotation();
    float wanted = static_cast<float>(degree) * 90.0f;
    // The result lies within -180..180. From 270 to 0 the difference of -270 becomes 90, so the
    // piece turns on to 360.
    float delta = std::remainder(wanted - current, 360.0f);
    moveTween_ = Tweens::WorldMove(GetNode(), panel->GetNode()->WorldPosition(), 1.0f);
    TurnTo(current + delta, 1.0f);
    position = {a.y, a.x};
    isPlacedOnField = true;
    FillUsedPanelTable(a.y, a.x, true);
  }
  ++answerIndex;
}

// Hops only when the state changes from unused to used, so repeated reports of the same state
// don't restart it. The tint is not touched here; UpdateOpponentPieceColor reads the new flag when
// it is next called.
void Block::UpdateIsUsedOpponentPiece(bool isUsed) {
  if (!IsUsedOpponentPiece && isUsed) {
    Node* node = GetNode();
    // The start is remembered from the first hop on. Reading it anew during a hop would take a
    // height in mid-air for the slot.
    if (!hasHopStart_) {
      hopStart_ = node->LocalPosition();
      hasHopStart_ = true;
    }
    hopTween_.Kill();
    node->SetLocalPosition(hopStart_);
    // A hop: up 150 units, then an elastic fall back onto the slot.
    hopTween_ = Tweens::Sequence();
    hopTween_.Append(Tweens::MoveY(node, hopStart_.y + 150, 0.3f).SetEase(Ease::OutQuad))
        .Append(Tweens::MoveY(node, hopStart_.y, 2.0f).SetEase(Ease::OutElastic))
        .SetLink(node);
  }
  IsUsedOpponentPiece = isUsed;
}

void Block::ApplyPieceColor() {
  Color color = PieceColor();
  if (imageWithShadowArea) imageWithShadowArea->color = color;
  // Without the shape art the cells themselves show the piece; with it they
  // stay as invisible touch targets.
  bool plain = !imageWithShadowArea || !imageWithShadowArea->sprite;
  for (Image* omino : Ominos) omino->color = plain ? color : Color::Clear();
  // Comes last because the lines above overwrite the alpha that marks an opponent's piece.
  if (!isMyPiece) UpdateOpponentPieceColor();
}

void Block::UpdateOpponentPieceColor() {
  float alpha = IsUsedOpponentPiece ? 0.6f : 0.1f;
  if (imageWithShadowArea) imageWithShadowArea->color.a = alpha;
  if (!imageWithShadowArea || !imageWithShadowArea->sprite)
    for (Image* omino : Ominos) omino->color.a = alpha;
}

void Block::ExtendTouchArea() {
  if (!isClickAndDragTarget || !touchArea) return;
  Node* slot = GetNode()->Parent();
  if (!slot) return;
  float scale = GetNode()->LocalScale().x;
  if (scale <= 0) return;
  // The area is a child of the scaled piece, so the slot's size is converted into the piece's
  // units. A slot 300 wide at scale 0.3 gives 1000 - 100 = 900, which shows as 270.
  Vec2 size = slot->Size() / scale - Vec2{100, 100};
  touchArea->GetNode()->SetSizeDelta({std::max(0.0f, size.x), std::max(0.0f, size.y)});
}

void Block::ShrinkTouchArea() {
  if (touchArea) touchArea->GetNode()->SetSizeDelta({0, 0});
}

StepSequence Block::ExtendTouchAreaNextFrame() {
  // Gives Update a chance to settle the scale first.
  co_await NextFrame();
  ExtendTouchArea();
}

void Block::ExtendTouchAreaLater() {
  if (IsActiveAndEnabled()) StartSequence(ExtendTouchAreaNextFrame());
  else ExtendTouchArea();
}

// A piece counts as away from its slot at 10 units or more. Opponent pieces keep the stock scale
// wherever they are.
void Block::ChangeScale() {
  if (!isResizable || isChangeScaleInterval) return;
  Node* node = GetNode();
  bool away = (node->LocalPosition() - initPos).Length() >= 10;
  node->SetLocalScale(isMyPiece && away ? 1.0f : StockScale);
}

void Block::Update() {
  ChangeScale();
  FollowTurnWithArt();
}

void Block::FollowTurnWithArt() {
  if (!imageWithShadowArea || !imageWithShadowArea->sprite) return;
  // Rounds to the nearest quarter, so the art changes halfway through a turn: 60 degrees already
  // counts as 1.
  int turns = static_cast<int>(std::lround(GetNode()->LocalRotation() / 90.0f));
  // Brings negative turns into 0..3: -1 becomes 3.
  turns = ((turns % 4) + 4) % 4;
  if (turns == artTurns_) return;
  std::string path = "Pieces/" + std::string(PieceTypeName(pieceType));
  if (turns != 0) path += "@" + std::to_string(turns);
  // If the art for this turn can't be loaded, the old one stays and artTurns_ is unchanged, so the
  // next Update tries again.
  if (auto art = Resources::LoadSprite(path)) {
    imageWithShadowArea->sprite = std::move(art);
    artTurns_ = turns;
  }
}

void Block::PopPlaced() {
  Node* node = GetNode();
  float scale = node->LocalScale().x;
  scaleTween_.Kill();
  // Without this, ChangeScale would overwrite the pop on every frame. When it is cleared the scale
  // rule also corrects a piece dropped before it had grown fully.
  isChangeScaleInterval = true;
  Ref<Block> self(this);
  scaleTween_ = Tweens::Sequence();
  scaleTween_.Append(Tweens::Scale(node, scale * 1.12f, PlacedPopSeconds / 2).SetEase(Ease::OutQuad))
      .Append(Tweens::Scale(node, scale, PlacedPopSeconds / 2).SetEase(Ease::InQuad))
      .OnComplete([self] {
        if (Block* b = self.Get()) b->isChangeScaleInterval = false;
      })
      .SetLink(node);
}

void Block::FlashRefused() {
  if (!imageWithShadowArea || !imageWithShadowArea->sprite) return;
  // Has to come before the tint is set, since the old tween's OnKill callback repaints the piece
  // in its normal colour.
  feedbackTween_.Kill();
  Color normal = PieceColor();
  imageWithShadowArea->color = Color::Lerp(normal, RefusedTint, 0.7f);
  Ref<Block> self(this);
  feedbackTween_ = Tweens::ColorTo(imageWithShadowArea, normal, RefusedFlashSeconds).SetEase(Ease::InQuad)
                       .OnKill([self] {
                         if (Block* b = self.Get()) b->ApplyPieceColor();
                       })
                       .SetLink(GetNode());
}

void Block::OnDestroy() {
  auto forget = [this](std::vector<Block*>& list) { list.erase(std::remove(list.begin(), list.end(), this), list.end()); };
  // This list is static and is cleaned even when no field exists.
  forget(StageManager::blockList);
  // The field walks its opponent pieces every frame: never leave it a dead one.
  if (StageManager* field = StageManager::Instance()) {
    forget(field->OpponentBlockList);
    forget(field->copiedBlockList);
  }
}

void Block::OnPointerClick(PointerEventData&) {
  if (!isClickAndDragTarget) return;
  // A placed piece doesn't turn when tapped, but OnClickEvent below is still raised.
  if (!isDrag && !isPlacedOnField) {
    if (touchArea) {
      Node* t = touchArea->GetNode();
      // Turned against the piece to stay in line with the slot. With clockwise taps it ends half a
      // turn off, which is the same rectangle.
      t->SetLocalRotation(std::remainder(t->LocalRotation() - 90.0f, 360.0f));
    }
    int step = s_isRightHandedRotation ? -1 : 1;
    // The second remainder handles clockwise steps: from 0, -1 + 4 gives 3.
    degree = ((degree + step) % 4 + 4) % 4;
    // Turn in place and keep the piece centred in its slot; the scale stays
    // put while it moves there.
    moveTween_.Kill();
    initPos = SlotPositionFor(degree);
    isChangeScaleInterval = true;
    Ref<Block> self(this);
    moveTween_ = Tweens::Move(GetNode(), initPos, 0.1f).OnComplete([self] {
      if (Block* b = self.Get()) b->isChangeScaleInterval = false;
    });
    TurnTo(targetAngle_ + 90.0f * static_cast<float>(step), 0.1f);
    FieldEvents::Raise(FieldEvent::Turned);
  }
  OnClickEvent.Invoke();
}

void Block::OnBeginDrag(PointerEventData&) {
  if (!isClickAndDragTarget) return;
  // Ends a trip back to the slot that would pull against the pointer. position is kept, because
  // OnEndDrag needs it to free the old cells.
  StopMotion();
  isDrag = true;
  // Grow to full size quickly rather than at once; the scale rule takes over
  // when the growth ends.
  if (isMyPiece && isResizable && GetNode()->LocalScale().x < 1) {
    isChangeScaleInterval = true;
    Ref<Block> self(this);
    scaleTween_ = Tweens::Scale(GetNode(), 1.0f, PickUpGrowSeconds).OnComplete([self] {
      if (Block* b = self.Get()) b->isChangeScaleInterval = false;
    });
  }
  FieldEvents::Raise(FieldEvent::PickedUp);
  if (selfCanvas) {
    selfCanvas->overrideSorting = true;
    selfCanvas->sortingOrder = DragSortingOrder;
  }
  ShrinkTouchArea();
  OnDragEvent.Invoke();
}

void Block::OnDrag(PointerEventData& e) {
  if (!isClickAndDragTarget || !isDrag) return;
  // Puts the root cell right under the pointer, wherever the piece was grabbed.
  GetNode()->SetWorldPosition(e.position);
}

void Block::OnEndDrag(PointerEventData&) {
  if (!isClickAndDragTarget || !isDrag) return;
  isDrag = false;
  if (selfCanvas) {
    selfCanvas->overrideSorting = false;
    selfCanvas->sortingOrder = 0;
  }
  StageManager* field = StageManager::Instance();
  // Freed before the search so that the piece doesn't block itself, and so that a refused drop
  // leaves nothing marked.
  if (position.first != NotOnField) {
    FillUsedPanelTable(position.first, position.second, false);
    UsedBlocks::RemoveUsedBlock(pieceID);
  }
  if (field && field->Field && piece) {
    // Compare in the field's own units, where a cell is 125 wide.
    Vec2 a = field->Field->WorldToLocal(GetNode()->WorldPosition());
    for (int r = 0; r < field->RowCount(); ++r) {
      for (int c = 0; c < field->ColCount(); ++c) {
        BasePanel* panel = field->PanelAt(r, c);
        if (!panel) continue;
        Vec2 p = panel->GetNode()->LocalPosition();
        // With the default radius of 62.5, half a cell, usually one cell qualifies. On an exact
        // border several can, and the first legal one in row order wins.
        if (std::fabs(p.x - a.x) > radiusOfTouchArea || std::fabs(p.y - a.y) > radiusOfTouchArea) continue;
        if (!ExistBlockChildrenInField(c, r) || !IsSatisfyingBombNumberRule(c, r) || !IsFieldCleanWithOtherBlock(c, r))
          continue;
        GetNode()->SetWorldPosition(panel->GetNode()->WorldPosition());
        position = {c, r};
        isPlacedOnField = true;
        FillUsedPanelTable(c, r, true);
        FieldEvents::Raise(FieldEvent::Dropped);
        PopPlaced();
        UsedBlocks::AddUsedBlock(pieceID);
        if (GameMode::IsOnlineMatchMode() && sendUsedBlocks) sendUsedBlocks(UsedBlocks::MyUsedBlocksList);
        // Asked only after the cells are marked and the piece is listed as used, so that the field
        // already includes this drop.
        if (field->IsCleared()) {
          FieldEvents::Raise(FieldEvent::Cleared);
          if (GameManager* gm = GameManager::CurrentGameManager()) gm->OnSolvedPuzzle();
        }
        return;
      }
    }
  }
  FieldEvents::Raise(FieldEvent::Refused);
  // StopMotion doesn't touch feedbackTween_, so the flash goes on while the piece travels back.
  FlashRefused();
  position = {NotOnField, NotOnField};
  isPlacedOnField = false;
  // Back to the slot; the state is that of the stock at once, only the
  // picture travels.
  MoveToInitialPositionWithAnimation(FailedDropReturnSeconds);
  OnFailToFillEvent.Invoke();
}

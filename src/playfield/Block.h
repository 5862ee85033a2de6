#pragma once
// One piece on the match screen. It sits small in its stock slot, grows to
// full size when dragged, turns a quarter turn when tapped, and on release
// snaps onto the field when the drop is legal, otherwise goes back to its
// slot. Opponent pieces are Blocks too: not touchable, faint, and they hop
// when the opponent uses them. The same object shows the answers.
//
// The node's origin is the centre of the piece's root cell; the node's z
// rotation is `degree` quarter turns counterclockwise.

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/PointerEvents.h"
#include "engine/Tween.h"
#include "puzzle/Geometry.h"
#include "puzzle/Piece.h"
#include "puzzle/PieceType.h"

class DrawLayer;
class Image;
class Node;
class PuzzleData;
class StageManager;

class Block : public Component,
              public IPointerClickHandler,
              public IBeginDragHandler,
              public IDragHandler,
              public IEndDragHandler {
 public:
  static constexpr int NotOnField = -99;
  static constexpr float StockScale = 0.3f;
  static constexpr int OminoCount = 6;
  // Drawing order of a dragged piece: above everything else.
  static constexpr int DragSortingOrder = 1000;
  // How long a refused drop takes to travel back to the slot.
  static constexpr float FailedDropReturnSeconds = 0.25f;
  // How long a picked-up piece takes to grow to full size.
  static constexpr float PickUpGrowSeconds = 0.1f;
  // A laid piece grows by a tenth and back; a refused one flashes red while it goes back.
  static constexpr float PlacedPopSeconds = 0.16f;
  static constexpr float RefusedFlashSeconds = 0.35f;
  static constexpr Color RefusedTint = Color::FromRgb(0xE5484D);

  int pieceID = -1;
  PieceType pieceType = PieceType::Piece2;
  const Piece* piece = nullptr;
  std::span<const Cell> BlockChildren;
  std::vector<Image*> Ominos;
  Image* imageWithShadowArea = nullptr;
  Image* touchArea = nullptr;
  DrawLayer* selfCanvas = nullptr;

  int degree = 0;
  std::array<int, 4> dx{1, 0, -1, 0};
  std::array<int, 4> dy{0, -1, 0, 1};
  // Root (column, row) on the field, or (-99, -99).
  std::pair<int, int> position{NotOnField, NotOnField};
  bool isPlacedOnField = false;
  bool isDrag = false;
  Vec2 initPos;
  float radiusOfTouchArea = 62.5f;
  bool isClickAndDragTarget = true;
  bool isResizable = true;
  bool isChangeScaleInterval = false;
  bool IsUsedOpponentPiece = false;
  int answerIndex = 0;
  bool isMyPiece = true;

  // Taps turn clockwise instead of counterclockwise.
  static bool s_isRightHandedRotation;
  static void ChangeRotationDirection() { s_isRightHandedRotation = !s_isRightHandedRotation; }

  // Every tap on a touchable piece, every drag start, every refused drop
  // (of any piece; the tutorial listens).
  static Event<> OnClickEvent;
  static Event<> OnDragEvent;
  static Event<> OnFailToFillEvent;

  // Online matches send the local used-piece list after every drop; the
  // match event layer installs the sender.
  static std::function<void(const std::vector<int>&)> sendUsedBlocks;
  // In the solo mode, every cell a piece marks or frees (piece index or -1,
  // field column, field row); the solo stage installs it.
  static std::function<void(int number, int x, int y)> recordSoloAnswer;

  static void ResetForTests();

  // The piece template: root node with touch area, shape image and six cells.
  static std::unique_ptr<Node> Build();

  void SetInit(int id, bool isMyPiece);

  std::pair<int, int> CalculatePositionOfChildrenBlock(int rootX, int rootY, int index) const;
  bool ExistBlockChildrenInField(int rootX, int rootY) const;
  bool IsSatisfyingBombNumberRule(int rootX, int rootY) const;
  bool IsFieldCleanWithOtherBlock(int rootX, int rootY) const;
  void FillUsedPanelTable(int rootX, int rootY, bool mark);

  void InitializePosition();
  void MoveToInitialPositionWithAnimation(float seconds = 0.5f);
  void MoveToAnswerPosition(const PuzzleData& puzzleData);

  void UpdateIsUsedOpponentPiece(bool isUsed);
  void UpdateOpponentPieceColor();

  // Colours the shape (or, without its art, the cells) for the current board.
  void ApplyPieceColor();

  void ExtendTouchArea();
  void ShrinkTouchArea();
  void ChangeScale();

  // The rotation index of the puzzle tables that `degree` shows.
  int Rotation() const { return (degree + 1) % 4; }
  // The slot position that keeps the turned piece centred in its slot.
  Vec2 SlotPositionFor(int degreeValue) const;

  void Update() override;
  void OnDestroy() override;
  void OnPointerClick(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 private:
  StepSequence ExtendTouchAreaNextFrame();
  void ExtendTouchAreaLater();
  void StopMotion();
  void TurnTo(float angle, float seconds);
  Color PieceColor() const;
  // Shows the shape art drawn for the quarter turn the piece shows now, so
  // its light stays where the screen's is.
  void FollowTurnWithArt();
  // A short answer to a drop: a pop when laid on the field, a red flash when refused.
  void PopPlaced();
  void FlashRefused();

  Tween rotateTween_;
  Tween moveTween_;
  Tween scaleTween_;
  Tween hopTween_;
  Tween feedbackTween_;
  int artTurns_ = 0;
  float targetAngle_ = 0;
  Vec2 hopStart_;
  bool hasHopStart_ = false;
};

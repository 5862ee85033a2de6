#pragma once
// A scrollable area: dragging moves `content` inside `viewport` (the node
// itself when not set) along the enabled axes, kept within the content's
// bounds; after release it glides on with decaying speed. With clipping on,
// the viewport clips drawing and touches of the content.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/PointerEvents.h"

class ScrollView : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  Node* content = nullptr;
  Node* viewport = nullptr;
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  // Fraction of speed kept per second.
  float decelerationRate = 0.135f;
  Event<Vec2> onValueChanged;

  void SetClipping(bool on);
  bool Clipping() const;
  // 0 .. 1 per axis: (0, 0) shows the bottom-left end of the content,
  // y = 1 the top.
  Vec2 NormalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  void StopMovement() { velocity_ = {0, 0}; }
  Vec2 Velocity() const { return velocity_; }

  void Awake() override;
  void LateUpdate() override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 private:
  Node* View() const;
  // Moves the content by `delta` (canvas units), clamped; returns the move.
  Vec2 MoveContent(Vec2 delta);
  // Range of the content's local position along each axis.
  void Limits(Vec2& min, Vec2& max) const;
  bool dragging_ = false;
  Vec2 velocity_;
  bool clipping_ = true;
};

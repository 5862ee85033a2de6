/*
 * Turns drag movement and the glide after release into clamped moves of the content node. Both go
 * through MoveContent, which takes canvas units and reports the move actually made in the view's
 * local units. Drags build up a velocity in canvas units per second, which LateUpdate spends once
 * the drag has ended.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Time.h"

Node* ScrollView::View() const { return viewport ? viewport : GetNode(); }

// Masks the node that is the view now; after changing the viewport, call SetClipping again.
void ScrollView::Awake() { SetClipping(clipping_); }

void ScrollView::SetClipping(bool on) {
  clipping_ = on;
  Node* v = View();
  if (!v) return;
  RectMask* mask = v->GetComponent<RectMask>();
  if (on && !mask) v->AddComponent<RectMask>();
  if (mask) mask->SetEnabled(on);
}

bool ScrollView::Clipping() const { return clipping_; }

void ScrollView::Limits(Vec2& min, Vec2& max) const {
  // Content and view rectangles in the view's local space; the content may
  // move so that it always covers the view (or stays at its start when it
  // is smaller).
  Node* v = View();
  Rect view = v->GetRect();
  Vec2 pos = content->LocalPosition();
  Rect c = content->GetRect();
  Vec2 s = content->LocalScale();
  float cx0 = pos.x + c.x * s.x, cx1 = pos.x + c.xMax() * s.x;
  float cy0 = pos.y + c.y * s.y, cy1 = pos.y + c.yMax() * s.y;
  // Allowed shift of the content position along x: left edge <= view left,
  // right edge >= view right.
  float minX = pos.x + (view.xMax() - cx1), maxX = pos.x + (view.x - cx0);
  // A 60-wide content in a 100-wide view gives min 40 above max 0; collapsing the range also keeps
  // min <= max, which std::clamp requires.
  if (minX > maxX) minX = maxX = pos.x + (view.x - cx0);  // narrower: align left
  float minY = pos.y + (view.yMax() - cy1), maxY = pos.y + (view.y - cy0);
  if (minY > maxY) minY = maxY = pos.y + (view.yMax() - cy1);  // shorter: align top
  min = {minX, minY};
  max = {maxX, maxY};
}

Vec2 ScrollView::MoveContent(Vec2 delta) {
  // Limits compares content and view in one space, which holds only for a direct child of the
  // view.
  if (!content || content->Parent() != View()) return {0, 0};
  Matrix2D inv = View()->WorldMatrix().Inverse();
  Vec2 d = inv.ApplyVector(delta);
  if (!horizontal) d.x = 0;
  if (!vertical) d.y = 0;
  Vec2 lo, hi;
  Limits(lo, hi);
  Vec2 pos = content->LocalPosition();
  // A disabled axis is still clamped, so content lying outside its range is pulled back in.
  Vec2 next{std::clamp(pos.x + d.x, lo.x, hi.x), std::clamp(pos.y + d.y, lo.y, hi.y)};
  content->SetLocalPosition(next);
  Vec2 moved = next - pos;
  if (moved.x != 0 || moved.y != 0) onValueChanged.Invoke(NormalizedPosition());
  return moved;
}

Vec2 ScrollView::NormalizedPosition() const {
  if (!content) return {0, 0};
  Vec2 lo, hi;
  Limits(lo, hi);
  Vec2 pos = content->LocalPosition();
  // Content moved fully right/up shows the left/bottom end.
  float nx = hi.x > lo.x ? (hi.x - pos.x) / (hi.x - lo.x) : 0;
  // With range -200 .. 0, position -50 gives 0.25. Without room to scroll, y reports 1, matching
  // the top alignment.
  float ny = hi.y > lo.y ? (hi.y - pos.y) / (hi.y - lo.y) : 1;
  return {nx, ny};
}

void ScrollView::SetNormalizedPosition(Vec2 p) {
  if (!content) return;
  Vec2 lo, hi;
  Limits(lo, hi);
  // Leaves the velocity alone, so a running glide continues from here unless StopMovement is
  // called.
  content->SetLocalPosition({hi.x - std::clamp(p.x, 0.0f, 1.0f) * (hi.x - lo.x),
                             hi.y - std::clamp(p.y, 0.0f, 1.0f) * (hi.y - lo.y)});
  onValueChanged.Invoke(NormalizedPosition());
}

void ScrollView::OnBeginDrag(PointerEventData&) {
  dragging_ = true;
  velocity_ = {0, 0};
}

void ScrollView::OnDrag(PointerEventData& e) {
  Vec2 moved = MoveContent(e.delta);
  float dt = Time::unscaledDeltaTime > 0 ? Time::unscaledDeltaTime : 1.0f / 60;
  // Uses the achieved move, so pushing against an edge bleeds speed off. Averaging smooths jitter:
  // from rest, two samples of 500 give 250, then 375.
  velocity_ = Vec2::Lerp(velocity_, View()->WorldMatrix().ApplyVector(moved) / dt, 0.5f);
}

void ScrollView::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollView::LateUpdate() {
  if (dragging_ || !inertia || !content) return;
  if (std::fabs(velocity_.x) < 1 && std::fabs(velocity_.y) < 1) {
    velocity_ = {0, 0};
    return;
  }
  float dt = Time::unscaledDeltaTime;
  Vec2 moved = MoveContent(velocity_ * dt);
  // An axis that did not move has reached its limit, so its glide ends while the other continues.
  if (moved.x == 0) velocity_.x = 0;
  if (moved.y == 0) velocity_.y = 0;
  // The exponent makes decay independent of frame rate: two half-second steps at 0.135 keep about
  // 0.367 each, 0.135 together.
  velocity_ = velocity_ * std::pow(decelerationRate, dt);
}

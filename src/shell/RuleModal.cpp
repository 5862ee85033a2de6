/*
 * Passes a swipe from page to page through the enabled flag, which marks the current page.
 * RuleModal::Awake links the pages into a chain and enables the first; from then on a drag's start
 * decides whether it counts, OnDrag stores the movement, Update applies it and OnEndDrag picks the
 * page to enable next. The newly enabled page's Update then glides itself to the centre and pulls
 * the old one along as its neighbour.
 */
#include "shell/RuleModal.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Time.h"

// --- RuleModalPage ------------------------------------------------------------

void RuleModalPage::Awake() {
  if (!rectTransform) rectTransform = GetNode();
}

float RuleModalPage::Width() const { return rectTransform ? rectTransform->Size().x : 0.0f; }

void RuleModalPage::ShowBlockArea(bool shown) {
  if (!blockArea) return;
  blockArea->SetActive(shown);
  if (shown && animator) animator->SetTrigger(Trigger);
}

void RuleModalPage::OnBeginDrag(PointerEventData& e) {
  ShowBlockArea(false);
  Vec2 d = e.delta;
  // The movement must be at least twice as wide as it is high: (12, 4) passes against 8, (12, 7)
  // fails against 14.
  dragIsEnabled = std::fabs(d.x) >= std::max(SwipeDistance, 2 * std::fabs(d.y));
}

void RuleModalPage::OnDrag(PointerEventData& e) {
  delta = dragIsEnabled ? e.delta : Vec2{0, 0};
  lastMove_ = e.delta;
  lastMoveFrame_ = Time::frameCount;
}

void RuleModalPage::Update() {
  if (dragIsEnabled) {
    Destination.x += delta.x;
  } else {
    Destination = {0, 0};
  }
  // Used up here, so a frame without a drag event does not apply the same movement again.
  delta = {0, 0};
  Vec2 p = Vec2::Lerp(rectTransform->LocalPosition(), Destination, Speed);
  rectTransform->SetLocalPosition(p);
  float w = Width();
  if (Previous) Previous->rectTransform->SetLocalPosition({p.x - w, p.y});
  if (Next) Next->rectTransform->SetLocalPosition({p.x + w, p.y});
}

void RuleModalPage::OnEndDrag(PointerEventData& e) {
  dragIsEnabled = false;
  float w = Width();
  float x = rectTransform->LocalPosition().x;
  Vec2 d = e.delta;
  // A release that reports no movement falls back on the drag event of this same frame; an older
  // one does not count as a flick.
  if (d == Vec2{0, 0} && lastMoveFrame_ == Time::frameCount) d = lastMove_;
  // With a width of 800 a page left of -100 moves on. A flick of (-12, -20) does not count, since
  // -12 is not below -20.
  if ((d.x < std::min(-FlickDistance, d.y) || x < -w / 8) && Next) {
    Destination = {-w, 0};
    SetEnabled(false);
    Next->SetEnabled(true);
    Next->ShowBlockArea(true);
    ShowBlockArea(false);
    if (Previous) Previous->GetNode()->SetActive(false);
    if (Next->Next) {
      // Parked two widths away before it is shown; the Update of the newly enabled page places it
      // from then on.
      Next->Next->rectTransform->SetLocalPosition({2 * w, 0});
      Next->Next->GetNode()->SetActive(true);
    }
  } else if ((d.x > std::max(FlickDistance, d.y) || x > w / 8) && Previous) {
    Destination = {w, 0};
    SetEnabled(false);
    Previous->SetEnabled(true);
    Previous->ShowBlockArea(true);
    ShowBlockArea(false);
    if (Next) Next->GetNode()->SetActive(false);
    if (Previous->Previous) {
      Previous->Previous->rectTransform->SetLocalPosition({-2 * w, 0});
      Previous->Previous->GetNode()->SetActive(true);
    }
  } else {
    ShowBlockArea(true);
  }
}

// --- NavigationBar --------------------------------------------------------------

void NavigationBar::Assign(int activeIndex, int count) {
  // An index of -1 matches no circle, so all those within count get the inactive colour.
  for (int i = 0; i < count && i < static_cast<int>(circles.size()); ++i)
    if (circles[i]) circles[i]->color = i == activeIndex ? activeColor : nonActiveColor;
}

// --- RuleModal --------------------------------------------------------------------

void RuleModal::Awake() {
  auto close = [this] {
    if (!IsClosing()) Close();
  };
  if (closeButton) closeButton->onClick += close;
  if (background) background->onClick += close;
  const int n = static_cast<int>(pages.size());
  for (int i = 0; i < n; ++i) {
    RuleModalPage* page = pages[i];
    // Only the first page and its right neighbour start active; OnEndDrag switches on further
    // pages as they come within reach.
    page->GetNode()->SetActive(i < 2);
    page->SetEnabled(i == 0);
    page->Trigger = "page" + std::to_string(i + 1);
    page->Previous = i > 0 ? pages[i - 1] : nullptr;
    page->Next = i + 1 < n ? pages[i + 1] : nullptr;
    if (page->blockArea) page->blockArea->SetActive(false);
  }
  if (n > 0) pages[0]->ShowBlockArea(true);
}

int RuleModal::CurrentPageIndex() const {
  for (int i = 0; i < static_cast<int>(pages.size()); ++i)
    if (pages[i]->Enabled()) return i;
  return -1;
}

void RuleModal::LateUpdate() {
  if (navigationBar) navigationBar->Assign(CurrentPageIndex(), static_cast<int>(pages.size()));
}

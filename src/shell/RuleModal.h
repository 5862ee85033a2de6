#pragma once
// The rules explanation: pages swiped sideways with a dot indicator.
//
// Only the centred page runs its per-frame update: it follows horizontal
// drags, glides halfway to its destination every frame and keeps its
// neighbours one page width to either side. On release it moves on when the
// last movement was a flick (over 10 units) or the page was dragged past an
// eighth of its width, and there is a page to go to; otherwise it glides
// back.

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Graphic.h"
#include "engine/Math.h"
#include "engine/PointerEvents.h"
#include "shell/BaseModal.h"

class RuleModalPage : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  static constexpr float FlickDistance = 10;
  static constexpr float SwipeDistance = 5;
  static constexpr float Speed = 0.5f;

  Node* rectTransform = nullptr;  // the page; its own node when not set
  Node* blockArea = nullptr;      // shown while the page rests in the centre
  Animator* animator = nullptr;
  Vec2 delta;
  bool dragIsEnabled = false;
  Vec2 Destination;
  std::string Trigger;
  RuleModalPage* Previous = nullptr;
  RuleModalPage* Next = nullptr;

  // Shows or hides the block area; showing it fires Trigger.
  void ShowBlockArea(bool shown);
  float Width() const;

  void Awake() override;
  void Update() override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 private:
  // The release's own movement arrives as a last drag event in the same frame.
  Vec2 lastMove_;
  long long lastMoveFrame_ = -1;
};

class NavigationBar : public Component {
 public:
  Color activeColor = Color::FromRgb(0x3C8DDE);
  Color nonActiveColor = Color::FromRgb(0xC9CED8);
  std::vector<Graphic*> circles;
  void Assign(int activeIndex, int count);
};

class RuleModal : public BaseModal {
 public:
  Button* closeButton = nullptr;
  Button* background = nullptr;
  std::vector<RuleModalPage*> pages;
  NavigationBar* navigationBar = nullptr;

  // The page whose update runs (the centred one); -1 when none.
  int CurrentPageIndex() const;

  void Awake() override;
  void LateUpdate() override;
};

// The solo challenge's how-to: the same swipeable pages, its own two.
class SoloModeHowToModal : public RuleModal {};

#pragma once
// Small helpers several screens use: the tap ripple, the touch filter for
// hidden elements, the scrolling background's speed, the input field
// highlight and the animation-end relay.

#include <functional>

#include "engine/Component.h"
#include "engine/Graphic.h"
#include "engine/InputField.h"
#include "engine/Math.h"
#include "engine/PointerEvents.h"
#include "engine/Tween.h"

// A ripple where the primary pointer goes down.
class TapEffect : public Component {
 public:
  Node* particleSystem = nullptr;  // the ripple (an image, grown and faded)
  Node* canvasRect = nullptr;      // the canvas; the scene root when not set
  Node* particleRect = nullptr;

  void Awake() override;
  void Update() override;
  void Play();

 private:
  Tween ripple_;
};

// Lets touches through while the element is not active in the hierarchy.
class IgnoreUiRaycastWhenInactive : public Component, public IRaycastFilter {
 public:
  bool IsRaycastLocationValid(Vec2 canvasPoint) const override;
};

// The moving background pattern: the children are copies of one picture,
// each as wide as this node, laid side by side; they slide left by `speed`
// (in units of patternWidth per second, so 0.32 moves some 77 canvas units a
// second) and wrap around, so the pattern never ends.
class ScrollingBackground : public Component {
 public:
  float speed = 0;
  float patternWidth = 240;
  void Update() override;
  float Offset() const { return offset_; }

 private:
  float offset_ = 0;
};

class BackgroundSpeedControl : public Component {
 public:
  static BackgroundSpeedControl* I;
  ScrollingBackground* material = nullptr;
  void UpdateSpeed(float speed);
  // UpdateSpeed on the one instance; nothing when there is none.
  static void Apply(float speed);
  void Awake() override;
  void OnDestroy() override;
};

// Shows `shadow` while the input field on this node is being edited.
class InputFieldSkin : public Component {
 public:
  Node* shadow = nullptr;
  void OnSelect(PointerEventData& eventData);
  void Awake() override;
};

// Called by an animation at its end; runs onFinish when set.
class AnimationEventHandler : public Component {
 public:
  std::function<void()> onFinish;
  void EventCall();
};

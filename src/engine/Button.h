#pragma once
// Selectable: base of the touchable controls. It is interactable when its
// own flag is set and no alpha group above forbids it; it tints its target
// graphic (normal, pressed, disabled colours multiply the graphic's colour).
// Button: a tap (press and release on it) runs onClick.

#include "engine/Event.h"
#include "engine/Graphic.h"
#include "engine/PointerEvents.h"

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable = true;
  // Graphic tinted by state; the node's first graphic when not set.
  Graphic* targetGraphic = nullptr;
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool IsInteractable() const;
  bool IsPressed() const { return pressed_; }
  // Multiplier the renderer applies to the target graphic.
  Color CurrentTint() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void Awake() override;

 protected:
  bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  // Runs onClick as a tap would (when interactable).
  void Press();
};

/*
 * Turns pointer events into a pressed flag, a tint and clicks, working out interactability afresh
 * each time instead of storing it.
 */
#include "engine/Button.h"

#include "engine/Node.h"

void Selectable::Awake() {
  if (!targetGraphic && GetNode()) targetGraphic = GetNode()->GetComponent<Graphic>();
}

bool Selectable::IsInteractable() const { return interactable && GroupsAllowInteraction(GetNode()); }

Color Selectable::CurrentTint() const {
  if (!IsInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (IsInteractable()) pressed_ = true;
}

// Clears without the interactable check, so a control disabled while held does not stay pressed.
void Selectable::OnPointerUp(PointerEventData&) { pressed_ = false; }

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  // Last statement: a handler may destroy this button.
  onClick.Invoke();
}

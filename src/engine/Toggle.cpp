/*
 * Routes taps and setters through Apply, which brings the graphic, the stored state and the rest
 * of the group in step before it runs the toggle's own event.
 */
#include "engine/Toggle.h"

#include <algorithm>

#include "engine/Node.h"

void Toggle::SetIsOn(bool on) { Apply(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Apply(on, false); }

void Toggle::Apply(bool on, bool notify) {
  // Done before the early return, so the graphic is brought in line even when the value stays the
  // same.
  if (graphic) graphic->SetEnabled(on);
  if (on == isOn_) return;
  isOn_ = on;
  if (on && group)
    for (Toggle* other : group->toggles_)
      if (other != this && other->isOn_) other->Apply(false, notify);
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (group) {
    auto& v = group->toggles_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  group = g;
  if (g) g->toggles_.push_back(this);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  // Only taps are held back here; SetIsOn(false) can still leave the group with nothing on.
  if (isOn_ && group && !group->allowSwitchOff) return;
  SetIsOn(!isOn_);
}

void Toggle::OnDestroy() { SetGroup(nullptr); }

Toggle* ToggleGroup::ActiveToggle() const {
  for (Toggle* t : toggles_)
    if (t->IsOn()) return t;
  return nullptr;
}

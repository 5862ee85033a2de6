#pragma once
// An on/off control: a tap flips isOn (when interactable), shows or hides
// its check graphic and runs onValueChanged. Toggles in one ToggleGroup are
// exclusive: turning one on turns the others off.

#include <vector>

#include "engine/Button.h"

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Graphic* graphic = nullptr;  // the check mark
  ToggleGroup* group = nullptr;
  Event<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on);
  // Sets the value without running onValueChanged.
  void SetIsOnWithoutNotify(bool on);
  void SetGroup(ToggleGroup* g);
  void OnPointerClick(PointerEventData& e) override;
  void OnDestroy() override;

 private:
  void Apply(bool on, bool notify);
  bool isOn_ = false;
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  const std::vector<Toggle*>& Toggles() const { return toggles_; }
  Toggle* ActiveToggle() const;

 private:
  friend class Toggle;
  std::vector<Toggle*> toggles_;
};

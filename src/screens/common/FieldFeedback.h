#pragma once
// Turns what happens on the field into sounds, for the screen hosting it
// (the practice screen, the main screen). Listens while enabled.

#include "engine/Component.h"
#include "engine/Event.h"
#include "playfield/FieldEvents.h"

class FieldFeedback : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  static void Play(FieldEvent e);

 private:
  Event<FieldEvent>::Token token_{};
  bool subscribed_ = false;
};

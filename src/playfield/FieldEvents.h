#pragma once
// What happens on the field, for the screen that hosts it: the screen turns
// these into sounds and vibration. The field itself plays nothing.

#include "engine/Event.h"

enum class FieldEvent {
  PickedUp,  // a drag of a piece began
  Turned,    // a tap turned a piece
  Dropped,   // a piece was laid on the field
  Refused,   // a drop was refused; the piece goes back
  Cleared,   // every playable cell is covered
};

class FieldEvents {
 public:
  static Event<FieldEvent> Raised;
  static void Raise(FieldEvent e) { Raised.Invoke(e); }
  static void ResetForTests() { Raised.Clear(); }
};

#pragma once
// Base of the per-mode match controllers. The controller in charge registers
// itself; the playfield reports a solved puzzle to it. The reference is
// weak: once the controller's screen is gone it reads null instead of
// dangling, until the next controller takes charge.

#include "engine/Component.h"
#include "engine/Ref.h"

class GameManager : public Component {
 public:
  // The player has just completed the puzzle on the field. Both the drop
  // that completes it and the field's delayed judgement may report the same
  // puzzle, so controllers act on the first report only.
  virtual void OnSolvedPuzzle() = 0;
  // The match is over: record the outcome and leave the screen.
  virtual void FinishGame() = 0;

  static GameManager* CurrentGameManager() { return s_current.Get(); }
  void SetCurrentGameManager() { s_current = Ref<GameManager>(this); }

  // Tests only.
  static void ResetForTests() { s_current = Ref<GameManager>(); }

 private:
  static Ref<GameManager> s_current;
};

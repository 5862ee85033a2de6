#pragma once
// The match displays of the main screen: the progress table and its cells,
// the results in the header, the time gauge and the "Hurry Up!" cut-in.
// Each reads the match records every frame; none changes them.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/StepSequence.h"
#include "engine/Text.h"
#include "match/Progress.h"

// On the cut-in: its sound plays every time the cut-in appears.
class CutInPlayer : public Component {
 public:
  void OnEnable() override { PlayOneShot(); }
  void PlayOneShot();
};

// One cell of the progress table: the puzzle number, or one side's mark.
class ProgressCell : public Component {
 public:
  enum class Player { You = 0, Opp = 1, Number = 2 };
  Text* label = nullptr;
  Player player = Player::Number;
  Progress::ProgressStatus status = Progress::ProgressStatus::NotYet;
  int number = 0;  // 1-based puzzle number; 0 shows nothing

  void SetValue(Player p, Progress::ProgressStatus s, int n);
  void SetValue(Player p, int n);
  // "○" cleared, "×" not cleared, "-" no result yet.
  static std::string Mark(Progress::ProgressStatus s);
  void Awake() override;
  void Update() override;
};

// A row of the table for one side: one cell per main puzzle, made the first
// time the row is enabled.
class ProgressArea : public Component {
 public:
  ProgressCell::Player player = ProgressCell::Player::Number;
  bool isProgressCellsExist = false;
  float cellWidth = 100;
  float fontSize = 44;
  void OnEnable() override;
};

// The results of both sides as marks in the header.
class ProgressInHeader : public Component {
 public:
  std::vector<Image*> myLiveScores;
  std::vector<Image*> oppLiveScores;
  // Cleared, not cleared; no result is the board's text colour, faint.
  Color statusColors[2] = {Color::FromRgb(0x3FC37A), Color::FromRgb(0xE5484D)};
  float noResultAlpha = 0.2f;
  void Start() override;
  void Update() override;
};

// The remaining time as a filled bar; it keeps its last fill while the
// in-match sequences run.
class TimerGameObject : public Component {
 public:
  Image* gauge = nullptr;
  void Update() override;
};

// "Hurry Up!" and the last seconds over the field, with the ticking sound.
class HurryUpText : public Component {
 public:
  Text* label = nullptr;
  Node* cutInImages = nullptr;
  void Update() override;

 private:
  StepSequence Ticks();
  SequenceHandle tick_;
  bool ticking_ = false;
};

#pragma once
// The tutorial of five fixed small puzzles. It starts by itself on the first
// start (until it was once completed) and can be replayed on request. The
// controller knows no screen: the main screen hands it the sequencer and
// the hooks, and draws the overlay's steps from the cues of
// TutorialAnimationManager.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/StepSequence.h"
#include "match/core/GameManager.h"

class AnimationManager;

class Tutorial {
 public:
  // Stored integer: 1 once the tutorial was completed.
  static constexpr const char* key = "isTutorialFinished";
  static constexpr int PuzzleCount = 5;

  // With firstTime and the key at 1: nothing, false. Otherwise the mode
  // becomes TutorialMode, the five puzzles the current package, and
  // openMainView runs: true.
  static bool PlayTutorial(bool firstTime, const std::function<void()>& openMainView);
  static void FinishTutorial();
  static bool IsFinished();
};

// One visible step of the overlay, for the screen to show.
struct TutorialCue {
  enum class Kind {
    ShowRuleButton,     // flag: shown or hidden
    ShowOpeningPanel,   // flag
    OpenFirstMessage,   // the welcome dialog
    ShowPanel,          // index: the explanation panel shown (the others hidden)
    ArrowTowardField,   // the arrow moves toward the field, over and over (1.3 s)
    ArrowAtStock,       // the arrow at the stock + offset, bobbing down by 15 (0.8 s); the tap label beside it
    ShowArrow,          // flag: the arrow and the tap label shown or hidden
    OpenRuleDialog,
    OpenClosingDialog,  // the closing message; then the title screen opens
  };
  Kind kind = Kind::ShowPanel;
  int index = 0;
  bool flag = false;
};

// The steps of the overlay, one per puzzle and one after the last:
//   0  rule button hidden; opening panel 2 s; 0.1 s; welcome dialog; panel 0; arrow toward the field
//   1  panel 1; arrow at the stock with the tap label; a drag hides them, a refused drop shows them
//   2  panel 2; rule button shown; arrow hidden; rule dialog
//   3  panel 3
//   4  panel 4
//   5  closing dialog, then the title
class TutorialAnimationManager : public Component {
 public:
  static constexpr double OpeningSeconds = 2.0;
  static constexpr double AfterOpeningSeconds = 0.1;

  std::function<void(const TutorialCue&)> present;
  int lastStep = -1;

  void StartTutorialAnimation(int index);

  static TutorialAnimationManager* Instance() { return s_instance.Get(); }
  void Awake() override;
  void OnDestroy() override;

 private:
  StepSequence Opening();
  void Cue(TutorialCue::Kind kind, int index = 0, bool flag = false);
  void WatchPieces(bool on);
  Event<>::Token dragToken_ = 0;
  Event<>::Token failToken_ = 0;
  bool watching_ = false;
  static Ref<TutorialAnimationManager> s_instance;
};

class TutorialGameManager : public GameManager {
 public:
  int currentIndex = 0;

  // --- Supplied by the main screen before the first frame -----------------
  AnimationManager* animationManager = nullptr;          // Instance() when empty
  TutorialAnimationManager* tutorialAnimation = nullptr;  // Instance() when empty
  // Lays PuzzleData::CurrentPuzzleData out: the field and the pieces.
  std::function<void()> layOutPuzzle;

  // The puzzle at currentIndex becomes current and is laid out.
  void UpdatePuzzle();
  void OnSolvedPuzzle() override;
  void FinishGame() override {}
  // After each clear message: the next puzzle, or the end of the tutorial.
  void OnShowClearMessageFinished();

  void Start() override;
  void OnDestroy() override;
  bool IsInCharge() const { return inCharge_; }
  bool isCleared = false;

 private:
  AnimationManager* Animations() const;
  TutorialAnimationManager* Overlay() const;
  bool inCharge_ = false;
};

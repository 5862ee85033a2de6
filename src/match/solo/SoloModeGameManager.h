#pragma once
// The solo challenge on the main screen: no clock, no progress record, no
// opponent. The stage puzzle is current before the screen opens (the stage
// select screen made it); this controller lays it out, shows the stage and
// its medals in the header, and judges every completed field: the
// one-second clear message, then the found-answer judgement and the stage
// clear dialog.
//
// It knows no screen. The main screen supplies the sequencer and the hooks
// below; the stage clear dialog is opened through a hook that the stage
// select screen's library sets (the dialog belongs to that screen family).

#include <functional>

#include "match/core/GameManager.h"
#include "match/solo/SoloRecords.h"

class AnimationManager;

class SoloModeGameManager : public GameManager {
 public:
  static constexpr float ScrollingBackgroundSpeed = 0.1f;

  // --- Supplied by the main screen before the first frame -----------------
  // The sequencer; AnimationManager::Instance() when left empty (and the
  // clear message is skipped when there is none).
  AnimationManager* animationManager = nullptr;
  // Lays PuzzleData::CurrentPuzzleData out: the field and the pieces.
  std::function<void()> layOutPuzzle;
  // Puts every piece back in the stock (StageManager::MoveAllBlocksToInitialPosition).
  std::function<void()> resetPieces;
  // Every frame: "Stage {0}" and the two medals of the stage.
  std::function<void(int stageLevel, bool isFirstMedalActive, bool isSecondMedalActive)> showHeader;

  // The stage clear dialog, with this controller to continue on (set by
  // RegisterStageSelectScreen).
  static std::function<void(const StageClearResult&, SoloModeGameManager&)> openStageClearModal;
  // The dialog that draws found answer `index` of the stage (the header's
  // medals: 0 and 1); set by RegisterStageSelectScreen.
  static std::function<void(int index)> openAnswerModal;
  static void OpenAnswer(int index) {
    if (openAnswerModal) openAnswerModal(index);
  }

  bool isCleared = false;
  int solvedReports = 0;
  StageClearResult lastResult;

  // GameManager
  void OnSolvedPuzzle() override;
  // Nothing: the solo mode has no end of match.
  void FinishGame() override {}

  // After the clear message: judge the answer, report it, open the dialog.
  void OnShowClearMessageFinished();
  // The dialog's continue button: pieces back, a fresh answer, solvable again.
  void ContinueStage();
  // The dialog's centre back button after the second answer: a replay start.
  void ReportReplay() const;
  // Leaving for the stage select screen without a clear.
  void ReportRetire() const;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  bool IsInCharge() const { return inCharge_; }

 private:
  AnimationManager* Animations() const;
  bool inCharge_ = false;
};

// The name the main screen's wiring uses.
using SoloPlayGameManager = SoloModeGameManager;

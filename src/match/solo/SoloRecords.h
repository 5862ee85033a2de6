#pragma once
// The player's solo season record and what finding an answer does to it.
// The record lives in the player's statistics and goes to the service with
// the player's record; before the record has arrived (or when the service
// cannot be reached) a record of this run stands in, so the ladder still
// opens stage by stage.

#include <cstdint>
#include <functional>
#include <string>

#include "services/SoloModeProgress.h"
#include "shell/Strings.h"

// What the stage clear dialog is told about the answer just found.
struct StageClearResult {
  bool isNewAnswer = false;
  bool isFirstAnswer = false;
  bool isSecondAnswer = false;
  // Answers stored for the stage after the judgement.
  int foundCount = 0;
};

class SoloRecords {
 public:
  // The player's progress, or this run's stand-in without a player record.
  static SoloModeProgress& Progress();
  // The season term as a number (its digits); 0 without digits.
  static std::int32_t TermNumber();
  // "{level}-{term}", or just the level without a player record.
  static std::string StageName(int level);

  // Judges the answer on the field (SoloPlayDataBase::s_currentAnswerMap)
  // for SoloPlayDataBase::TriedLevel: false and nothing changed when an
  // equivalent answer is stored; otherwise it is appended, the points for
  // its place added (1 for the first, 9 for the second), and the record
  // sent to the service. True for a new answer.
  static bool RegisterAnswerMap();
  static int FoundAnswersCountOfCurrentPuzzle();
  // RegisterAnswerMap and the three flags of the dialog.
  static StageClearResult JudgeCurrentAnswer();
  // Medals of a stage: at least one (two) stored answers.
  static bool HasFirstMedal(int level);
  static bool HasSecondMedal(int level);
  // The stage clear dialog's text for a judgement.
  static const Phrase& ClearBody(const StageClearResult& result);

  // Solo mode, the stage's puzzle of this season made current, the stage
  // noted as tried, then openMainView. False (logged, nothing opened) when
  // the puzzle could not be made.
  static bool StartStage(int level, const std::function<void()>& openMainView);

  // The development override of the stage select (the debug dialog): while
  // the mode is on, openStageCount stages are open, whatever was played.
  static bool openStageCountMode;
  static int openStageCount;
  // The stages the stage select opens: the override, else the progress's.
  static int PlayableStageCount();

  static void ResetForTests();
};

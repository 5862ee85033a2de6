#include "match/solo/SoloRecords.h"

#include <exception>

#include "engine/Debug.h"
#include "match/SoloPlayDataBase.h"
#include "match/core/GameMode.h"
#include "services/User.h"
#include "shell/Strings.h"

namespace {
SoloModeProgress g_local;
}  // namespace

SoloModeProgress& SoloRecords::Progress() {
  // Chosen anew at each call, so answers noted in g_local are not carried over when User::Self
  // appears.
  return User::Self ? User::Self->stats.soloModeProgress : g_local;
}

std::int32_t SoloRecords::TermNumber() {
  return SoloPlayDataBase::TermNumber(Progress().rankingTerm).value_or(0);
}

std::string SoloRecords::StageName(int level) {
  if (!User::Self) return std::to_string(level);
  return std::to_string(level) + "-" + User::Self->stats.soloModeProgress.rankingTerm;
}

bool SoloRecords::RegisterAnswerMap() {
  SoloModeProgress& progress = Progress();
  const int level = SoloPlayDataBase::TriedLevel;
  if (const SoloModeStageRecord* record = progress.RecordOf(level))
    if (record->HasSameAnswerMap(SoloPlayDataBase::s_currentAnswerMap)) return false;
  progress.RegisterSoloModeStageRecord(level, SoloPlayDataBase::s_currentAnswerMap);
  // Counted after the append: the first answer passes 1 to AddPoint, the second 2.
  progress.AddPoint(FoundAnswersCountOfCurrentPuzzle());
  // The whole record goes to the service; its answer replaces the local copy.
  if (User::Self) User::UpdateSoloModeProgress(progress);
  return true;
}

int SoloRecords::FoundAnswersCountOfCurrentPuzzle() {
  const SoloModeStageRecord* record = Progress().RecordOf(SoloPlayDataBase::TriedLevel);
  return record ? record->GetAnswerCount() : 0;
}

StageClearResult SoloRecords::JudgeCurrentAnswer() {
  StageClearResult r;
  r.isNewAnswer = RegisterAnswerMap();
  r.foundCount = FoundAnswersCountOfCurrentPuzzle();
  // The flags follow the count alone, so repeating the only stored answer also gives
  // isFirstAnswer; ClearBody therefore looks at isNewAnswer first.
  r.isFirstAnswer = r.foundCount == 1;
  r.isSecondAnswer = r.foundCount == 2;
  return r;
}

bool SoloRecords::HasFirstMedal(int level) {
  const SoloModeStageRecord* record = Progress().RecordOf(level);
  return record && record->GetAnswerCount() > 0;
}

bool SoloRecords::HasSecondMedal(int level) {
  const SoloModeStageRecord* record = Progress().RecordOf(level);
  return record && record->GetAnswerCount() > 1;
}

const Phrase& SoloRecords::ClearBody(const StageClearResult& r) {
  if (r.isNewAnswer) {
    if (r.isFirstAnswer) return Str::FirstAnswerBody;
    if (r.isSecondAnswer) return Str::SecondAnswerBody;
    return Str::LaterAnswerBody;
  }
  return r.foundCount <= 1 ? Str::AlreadyFoundOneBody : Str::AlreadyFoundBody;
}

bool SoloRecords::StartStage(int level, const std::function<void()>& openMainView) {
  if (level < 1) return false;
  try {
    // Made before anything else changes: if it throws, the game mode and the tried level stay as
    // they were.
    SoloPlayDataBase::SetCurrentPuzzleData(level, TermNumber());
  } catch (const std::exception& e) {
    Debug::LogError("stage " + std::to_string(level) + " could not be made: " + e.what());
    return false;
  }
  GameMode::ChangeGameMode(GameMode::Mode::SoloPlayMode);
  SoloPlayDataBase::SetTriedLevel(level);
  if (openMainView) openMainView();
  return true;
}

bool SoloRecords::openStageCountMode = false;
int SoloRecords::openStageCount = 1;

int SoloRecords::PlayableStageCount() {
  // An override count of 0 or less is ignored and the progress decides.
  return openStageCountMode && openStageCount > 0 ? openStageCount : Progress().PlayableStageCount();
}

void SoloRecords::ResetForTests() {
  g_local = SoloModeProgress();
  openStageCountMode = false;
  openStageCount = 1;
}

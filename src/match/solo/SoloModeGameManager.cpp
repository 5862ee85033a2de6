/*
 * Runs a solo stage from laying out its puzzle to judging each solve. Start takes charge only in
 * solo play mode; in another mode the controller disables itself and registers nothing. A solve
 * raises isCleared, plays the clear message and ends in OnShowClearMessageFinished, where
 * SoloRecords judges the answer and the dialog hook gets the result. ContinueStage lowers
 * isCleared again, so one stage can be solved repeatedly for further answers. The stage number is
 * not kept here but read from SoloPlayDataBase::TriedLevel at each use.
 */
#include "match/solo/SoloModeGameManager.h"

#include "engine/headless/ScriptState.h"
#include "match/AnimationManager.h"
#include "match/SoloPlayDataBase.h"
#include "match/core/GameMode.h"
#include "platform/AnalyticsManager.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/UsedBlocks.h"
#include "shell/ScreenHelpers.h"

namespace {
// The controller whose state a script sees.
const void* g_stateOwner = nullptr;
}  // namespace

std::function<void(const StageClearResult&, SoloModeGameManager&)> SoloModeGameManager::openStageClearModal;
std::function<void(int index)> SoloModeGameManager::openAnswerModal;

AnimationManager* SoloModeGameManager::Animations() const {
  return animationManager ? animationManager : AnimationManager::Instance();
}

void SoloModeGameManager::Start() {
  if (!GameMode::IsCurrentGameMode(GameMode::Mode::SoloPlayMode)) {
    SetEnabled(false);
    return;
  }
  inCharge_ = true;
  SetCurrentGameManager();
  // What a script sees of the stage being played.
  g_stateOwner = this;
  // The function captures this and is kept by ScriptState, which is why OnDestroy has to remove
  // the entry.
  ScriptState::Set("solo", [this] {
    const SoloModeProgress& p = SoloRecords::Progress();
    nlohmann::json records = nlohmann::json::array();
    for (const auto& r : p.soloModeStageRecordList) records.push_back({{"level", r.level}, {"answers", r.GetAnswerCount()}});
    // How many answers the stage's puzzle has (the generator keeps them).
    const auto& puzzle = PuzzleData::CurrentPuzzleData;
    // A missing puzzle or an empty package reports 0 answers; otherwise the list is read from the
    // first piece.
    const std::size_t answers =
        puzzle && !puzzle->PiecePackage.empty() ? puzzle->PiecePackage.front()->Answers.size() : 0;
    return nlohmann::json{{"stage", SoloPlayDataBase::TriedLevel}, {"point", p.point}, {"term", p.rankingTerm},
                          {"answerCount", answers},
                          {"playable", p.PlayableStageCount()}, {"records", records}, {"cleared", isCleared},
                          {"lastNew", lastResult.isNewAnswer}, {"lastFound", lastResult.foundCount}};
  });
  BackgroundSpeedControl::Apply(ScrollingBackgroundSpeed);
  AnalyticsManager::StartStage(SoloRecords::StageName(SoloPlayDataBase::TriedLevel));
  if (AnimationManager* a = Animations()) {
    std::weak_ptr<const int> life = LifeToken();
    // The sequencer can outlive this controller, so the life token is tested before any member is
    // touched.
    a->OnShowClearMessageFinished += [this, life] {
      if (!life.expired() && inCharge_) OnShowClearMessageFinished();
    };
  }
  if (layOutPuzzle) layOutPuzzle();
  UsedBlocks::Initialize();
  SoloPlayDataBase::InitTempAnswer();
}

void SoloModeGameManager::Update() {
  if (!inCharge_ || !showHeader) return;
  const int level = SoloPlayDataBase::TriedLevel;
  showHeader(level, SoloRecords::HasFirstMedal(level), SoloRecords::HasSecondMedal(level));
}

void SoloModeGameManager::OnSolvedPuzzle() {
  ++solvedReports;
  // The drop and the field's delayed judgement may both report one clear.
  if (!inCharge_ || isCleared) return;
  // Raised before the message starts, so a second report of the same solve cannot start it again
  // or have the answer judged twice.
  isCleared = true;
  if (AnimationManager* a = Animations()) {
    a->StartShowClearMessageAnimation(false);
  } else {
    OnShowClearMessageFinished();
  }
}

void SoloModeGameManager::OnShowClearMessageFinished() {
  lastResult = SoloRecords::JudgeCurrentAnswer();
  const std::string name = SoloRecords::StageName(SoloPlayDataBase::TriedLevel);
  // A new answer reports its place, so the second one found ends the stage with "2"; a repeated
  // one reports "deja-vu".
  AnalyticsManager::EndStage(name, lastResult.isNewAnswer ? std::to_string(lastResult.foundCount) : "deja-vu");
  if (openStageClearModal) openStageClearModal(lastResult, *this);
}

void SoloModeGameManager::ContinueStage() {
  if (resetPieces) resetPieces();
  UsedBlocks::Initialize();
  SoloPlayDataBase::InitTempAnswer();
  // Lowered last, once the pieces and the temporary answer are reset; until then OnSolvedPuzzle
  // drops every report.
  isCleared = false;
}

void SoloModeGameManager::ReportReplay() const {
  const std::string name = SoloRecords::StageName(SoloPlayDataBase::TriedLevel);
  AnalyticsManager::StartStage("replay-" + name);
}

void SoloModeGameManager::ReportRetire() const {
  AnalyticsManager::EndStage(SoloRecords::StageName(SoloPlayDataBase::TriedLevel), "retire");
}

void SoloModeGameManager::OnDestroy() {
  // If a later controller has registered its own state, g_stateOwner points to that one and its
  // entry stays.
  if (inCharge_ && g_stateOwner == this) ScriptState::Remove("solo");
}

/*
 * Runs the tutorial with two cooperating components. PlayTutorial sets the mode and the puzzles
 * before the main view opens; TutorialGameManager then advances currentIndex with each cleared
 * puzzle, and TutorialAnimationManager turns that index into cues for the screen. The overlay
 * draws nothing itself: it sends each cue to the present hook. After the last puzzle the finished
 * flag is stored, and the overlay gets one more step for the closing.
 */
#include "match/tutorial/Tutorial.h"

#include "engine/StoredSettings.h"
#include "engine/headless/ScriptState.h"
#include "match/AnimationManager.h"
#include "match/core/GameMode.h"
#include "playfield/Block.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/TutorialPuzzles.h"
#include "puzzle/UsedBlocks.h"

namespace {
// The controller whose state a script sees.
const void* g_stateOwner = nullptr;
}  // namespace

Ref<TutorialAnimationManager> TutorialAnimationManager::s_instance;

bool Tutorial::PlayTutorial(bool firstTime, const std::function<void()>& openMainView) {
  // Only a first-time request is refused once the tutorial is finished; with firstTime false it
  // can be replayed.
  if (firstTime && IsFinished()) return false;
  GameMode::ChangeGameMode(GameMode::Mode::TutorialMode);
  PuzzleData::SetPuzzlePackage(MakeTutorialPuzzles());
  if (!PuzzleData::CurrentPuzzlePackage.empty()) PuzzleData::SetCurrentPuzzle(PuzzleData::CurrentPuzzlePackage.front());
  if (openMainView) openMainView();
  return true;
}

void Tutorial::FinishTutorial() { StoredSettings::SetInt(key, 1); }

bool Tutorial::IsFinished() { return StoredSettings::GetInt(key, 0) == 1; }

// --- The overlay's steps -----------------------------------------------------

void TutorialAnimationManager::Awake() { s_instance = Ref<TutorialAnimationManager>(this); }

void TutorialAnimationManager::OnDestroy() {
  // The piece handlers capture this, so they must be removed before the object goes.
  WatchPieces(false);
  // Leaves the reference alone if another overlay has registered since.
  if (s_instance.Get() == this) s_instance = Ref<TutorialAnimationManager>();
}

void TutorialAnimationManager::Cue(TutorialCue::Kind kind, int index, bool flag) {
  // Without a presenter the cue is dropped, not kept for later.
  if (!present) return;
  TutorialCue cue;
  cue.kind = kind;
  cue.index = index;
  cue.flag = flag;
  present(cue);
}

void TutorialAnimationManager::WatchPieces(bool on) {
  // Makes repeated calls harmless. Subscribing twice would overwrite the first tokens, and those
  // handlers could no longer be removed.
  if (on == watching_) return;
  watching_ = on;
  if (on) {
    // The flag says whether the arrow is visible: hidden while a piece is dragged, shown again
    // after a failed drop.
    dragToken_ = Block::OnDragEvent += [this] { Cue(TutorialCue::Kind::ShowArrow, 0, false); };
    failToken_ = Block::OnFailToFillEvent += [this] { Cue(TutorialCue::Kind::ShowArrow, 0, true); };
  } else {
    Block::OnDragEvent -= dragToken_;
    Block::OnFailToFillEvent -= failToken_;
  }
}

// A coroutine: each co_await suspends it for the given seconds, so the panel is shown, hidden, and
// after a second pause the first message opens.
StepSequence TutorialAnimationManager::Opening() {
  Cue(TutorialCue::Kind::ShowOpeningPanel, 0, true);
  co_await WaitSeconds(OpeningSeconds);
  Cue(TutorialCue::Kind::ShowOpeningPanel, 0, false);
  co_await WaitSeconds(AfterOpeningSeconds);
  Cue(TutorialCue::Kind::OpenFirstMessage);
}

void TutorialAnimationManager::StartTutorialAnimation(int index) {
  using K = TutorialCue::Kind;
  lastStep = index;
  switch (index) {
    case 0:
      Cue(K::ShowRuleButton, 0, false);
      // The opening plays out over time, while the cues after it are sent without waiting for its
      // pauses.
      StartSequence(Opening());
      Cue(K::ShowPanel, 0);
      Cue(K::ArrowTowardField);
      break;
    case 1:
      Cue(K::ShowPanel, 1);
      Cue(K::ArrowAtStock);
      WatchPieces(true);
      break;
    case 2:
      // Stops watching before the arrow is hidden below; otherwise a failed drop could bring it
      // back.
      WatchPieces(false);
      Cue(K::ShowPanel, 2);
      Cue(K::ShowRuleButton, 0, true);
      Cue(K::ShowArrow, 0, false);
      Cue(K::OpenRuleDialog);
      break;
    // These two steps only switch the panel, whose number equals the step.
    case 3:
    case 4:
      Cue(K::ShowPanel, index);
      break;
    case 5:
      // Does nothing when step 2 has already stopped the watching.
      WatchPieces(false);
      Cue(K::OpenClosingDialog);
      break;
    // Other indices send no cue, though lastStep has recorded them.
    default:
      break;
  }
}

// --- The controller ----------------------------------------------------------

AnimationManager* TutorialGameManager::Animations() const {
  return animationManager ? animationManager : AnimationManager::Instance();
}

TutorialAnimationManager* TutorialGameManager::Overlay() const {
  return tutorialAnimation ? tutorialAnimation : TutorialAnimationManager::Instance();
}

void TutorialGameManager::Start() {
  if (!GameMode::IsCurrentGameMode(GameMode::Mode::TutorialMode)) {
    SetEnabled(false);
    return;
  }
  inCharge_ = true;
  SetCurrentGameManager();
  g_stateOwner = this;
  ScriptState::Set("tutorial", [this] {
    return nlohmann::json{{"index", currentIndex}, {"finished", Tutorial::IsFinished()}, {"cleared", isCleared}};
  });
  // Replaces a package of the wrong size, for example when the screen was opened without
  // PlayTutorial.
  if (PuzzleData::CurrentPuzzlePackage.size() != static_cast<std::size_t>(Tutorial::PuzzleCount))
    PuzzleData::SetPuzzlePackage(MakeTutorialPuzzles());
  if (AnimationManager* a = Animations()) {
    // The token is tested before any member is touched, because the sequencer's event may fire
    // after this controller is gone.
    std::weak_ptr<const int> life = LifeToken();
    a->OnShowClearMessageFinished += [this, life] {
      if (!life.expired() && inCharge_) OnShowClearMessageFinished();
    };
  }
  // The puzzle is in place before the overlay starts its first step.
  UpdatePuzzle();
  if (TutorialAnimationManager* o = Overlay()) o->StartTutorialAnimation(currentIndex);
}

void TutorialGameManager::UpdatePuzzle() {
  const auto& package = PuzzleData::CurrentPuzzlePackage;
  if (currentIndex < 0 || currentIndex >= static_cast<int>(package.size())) return;
  PuzzleData::SetCurrentPuzzle(package[static_cast<std::size_t>(currentIndex)]);
  // Accepts a solved report again, now for the new puzzle.
  isCleared = false;
  if (layOutPuzzle) layOutPuzzle();
  UsedBlocks::Initialize();
}

void TutorialGameManager::OnSolvedPuzzle() {
  if (!inCharge_ || isCleared) return;
  isCleared = true;
  if (AnimationManager* a = Animations()) {
    a->StartShowClearMessageAnimation(false);
  } else {
    // Without a sequencer the step to the next puzzle is taken directly.
    OnShowClearMessageFinished();
  }
}

void TutorialGameManager::OnShowClearMessageFinished() {
  // Ignores an event arriving after the last puzzle, so the index stops at PuzzleCount.
  if (currentIndex >= Tutorial::PuzzleCount) return;
  // Clearing the first puzzle moves the index from 0 to 1: puzzle 1 is laid out and the overlay
  // plays step 1. After the last one no puzzle is laid out and isCleared stays true, so later
  // reports are ignored.
  ++currentIndex;
  if (currentIndex == Tutorial::PuzzleCount) {
    Tutorial::FinishTutorial();
  } else {
    UpdatePuzzle();
  }
  if (TutorialAnimationManager* o = Overlay()) o->StartTutorialAnimation(currentIndex);
}

void TutorialGameManager::OnDestroy() {
  // Removes the script state only while this controller still owns it, since its callback captures
  // this.
  if (inCharge_ && g_stateOwner == this) ScriptState::Remove("tutorial");
}

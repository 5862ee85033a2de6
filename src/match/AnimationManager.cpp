/*
 * Runs the match's timed sequences as coroutines that send cues to `present`, wait, and raise an
 * event when done. The Start methods launch them through StartSequence(), and longer sequences
 * co_await shorter ones. IsInterval is the shared flag: a sequence sets it on entry and clears it
 * just before its finishing event, so handlers see it false. The status sequence leaves that last
 * part to WaitAndStartCountDown(). Progress, User and GameMode supply the match state and are read
 * again while waiting.
 */
#include "match/AnimationManager.h"

#include "engine/Node.h"
#include "engine/StoredSettings.h"
#include "match/CharacterID.h"
#include "match/core/GameMode.h"
#include "services/User.h"

Ref<AnimationManager> AnimationManager::s_instance;

using Kind = AnimationCue::Kind;
using PS = Progress::ProgressStatus;

void AnimationManager::Awake() { s_instance = Ref<AnimationManager>(this); }

void AnimationManager::OnDestroy() {
  // Another manager may have registered itself since; clearing without the check would drop that
  // one.
  if (s_instance.Get() == this) s_instance = Ref<AnimationManager>();
}

void AnimationManager::Cue(Kind kind, std::string text, std::string text2) {
  // Without a screen the cue is lost, but the waits and events of the sequences still happen.
  if (!present) return;
  AnimationCue cue;
  cue.kind = kind;
  cue.text = std::move(text);
  cue.text2 = std::move(text2);
  present(cue);
}

void AnimationManager::StartOpeningCountDownAnimation() { StartSequence(CountDown()); }

void AnimationManager::StartShowClearMessageAnimation(bool isForReview) { StartSequence(ShowClearMessage(isForReview)); }

void AnimationManager::StartOnGoingStatusAnimation() {
  if (IsInterval) return;
  StartSequence(ShowOnGoingStatusAnimation());
}

// Takes four seconds: one for each of 3, 2 and 1, and one for the start text. The caller picks the
// label and handles IsInterval.
StepSequence AnimationManager::CountThreeTwoOne(bool toStatusLabel) {
  Kind label = toStatusLabel ? Kind::StatusCountdown : Kind::OpeningText;
  for (int n = 3; n >= 1; --n) {
    Cue(Kind::Trigger, CountDownTrigger);
    Cue(label, std::to_string(n));
    Cue(Kind::PlaySE, "CountDown");
    co_await WaitRealtime(1);
  }
  Cue(Kind::Trigger, CountDownTrigger);
  Cue(label, StartText);
  Cue(Kind::PlaySE, "StartBattle");
  co_await WaitRealtime(1);
}

StepSequence AnimationManager::CountDown() {
  IsInterval = true;
  Cue(Kind::ShowOpeningPanel);
  Cue(Kind::OpeningText, "");
  Cue(Kind::StartShouts);
  co_await WaitRealtime(OpeningPause);
  co_await CountThreeTwoOne(false);
  Cue(Kind::MessageLabel, WaitingMessage);
  Cue(Kind::HideOpeningPanel);
  IsInterval = false;
  OnStartAnimationFinished.Invoke();
}

StepSequence AnimationManager::ShowClearMessage(bool isForReview) {
  IsInterval = true;
  Cue(Kind::ShowClearMessage);
  Cue(Kind::PlaySE, "SolvedPuzzle");
  co_await WaitSeconds(1);
  Cue(Kind::HideClearMessage);
  IsInterval = false;
  // A review shows the same message but must not set off what follows a real clear.
  if (!isForReview) OnShowClearMessageFinished.Invoke();
}

StepSequence AnimationManager::ShowOnGoingStatusAnimation() {
  IsInterval = true;
  Cue(Kind::ClearPieceArea);
  PS mine = Progress::MyCurrentStatus();
  // Built by hand because Cue() carries texts only, not character states.
  if (present) {
    AnimationCue states;
    states.kind = Kind::CharacterStates;
    states.myState = GetCurrentCharacterState(mine);
    states.opponentState = GetCurrentCharacterState(Progress::OpponentCurrentStatus());
    present(states);
  }
  if (mine == PS::Clear) Cue(Kind::PlaySE, "Clear");
  if (mine == PS::NotClear) Cue(Kind::PlaySE, "NotClear");
  Cue(Kind::StatusCountdown, "");
  Cue(Kind::NameLabels, User::Self ? User::Self->nickname : std::string(User::DefaultNickname),
      User::CurrentOpponentUser ? User::CurrentOpponentUser->nickname : std::string());
  co_await NextFrame();
  Cue(Kind::ShowStatusPanel);
  if (Progress::HasOnlyOpponentNotYetAnswered() && !GameMode::IsCurrentGameMode(GameMode::Mode::BotMatchMode)) {
    // Noted before the watchdog starts, so its report carries this puzzle's index even if
    // CurrentPuzzleIndex moves on during the wait.
    puzzleIndex = Progress::CurrentPuzzleIndex;
    // Started alongside and not awaited, so this sequence goes straight on to wait for both
    // results.
    if (sendOpponentTimeUp) StartSequence(WaitOpponentAnswerAfterTimeUp());
  }
  co_await WaitUntil([] {
    return Progress::MyCurrentStatus() != PS::NotYet && Progress::OpponentCurrentStatus() != PS::NotYet;
  });
  OnBothPlayersAnswered.Invoke();
  co_await WaitAndStartCountDown();
}

StepSequence AnimationManager::WaitOpponentAnswerAfterTimeUp() {
  int players = roomPlayerCount ? roomPlayerCount() : 2;
  // Ten seconds for a room of two or more, five for fewer; without roomPlayerCount two players are
  // assumed.
  co_await WaitSeconds(players >= 2 ? 10 : 5);
  if (!Progress::HasBothPlayerNotYetAnswered() && sendOpponentTimeUp) sendOpponentTimeUp(puzzleIndex);
}

StepSequence AnimationManager::WaitAndStartCountDown() {
  // With a winner there is no next puzzle to count down to: the sequence ends with the status
  // panel still up, IsInterval still true and no finishing event.
  if (Progress::IsWinnerDecided()) co_return;
  if (GameMode::IsOnlineMatchMode() && isNextPuzzleStartReached) {
    AnimationManager* self = this;
    // Checks the callback again on each poll, so unsetting it during the wait ends the wait
    // instead of calling an empty function.
    co_await WaitUntil([self] { return !self->isNextPuzzleStartReached || self->isNextPuzzleStartReached(); });
  }
  // The announcement adds 2.5 seconds, so the event comes 6.5 seconds after this point instead of
  // 4.
  if (Progress::IsSuddenDeath()) {
    Cue(Kind::PlayBGM, SuddenDeathBGM);
    Cue(Kind::HideHeader);
    Cue(Kind::ShowSuddenDeathPanel);
    co_await WaitRealtime(0.5);
    Cue(Kind::ShowSuddenDeathPicture);
    co_await WaitRealtime(2);
  }
  Cue(Kind::MessageLabel, NextMatchMessage);
  co_await CountThreeTwoOne(true);
  Cue(Kind::MessageLabel, WaitingMessage);
  IsInterval = false;
  // Raised while the status panel is still up; the panel is hidden a frame later, after the
  // handlers have run.
  OnOnGoingStatusAnimationFinished.Invoke();
  co_await NextFrame();
  Cue(Kind::HideStatusPanel);
}

std::string CharacterControl::ResolveID(const std::string& name, bool isKompan) {
  if (CharacterID::IsKnown(name)) return name;
  // Needs a non-empty ID list, as front() on an empty one is undefined.
  const std::string& first = CharacterID::IDList().front();
  if (!isKompan) return first;
  std::string stored = StoredSettings::GetString(User::local_icon_id, first);
  // The stored ID is checked as well, so an unknown value in the settings falls back to the first
  // ID.
  return CharacterID::IsKnown(stored) ? stored : first;
}

std::optional<CharacterControl::Picture> CharacterControl::ChageImageAndStates(CHARACTER_STATE charaState) {
  // Without a player record charaName keeps its previous value, for the opponent's view too.
  if (User::Self) {
    if (isKompan)
      charaName = User::Self->icon_id;
    else
      charaName = User::CurrentOpponentUser ? User::CurrentOpponentUser->icon_id : CharacterID::IDList().front();
  }
  currentState = charaState;
  std::string id = ResolveID(charaName, isKompan);
  switch (charaState) {
    case CHARACTER_STATE::Idle:
      // Idle and Loading share the "basic" picture and differ only in the trigger.
      return Picture{"Characters/" + id + "/basic", "Idle"};
    case CHARACTER_STATE::Loading:
      return Picture{"Characters/" + id + "/basic", "Loading"};
    case CHARACTER_STATE::Glad:
      return Picture{"Characters/" + id + "/glad", "Glad"};
    case CHARACTER_STATE::Sad:
      return Picture{"Characters/" + id + "/sad", "Sad"};
  }
  // Reached by a value cast from outside the enum; currentState has already taken it by then.
  return std::nullopt;
}

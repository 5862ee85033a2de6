/*
 * Runs one online match on this device, from the opening countdown through each puzzle to the win,
 * loss, lost room or opponent's departure. Control moves by callbacks: solves and time-ups go out
 * through MatchEventManager, the animation manager reports when both players have answered, and
 * the published start is then polled until it is valid and due, after which NextPuzzle sets the
 * timer from it. Two flags hold this together: isCompletedPuzzleOrTimeUp allows one answer per
 * puzzle, and isFinishGameCalled allows one ending per match. Start must have run in the matching
 * game mode before the other entry points do anything.
 */
#include "online/OnlineMatchGameManager.h"

#include "engine/Node.h"
#include "match/AnimationManager.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "online/FriendRematch.h"
#include "online/MatchEventManager.h"
#include "online/RoomManager.h"
#include "online/UnExpectedRecorder.h"
#include "online/relay/RelayWire.h"
#include "platform/AnalyticsManager.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/UsedBlocks.h"
#include "shell/ModalManager.h"
#include "shell/ModalMessage.h"
#include "shell/Modals.h"
#include "shell/ScreenHelpers.h"
#include "shell/Strings.h"

namespace {
// Milliseconds added to the agreed start of a puzzle to get the stamp its timer counts from;
// sudden death gets 1500 more.
constexpr std::int32_t RegularStartOffset = 7000;
constexpr std::int32_t SuddenDeathStartOffset = 8500;
}  // namespace

// An assigned manager wins over the shared instance. The result can be null.
AnimationManager* OnlineMatchGameManager::Animations() const {
  return animationManager ? animationManager : AnimationManager::Instance();
}

// Sudden death is reported as index 5 whatever CurrentPuzzleIndex holds, for solves and time-ups
// alike.
int OnlineMatchGameManager::CurrentEventIndex() { return Progress::IsSuddenDeath() ? 5 : Progress::CurrentPuzzleIndex; }

// Judges the published start without touching any match state: keep waiting, refuse with a reason,
// or accept the stamp. All differences go through WrapDiff because the relay's clock is a 32-bit
// counter that wraps.
OnlineMatchGameManager::StartVerdict OnlineMatchGameManager::StartOfNextPuzzle(const RelayProperties& properties,
                                                                               int number, std::int32_t bothAnsweredAt,
                                                                               std::int32_t now) {
  StartVerdict v;
  const std::string key = std::string(RoomManager::baseKey) + std::to_string(number);
  auto it = properties.is_object() ? properties.find(key) : properties.end();
  if (!properties.is_object() || it == properties.end() || it->is_null()) {
    // A missing or null property is normal for a while, so the default verdict goes back until the
    // wait, counted from the moment both had answered, has run out.
    if (RelayWire::WrapDiff(now, bothAnsweredAt) <= StartWaitMilliseconds) return v;
    v.kind = StartVerdict::Refuse;
    v.reason = "no start of puzzle " + std::to_string(number) + " was published";
    return v;
  }
  // Unsigned values are compared as unsigned first: 18446744073709551615 read as a signed 64-bit
  // number would be -1 and pass the range check. Fractions and texts fail at is_number_integer.
  const bool stamp = it->is_number_integer() &&
                     (it->is_number_unsigned() ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                                               : it->get<std::int64_t>() >= INT32_MIN && it->get<std::int64_t>() <= INT32_MAX);
  if (!stamp) {
    v.kind = StartVerdict::Refuse;
    v.reason = key + " that is no server time";
    return v;
  }
  const auto start = static_cast<std::int32_t>(it->get<std::int64_t>());
  // Published as the last answer came in, by a device that may have been
  // slow to see it, never before it and never in the future.
  const std::int32_t off = RelayWire::WrapDiff(start, bothAnsweredAt);
  // With both answered at 50000 and a start of 50400, off is 400, a start published 400 ms after
  // the last answer. The third test measures against the present, since a start can be close to
  // the answers and still lie too far ahead of now.
  if (off > StartWaitMilliseconds || off < -StartWindowMilliseconds ||
      RelayWire::WrapDiff(start, now) > StartWindowMilliseconds) {
    v.kind = StartVerdict::Refuse;
    v.reason = key + " " + std::to_string(off) + " ms from the moment both had answered";
    return v;
  }
  v.kind = StartVerdict::Start;
  v.start = start;
  return v;
}

bool OnlineMatchGameManager::IsNextPuzzleStartReached() {
  // The index has already moved on to the next puzzle; the sudden death
  // reads the number published after the fifth.
  const int number = Progress::IsSuddenDeath() ? Progress::CurrentPuzzleIndex + 1 : Progress::CurrentPuzzleIndex;
  RelayRoom* room = RoomManager::InRoom() ? RoomManager::CurrentRoom() : nullptr;
  if (!room || isFinishGameCalled) return true;  // nothing more will come; the lost room is noticed after the interval
  const std::int32_t now = RoomManager::GetServerTimeStamp();
  const StartVerdict v = StartOfNextPuzzle(room->CustomProperties(), number, bothAnsweredAt_, now);
  switch (v.kind) {
    case StartVerdict::Wait: return false;
    // True ends the wait; the match is already over here, and polling on would refuse the same
    // start again.
    case StartVerdict::Refuse: MatchEventManager::RefusePeer(v.reason); return true;
    case StartVerdict::Start: break;
  }
  // What was checked is what the next puzzle starts from, whatever the room
  // property is changed to later.
  nextStart_ = v.start;
  // Reached only once the lead has passed since the accepted start, so both devices leave the
  // interval by the relay's clock and not by their own animation speed.
  return RelayWire::WrapDiff(now, v.start) >= static_cast<std::int32_t>(AnimationManager::OnlineStartLeadMilliseconds);
}

void OnlineMatchGameManager::Start() {
  if (!GameMode::IsCurrentGameMode(MyMode())) {
    // The screen's node carries every mode's controller: only this one steps out.
    SetEnabled(false);
    return;
  }
  // Update, OnSolvedPuzzle and OpponentLeft check this, so the controllers of other modes on the
  // same node stay silent.
  inCharge_ = true;
  SetCurrentGameManager();
  BackgroundSpeedControl::Apply(ScrollSpeed());
  AnalyticsManager::StartStage(StageName());

  if (AnimationManager* a = Animations()) {
    // The animation manager may outlive this object. Each callback tests the token before it
    // touches a member.
    std::weak_ptr<const int> life = LifeToken();
    a->OnShowClearMessageFinished += [this, life] {
      if (!life.expired() && !isRetire && !isFinishGameCalled) Animations()->StartOnGoingStatusAnimation();
    };
    a->OnOnGoingStatusAnimationFinished += [this, life] {
      if (!life.expired() && !isRetire && !isFinishGameCalled) NextPuzzle();
    };
    a->OnBothPlayersAnswered += [this, life] {
      if (life.expired()) return;
      // On the relay's clock, as the other device saw it too, however long
      // this device took to get here.
      bothAnsweredAt_ = MatchEventManager::LastOutcomeStamp();
      // The start is sent with the index of the puzzle just answered, so this must come before the
      // index moves on.
      RoomManager::SendNextStartingTimeToServer(Progress::CurrentPuzzleIndex);
      Progress::MoveToNextPuzzleIndex();
    };
    // A destroyed controller answers true, so that nobody waits on it forever.
    a->isNextPuzzleStartReached = [this, life] { return life.expired() || IsNextPuzzleStartReached(); };
    a->roomPlayerCount = [] { return RoomManager::GetPlayerCount(); };
    a->sendOpponentTimeUp = [](int index) { MatchEventManager::IsOpponentTimeUp(index); };
  }

  opponentLeft_ = RoomManager::OnOtherPlayerLeft += [this, life = LifeToken()] {
    if (!life.expired()) OpponentLeft();
  };
  isFinishGameCalled = false;
  Timer::Initialize();
  Timer::SetTimerMode(Timer::TimerMode::Normal);
  Progress::Initialize();
  if (AnimationManager* a = Animations()) a->StartOpeningCountDownAnimation();
  if (layOutPuzzle) layOutPuzzle();
  UsedBlocks::Initialize();
  StartSequence(SendUsedBlocksList());
}

void OnlineMatchGameManager::Update() {
  if (!inCharge_ || !GameMode::IsCurrentGameMode(MyMode()) || isRetire) return;
  // Tested before the interval check below, so a decided match ends even while an interval is
  // running.
  if ((Progress::IsWinnerDecided() || Progress::IsSuddenDeathFinished()) && !isFinishGameCalled) {
    FinishGame();
    return;
  }
  AnimationManager* a = Animations();
  if ((a && a->IsInterval) || isFinishGameCalled) return;
  if (RoomManager::InRoom()) {
    Timer::UpdateTimer(RoomManager::GetServerTimeStamp());
    if (Timer::IsExpired() && !isCompletedPuzzleOrTimeUp) {
      // Set before sending, so the time-up goes out once and a later solve of the same puzzle is
      // not reported. NextPuzzle clears it.
      isCompletedPuzzleOrTimeUp = true;
      MatchEventManager::IsTimeUp(CurrentEventIndex());
    }
  } else {
    LostConnection();
  }
}

void OnlineMatchGameManager::LostConnection() {
  // Set first, or Update would open the message again on every frame.
  isFinishGameCalled = true;
  if (goToTitle) {
    auto* m = ModalManager::Open<MessageModal>();
    if (m) {
      m->SetValue(ModalMessage("ERROR", MatchEventManager::LostRoomText()), goToTitle);
    } else {
      goToTitle();
    }
  }
}

void OnlineMatchGameManager::OnDestroy() {
  // Empty when Start stepped out early, as nothing was subscribed then.
  if (opponentLeft_) RoomManager::OnOtherPlayerLeft -= opponentLeft_;
}

void OnlineMatchGameManager::OpponentLeft() {
  if (!inCharge_ || isFinishGameCalled || isRetire) return;
  if (Progress::IsWinnerDecided() || Progress::IsSuddenDeathFinished()) return;  // the regular end follows
  // Set before leaving the room; otherwise Update would take the empty room for a lost connection.
  isFinishGameCalled = true;
  AnalyticsManager::EndStage(StageName(), "opponent_left");
  // Not this player's interruption: nothing counts against them.
  UnExpectedRecorder::RecordMatchFinish();
  if (IsRandom()) {
    RoomManager::Disconnect();
  } else {
    FriendRematch::LeaveRoom();
  }
  auto* m = goToTitle ? ModalManager::Open<MessageModal>() : nullptr;
  if (m) {
    m->SetValue(ModalMessage(Str::OpponentLeftHeader.Get(), Str::OpponentLeftBody.Get()), goToTitle);
  } else if (goToTitle) {
    goToTitle();
  }
}

void OnlineMatchGameManager::OnSolvedPuzzle() {
  if (!inCharge_ || isCompletedPuzzleOrTimeUp || isFinishGameCalled || isRetire) return;
  isCompletedPuzzleOrTimeUp = true;
  MatchEventManager::CompletedPuzzle(CurrentEventIndex());
}

void OnlineMatchGameManager::NextPuzzle() {
  if (Progress::IsWinnerDecided()) return;
  isCompletedPuzzleOrTimeUp = false;
  // Read before SetCurrentPuzzle changes the progress, and used below to choose the offset.
  const bool suddenDeath = Progress::IsSuddenDeath();
  Progress::SetCurrentPuzzle();
  if (layOutPuzzle) layOutPuzzle();
  UsedBlocks::Initialize();
  Timer::SetTimerMode(Timer::TimerMode::Normal);
  // An accepted start of 100000 gives 107000 for a regular puzzle and 108500 for sudden death.
  // Both devices add the same offset to the same stamp, and WrapAdd carries it over the end of the
  // 32-bit range.
  Timer::ResetLocalStartTimerStamp(
      RelayWire::WrapAdd(nextStart_, suddenDeath ? SuddenDeathStartOffset : RegularStartOffset));
}

void OnlineMatchGameManager::FinishGame() {
  if (isFinishGameCalled) return;
  // Precedes the disconnect for the same reason as in OpponentLeft, and also stops the used-blocks
  // sequence.
  isFinishGameCalled = true;
  if (IsRandom()) RoomManager::Disconnect();
  MatchEnding::Outcome outcome = IsRandom() ? MatchEnding::FinishRandomOrBotMatch() : MatchEnding::FinishFriendMatch();
  AnalyticsManager::EndStage(StageName(), outcome.isWin ? "win" : "lose");
  if (onMatchFinished) onMatchFinished(outcome);
  UnExpectedRecorder::RecordMatchFinish();
}

void OnlineMatchGameManager::SetIsRetire(bool isRetire_) {
  isRetire = isRetire_;
  AnalyticsManager::EndStage(StageName(), "retire");
}

// Sends at once and then every two seconds. The flags are read only on waking, so the sequence can
// linger up to one pause after the match ends, but sends nothing more.
StepSequence OnlineMatchGameManager::SendUsedBlocksList() {
  while (!isFinishGameCalled && !isRetire) {
    MatchEventManager::SendUsedBlocksList();
    co_await WaitSeconds(2.0);
  }
}

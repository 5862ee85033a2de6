/*
 * Carries a two-player match over the relay: it sends this device's events and applies those of
 * both sides to Progress, Timer and the puzzle data. Most events go to all, the sender included,
 * and a player's own outcome takes effect only when it comes back through Apply. Each handler
 * checks the shape and then the content, and answers Applied, Ignored or Refused. A refusal
 * disconnects and blocks further events until BeginRoom. A match opens with the master's puzzle
 * package, and the view follows once the opponent's record is there too.
 */
#include "online/MatchEventManager.h"

#include <algorithm>
#include <exception>
#include <set>

#include "engine/Debug.h"
#include "engine/JsonRecord.h"
#include "engine/Ref.h"
#include "match/AnimationManager.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "match/core/GameMode.h"
#include "online/RoomManager.h"
#include "online/UnExpectedRecorder.h"
#include "online/relay/RelayWire.h"
#include "platform/Dev.h"
#include "playfield/StageManager.h"
#include "protocol/TextRules.h"
#include "puzzle/PuzzleCheck.h"
#include "puzzle/PuzzleDataToSend.h"
#include "puzzle/PuzzleRule.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "puzzle/UsedBlocks.h"
#include "services/User.h"
#include "engine/Time.h"
#include "shell/ModalManager.h"
#include "shell/ModalMessage.h"
#include "shell/Modals.h"
#include "shell/Strings.h"

using PS = Progress::ProgressStatus;
using Outcome = MatchEventManager::Outcome;

// Both flags must be up at the same time for OnRematch to start the next match.
bool MatchEventManager::isReadyForRematch = false;
bool MatchEventManager::isOppReadyForRematch = false;
std::function<void()> MatchEventManager::openMatchView;

namespace {

Ref<MatchEventManager> s_instance;
// While this is up, Apply ignores every event; BeginRoom lowers it for the next match.
bool s_refused = false;
bool s_packageInstalled = false;
bool s_viewOpened = false;  // the match view of this room's match has been opened
// Kept across BeginRoom, so the reason can still be read after a new room was joined.
std::string s_lastRefusal;

// Outside a room nothing is sent and the result is false. The senders below drop that result, so
// an outcome raised there changes no progress.
bool Send(std::uint8_t code, const RelayValue& data, ReceiverGroup to) {
  if (!RoomManager::InRoom()) return false;
  return RoomManager::Client().RaiseEvent(code, data, to);
}

bool IsInt32(const RelayValue& v) {
  if (!v.is_number_integer()) return false;
  // Unsigned values are compared as such: 18446744073709551615 read as a signed 64-bit number
  // would become -1 and pass the range test below.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
  std::int64_t x = v.get<std::int64_t>();
  return x >= INT32_MIN && x <= INT32_MAX;
}

// An array of exactly `n` elements whose types pass `checks`.
bool Layout(const RelayValue& v, std::initializer_list<bool (*)(const RelayValue&)> checks) {
  // The size is compared first, which keeps v[i] in bounds in the loop.
  if (!v.is_array() || v.size() != checks.size()) return false;
  std::size_t i = 0;
  for (auto check : checks)
    if (!check(v[i++])) return false;
  return true;
}
bool IsBool(const RelayValue& v) { return v.is_boolean(); }
// 0 to 4 are the main puzzles and 5 is the sudden death. IsInt32 has to come first, because
// get<int> throws on a value that is no number.
bool IsIndex(const RelayValue& v) { return IsInt32(v) && v.get<int>() >= 0 && v.get<int>() <= 5; }

// The index an outcome of the puzzle on the field carries now.
int ExpectedIndex() { return Progress::IsSuddenDeath() ? 5 : Progress::CurrentPuzzleIndex; }

Outcome Refuse(const std::string& reason) {
  // Raised before the disconnect, so that events still arriving during or after it are ignored.
  s_refused = true;
  s_lastRefusal = reason;
  Dev::LogError("match event refused, the match ends: " + reason);
  // Leaving because the other device broke the rules is no interrupted match
  // of this player: nothing is counted against them at the next start.
  UnExpectedRecorder::RecordMatchFinish();
  RoomManager::Disconnect();
  // An open match screen notices the lost room and says what happened;
  // before it, nothing would.
  if (!s_viewOpened) {
    // The notice runs as a sequence of the manager, so without an instance only the log tells of
    // the refusal.
    if (MatchEventManager* self = MatchEventManager::Instance()) self->StartSequence(self->TellRefused());
  }
  return Outcome::Refused;
}

void StartClearMessage() {
  if (AnimationManager* a = AnimationManager::Instance()) a->StartShowClearMessageAnimation(false);
}
void StartStatus() {
  if (AnimationManager* a = AnimationManager::Instance()) a->StartOnGoingStatusAnimation();
}

PS OpponentStatusNow(int index) {
  return index == 5 ? Progress::opponentSuddenDeathStatus : Progress::OpponentCurrentStatus();
}

// When, on the relay's clock, each side's outcome of the puzzle being
// played was relayed (index -1: none yet).
struct Answered {
  // Readers compare this index with the puzzle in question before using the stamp, so a stamp left
  // from an earlier puzzle is not taken for the current one.
  int index = -1;
  std::int32_t at = 0;
};
Answered s_myClear, s_opponentAnswer;
// The relay's stamp of the last outcome applied (of either side): both
// devices apply the same last outcome, whatever each was doing meanwhile.
std::int32_t s_lastOutcomeStamp = 0;

std::int32_t StampOf(const RelayEvent& e, const MatchEventManager::Seat& seat) {
  // A stamp of 0 means the event carries none; this device's reading of the relay clock then
  // stands in.
  return e.ServerTimestamp != 0 ? e.ServerTimestamp : seat.serverNow;
}

// A piece's place: [rotation, row, column], (0, -1, -1) unused.
bool IsPlacement(const RelayValue& v, std::size_t pieces, std::vector<Answer>& out) {
  // One entry per piece is required, unused ones included. On false, out may already hold some
  // places and must be dropped.
  if (!v.is_array() || v.size() != pieces) return false;
  for (const auto& p : v) {
    if (!p.is_array() || p.size() != 3 || !IsInt32(p[0]) || !IsInt32(p[1]) || !IsInt32(p[2])) return false;
    out.emplace_back(p[0].get<int>(), p[1].get<int>(), p[2].get<int>());
  }
  return true;
}

// The other device's solve of the puzzle on the field, held against the
// relay's clock and the rules; the reason it is false, or "".
std::string CheckClaimedSolve(const RelayValue& d, std::int32_t elapsed, int index, std::int32_t stamp) {
  const PuzzleDataPtr& puzzle = PuzzleData::CurrentPuzzleData;
  if (!puzzle || !puzzle->BombDistributionTable) return "a solve with no puzzle on the field";
  std::vector<Answer> placement;
  // OnCompletedPuzzle also lets three elements through, which is enough for a player's own event;
  // the other side's solve needs the fourth. Testing the size first keeps d[3] in bounds.
  if (d.size() != 4 || !IsPlacement(d[3], puzzle->PiecePackage.size(), placement))
    return "a solve without the placement of its pieces";
  if (!IsSolution(*puzzle->BombDistributionTable, puzzle->PiecePackage, placement))
    return "a solve whose placement does not cover the field";
  std::int32_t pieces = 0;
  // Only pieces lying on the field cost time: with ten pieces of which four are unused, six count
  // toward the fastest possible solve.
  for (const Answer& a : placement) pieces += a.IsUnused() ? 0 : 1;
  // The two allowances are subtracted, so for very few pieces the limit can drop to zero or below,
  // and then no elapsed time is too short.
  const std::int32_t fastest = pieces * MatchEventManager::MinMillisecondsPerPiece -
                                MatchEventManager::EarlyPlayMilliseconds - MatchEventManager::ClaimNoiseMilliseconds;
  const std::int32_t tolerance = MatchEventManager::ClockTolerance;
  // Taken with WrapDiff because plain subtraction of two 32-bit stamps could overflow.
  const std::int32_t sinceStart = RelayWire::WrapDiff(stamp, Timer::LocalStartTimerStamp);
  if (elapsed < fastest) return "a solve of " + std::to_string(elapsed) + " ms, faster than a person";
  // The elapsed time is the sender's claim, while this span comes from the event's stamp. Both
  // have to be long enough, so a slow claim does not excuse an early message.
  if (sinceStart < fastest - tolerance)
    return "a solve relayed " + std::to_string(sinceStart) + " ms after the puzzle's start";
  // Example: a claim of 40000 ms relayed 30000 ms after the start passes only if the tolerance is
  // at least 10000 ms.
  if (elapsed > sinceStart + tolerance)
    return "a solve claiming " + std::to_string(elapsed) + " ms when " + std::to_string(sinceStart) + " ms had passed";
  if (sinceStart > static_cast<std::int32_t>(Timer::s_matchTime * 1000) + tolerance)
    return "a solve after the puzzle's time was up";
  // Applies only when this player has solved the same puzzle, since that solve is what starts the
  // other side's last chance.
  if (s_myClear.index == index &&
      RelayWire::WrapDiff(stamp, s_myClear.at) > static_cast<std::int32_t>(Timer::s_lastChanceTime * 1000) + tolerance)
    return "a solve after the last chance had ended";
  return "";
}

Outcome OnCompletedPuzzle(const RelayEvent& e, bool own, const MatchEventManager::Seat& seat) {
  const RelayValue& d = e.CustomData;
  if (!d.is_array() || (d.size() != 3 && d.size() != 4) || !IsBool(d[0]) || !IsInt32(d[1]) || !IsIndex(d[2]))
    return Refuse("code 1 without [bool, int, index, placement]");
  const std::int32_t elapsed = d[1].get<std::int32_t>();
  const int index = d[2].get<int>();
  // This bound holds for a player's own event as well, whose placement and timing are not checked
  // further.
  if (elapsed < 0 || elapsed > MatchEventManager::MaxElapsedMilliseconds)
    return Refuse("code 1 with an elapsed time of " + std::to_string(elapsed));
  // Has to come before the solve check: a late solve of the previous puzzle would be held against
  // the pieces of the current one and end the match.
  if (index != ExpectedIndex()) return Outcome::Ignored;  // an outcome of a puzzle no longer played
  const std::int32_t stamp = StampOf(e, seat);
  if (!own) {
    if (std::string why = CheckClaimedSolve(d, elapsed, index, stamp); !why.empty()) return Refuse("code 1: " + why);
  }
  // The sudden death has its own status on each side, and neither the clear message nor a last
  // chance is started for it here.
  if (index == 5) {
    (own ? Timer::myCompletedTimeList : Timer::opponentCompletedTimeList).push_back(elapsed);
    own ? Progress::SetMySuddenDeathStatus(PS::Clear) : Progress::SetOpponentSuddenDeathStatus(PS::Clear);
    (own ? s_myClear : s_opponentAnswer) = {index, stamp};
    return Outcome::Applied;
  }
  if (own) {
    // The first outcome of a puzzle stands. A solve arriving after a time-up is dropped before the
    // time list grows, so the list keeps one entry per main puzzle.
    if (Progress::MyCurrentStatus() != PS::NotYet) return Outcome::Ignored;
    Timer::myCompletedTimeList.push_back(elapsed);
    Progress::AddMyProgress(PS::Clear);
    s_myClear = {index, stamp};
    StartClearMessage();
  } else {
    if (Progress::OpponentCurrentStatus() != PS::NotYet) return Outcome::Ignored;
    Timer::opponentCompletedTimeList.push_back(elapsed);
    Progress::AddOpponentProgress(PS::Clear);
    s_opponentAnswer = {index, stamp};
    // The other side's solve starts this player's last chance, counted from the relay clock as
    // read on handling; the relayed stamp is kept apart in s_opponentAnswer for later checks.
    Timer::SetLastChanceStartTimerStamp(seat.serverNow);
    Timer::SetTimerMode(Timer::TimerMode::LastChance);
  }
  return Outcome::Applied;
}

Outcome OnTimeUp(const RelayEvent& e, bool own, const MatchEventManager::Seat& seat) {
  const RelayValue& d = e.CustomData;
  if (!Layout(d, {IsBool, IsIndex})) return Refuse("code 3 without [bool, index]");
  const int index = d[1].get<int>();
  if (index != ExpectedIndex()) return Outcome::Ignored;
  // Noted before the status changes below, and only while there is no outcome yet, so a repeated
  // event cannot move the stamp that OnOpponentTimeUp relies on.
  if (!own && OpponentStatusNow(index) == PS::NotYet) s_opponentAnswer = {index, StampOf(e, seat)};
  if (index == 5) {
    (own ? Timer::myCompletedTimeList : Timer::opponentCompletedTimeList).push_back(-1);
    own ? Progress::SetMySuddenDeathStatus(PS::NotClear) : Progress::SetOpponentSuddenDeathStatus(PS::NotClear);
    return Outcome::Applied;
  }
  if (own) {
    if (Progress::MyCurrentStatus() != PS::NotYet) return Outcome::Ignored;
    // -1 fills the place of a puzzle that was not solved, so the entries of the time list stay in
    // line with the progress entries.
    Timer::myCompletedTimeList.push_back(-1);
    Progress::AddMyProgress(PS::NotClear);
    StartStatus();
  } else {
    if (Progress::OpponentCurrentStatus() != PS::NotYet) return Outcome::Ignored;
    Timer::opponentCompletedTimeList.push_back(-1);
    Progress::AddOpponentProgress(PS::NotClear);
  }
  return Outcome::Applied;
}

// Applies a declaration that the sender's opponent ran out of time. The roles are therefore
// swapped against OnTimeUp: a player's own event changes the opponent's progress, and the other
// side's event changes this player's. Only the latter is held against the clock.
Outcome OnOpponentTimeUp(const RelayEvent& e, bool own, const MatchEventManager::Seat& seat) {
  const RelayValue& d = e.CustomData;
  if (!Layout(d, {IsBool, IsIndex})) return Refuse("code 7 without [bool, index]");
  const int index = d[1].get<int>();
  // The sudden death is not settled by this event; each side reports its own time-up there.
  if (index == 5 || index != ExpectedIndex()) return Outcome::Ignored;
  if (own) {
    if (Progress::OpponentCurrentStatus() != PS::NotYet) return Outcome::Ignored;
    Timer::opponentCompletedTimeList.push_back(-1);
    Progress::AddOpponentProgress(PS::NotClear);
  } else {
    if (Progress::MyCurrentStatus() != PS::NotYet) return Outcome::Ignored;
    // The other device may declare this player timed out only once its own
    // outcome is in and this player's time is up: its last chance after the
    // other's solve, or the puzzle's whole time.
    if (Progress::OpponentCurrentStatus() == PS::NotYet || s_opponentAnswer.index != index)
      return Refuse("code 7 before the other device had an outcome of its own");
    const std::int32_t stamp = StampOf(e, seat);
    const std::int32_t tolerance = MatchEventManager::ClockTolerance;
    // Example: with a last chance of 30 s and a tolerance of 2000 ms, a solve stamped 100000
    // allows the declaration from 128000 on.
    const bool afterLastChance =
        Progress::OpponentCurrentStatus() == PS::Clear &&
        RelayWire::WrapDiff(stamp, s_opponentAnswer.at) >= static_cast<std::int32_t>(Timer::s_lastChanceTime * 1000) - tolerance;
    // Covers the case where the other side ran out of time itself: no last chance was started by a
    // solve, so only the puzzle's whole time counts.
    const bool afterTheTime =
        RelayWire::WrapDiff(stamp, Timer::LocalStartTimerStamp) >= static_cast<std::int32_t>(Timer::s_matchTime * 1000) - tolerance;
    if (!afterLastChance && !afterTheTime) return Refuse("code 7 while this player's time was still running");
    Timer::myCompletedTimeList.push_back(-1);
    Progress::AddMyProgress(PS::NotClear);
    StartStatus();
  }
  return Outcome::Applied;
}

Outcome OnUsedBlocks(const RelayEvent& e, bool own) {
  const RelayValue& d = e.CustomData;
  if (!d.is_array() || d.size() > MatchEventManager::MaxUsedBlocks) return Refuse("code 5 is no short int array");
  for (const auto& v : d)
    if (!IsInt32(v)) return Refuse("code 5 holds a value that is no integer");
  // Comes after the shape checks, so even a player's own malformed list is refused and not just
  // skipped.
  if (own) return Outcome::Ignored;
  // Pieces of another puzzle (a list sent just before the field changed)
  // are left out rather than shown on the wrong pieces.
  const int pieces = PuzzleData::CurrentPuzzleData ? static_cast<int>(PuzzleData::CurrentPuzzleData->PiecePackage.size()) : 0;
  std::vector<int> used;
  std::set<int> seen;
  for (const auto& v : d) {
    int i = v.get<int>();
    // With eight pieces, [2, 2, 9, -1, 5] becomes [2, 5]: repeats and numbers outside 0 to 7 are
    // left out and the order is kept. With no current puzzle nothing remains.
    if (i >= 0 && i < pieces && seen.insert(i).second) used.push_back(i);
  }
  UsedBlocks::UpdateOpponentUsedBlockList(used);
  return Outcome::Applied;
}

Outcome OnUserInfo(const RelayEvent& e, bool own) {
  const RelayValue& d = e.CustomData;
  if (!d.is_string()) return Refuse("code 4 is no string");
  const std::string& text = d.get_ref<const std::string&>();
  // The size is limited before parsing, so an oversized text costs no parsing work.
  if (text.size() > MatchEventManager::MaxUserInfoBytes) return Refuse("code 4 over the size limit");
  if (own) return Outcome::Ignored;
  User user;
  JsonResult parsed = Json::Parse(text, user);
  if (!parsed) return Refuse("code 4 is no user record: " + parsed.error);
  const std::size_t maxName = MatchEventManager::MaxNameBytes;
  // size() counts bytes, so a name in a multi-byte script reaches the limit with fewer characters.
  if (user.nickname.size() > maxName || user.icon_id.size() > maxName || user.seText.size() > maxName ||
      user.id.size() > maxName)
    return Refuse("code 4 with an oversized name");
  // What this screen shows of the other player obeys the rule the service
  // holds every stored record to: no controls, no text turned around.
  for (const std::string* text : {&user.nickname, &user.seText, &user.icon_id, &user.id})
    if (!TextRules::CountShownCharacters(*text)) return Refuse("code 4 with a text that may not be shown");
  if (user.level < 1 || user.level > 99999 || user.exp < 0) return Refuse("code 4 with a level out of range");
  // The salt is emptied here as well as by the sender, so the stored opponent record does not hold
  // one whatever was received.
  user.salt.clear();
  // Setting the record also ends the wait in ChangeViewWithDelay.
  User::SetCurrentOpponentUser(std::move(user));
  return Outcome::Applied;
}

Outcome OnRematch(const RelayEvent& e, bool own, const MatchEventManager::Seat& seat) {
  const RelayValue& d = e.CustomData;
  if (!Layout(d, {IsBool, IsBool})) return Refuse("code 6 without [bool, bool]");
  if (!GameMode::IsCurrentGameMode(GameMode::Mode::FriendMatchMode) &&
      !GameMode::IsCurrentGameMode(GameMode::Mode::FriendReviewMode))
    return Outcome::Ignored;  // rematches are for friend rooms only
  (own ? MatchEventManager::isReadyForRematch : MatchEventManager::isOppReadyForRematch) = d[0].get<bool>();
  // Reached on each device when the second readiness arrives. An event taking readiness back
  // before that lowers the flag, and no rematch begins.
  if (MatchEventManager::isReadyForRematch && MatchEventManager::isOppReadyForRematch) {
    GameMode::ChangeGameMode(GameMode::Mode::FriendMatchMode);
    // Must come before the new package is dealt: with the last match's s_packageInstalled still
    // up, the package would be ignored.
    MatchEventManager::BeginRoom();
    // The match view waits for the friend's record of this rematch, not the
    // one of the last match (it comes after this event on both devices).
    User::SetCurrentOpponentUser(std::nullopt);
    MatchEventManager::SendUserInfo();
    // Only the master deals. The test for 0 keeps an unset local actor from matching an equally
    // unset master.
    if (seat.localActor != 0 && seat.localActor == seat.masterActor) MatchEventManager::SendPuzzlePackage();
    // Lowered at once, so the match after this one needs a fresh readiness from both players.
    MatchEventManager::InitializeIsReadys();
    ModalManager::CloseAll();
  }
  return Outcome::Applied;
}

}  // namespace

Outcome MatchEventManager::Apply(const RelayEvent& e, const Seat& seat) {
  if (s_refused) return Outcome::Ignored;
  // A sender of 0 stands for no player, so such an event is not taken as this player's own even
  // when localActor is 0 as well.
  const bool own = e.Sender != 0 && e.Sender == seat.localActor;
  switch (e.Code) {
    case CompletedPuzzleCode:
    case TimeUpCode:
    case OpponentTimeUpCode: {
      const Outcome o = e.Code == CompletedPuzzleCode ? OnCompletedPuzzle(e, own, seat)
                        : e.Code == TimeUpCode        ? OnTimeUp(e, own, seat)
                                                      : OnOpponentTimeUp(e, own, seat);
      // Ignored and refused outcomes leave the stamp alone, so a late repeat cannot move it.
      if (o == Outcome::Applied) s_lastOutcomeStamp = StampOf(e, seat);
      return o;
    }
    case UsedBlocksCode: return OnUsedBlocks(e, own);
    case UserInfoCode: return OnUserInfo(e, own);
    case ReadyForRematchCode: return OnRematch(e, own, seat);
    case PuzzlePackageCode: {
      const RelayValue& d = e.CustomData;
      // The sizes are tested before d[0] and d[1] are used further, and exactly PackageSize texts
      // are required.
      if (!d.is_array() || d.size() != 2 || !d[0].is_array() || d[0].size() != RandomMatchPuzzleData::PackageSize ||
          !IsInt32(d[1]))
        return Refuse("code 2 without [six texts, int]");
      std::vector<std::string> texts;
      for (const auto& t : d[0]) {
        if (!t.is_string() || t.get_ref<const std::string&>().size() > MaxPuzzleTextBytes)
          return Refuse("code 2 with a puzzle that is no short text");
        texts.push_back(t.get<std::string>());
      }
      // Only the room's master deals the puzzles.
      if (e.Sender == 0 || e.Sender != seat.masterActor) return Refuse("code 2 from a player who is not the master");
      if (s_packageInstalled) return Outcome::Ignored;  // one package per match
      // Every dealt puzzle is solved here before it is played: its stated
      // answers must be answers and all of its answers, as the generator
      // makes them. Nothing is installed unless all six are.
      for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string why;
        // Reading a malformed text may throw. The exception becomes the reason of the refusal
        // instead of leaving the event handler.
        try {
          PuzzleCheckResult check = CheckPuzzle(*PuzzleDataToSend::FromJson(texts[i]).ToPuzzle());
          if (!check.Ok()) why = check.problems.front();
        } catch (const std::exception& ex) {
          why = ex.what();
        }
        if (!why.empty()) return Refuse("code 2 with puzzle " + std::to_string(i + 1) + " that is no puzzle: " + why);
      }
      std::vector<PuzzleDataPtr> package;
      try {
        package = RandomMatchPuzzleData::CastReceivedPuzzlePackage(texts);
      } catch (const std::exception& ex) {
        return Refuse(std::string("code 2 with a package that does not validate: ") + ex.what());
      }
      if (package.empty()) return Refuse("code 2 with an empty package");
      // Raised only after every check has passed, just before the puzzles and the timer change.
      s_packageInstalled = true;
      PuzzleData::SetCurrentPuzzle(package.front());
      std::int32_t sent = d[1].get<std::int32_t>();
      if (e.ServerTimestamp != 0) {
        // The sender's own time counts only if it lies close to the relay's stamp. Example: sent
        // 5000 with a stamp of 65000 gives a skew of 60000; if that exceeds MaxSendingTimeSkew,
        // the start is counted from 65000.
        std::int32_t skew = RelayWire::WrapDiff(e.ServerTimestamp, sent);
        if (skew > MaxSendingTimeSkew || skew < -MaxSendingTimeSkew) sent = e.ServerTimestamp;
      }
      // The start is derived from the event and not from its arrival, so a slow delivery does not
      // shift this device's clock against the other's.
      Timer::ResetLocalStartTimerStamp(RelayWire::WrapAdd(sent, PuzzleStartDelay));
      RoomManager::CloseRoom();
      // The view is not opened here, because the opponent's record may still be on its way.
      if (MatchEventManager* self = Instance()) self->StartSequence(self->ChangeViewWithDelay());
      return Outcome::Applied;
    }
    default: return Outcome::Ignored;
  }
}

StepSequence MatchEventManager::TellRefused() {
  // The matching dialogs close themselves as the room fills: the notice
  // comes once they have gone.
  co_await WaitRealtime(2 * BaseModal::duration + 0.1);
  if (auto* m = ModalManager::Open<MessageModal>()) m->SetValue(ModalMessage("ERROR", Str::PeerBrokeRules.Get()));
}

StepSequence MatchEventManager::ChangeViewWithDelay() {
  // The other device sends its record with the package; a record that never
  // comes ends the wait too, and the match with it.
  const std::int64_t since = Time::UtcNowMilliseconds();
  // Checked once per frame. A record that came before the package skips the wait entirely.
  while (!User::CurrentOpponentUser) {
    if (s_refused) break;
    if (Time::UtcNowMilliseconds() - since > OpponentRecordWaitMilliseconds) {
      // The view is not open yet, so Refuse also starts the notice for the player, and the raised
      // s_refused keeps the view closed below.
      Refuse("no record of the other player " + std::to_string(OpponentRecordWaitMilliseconds) +
             " ms after the package");
      break;
    }
    co_await EndOfFrame();
  }
  // Asked again after the loop, since a refusal can come in the same wait in which the record
  // arrived.
  if (!s_refused) {
    s_viewOpened = true;
    if (openMatchView) openMatchView();
  }
}

// Sends the solve without touching Progress or Timer; both change when the event returns through
// OnCompletedPuzzle. The elapsed time runs from the common start stamp on the relay's clock.
void MatchEventManager::CompletedPuzzle(int puzzleIndex) {
  std::int32_t elapsed = RelayWire::WrapDiff(RoomManager::GetServerTimeStamp(), Timer::LocalStartTimerStamp);
  // The placement goes with the solve: the other device checks it.
  RelayValue placement = RelayValue::array();
  // The order direction, x, y is the one IsPlacement reads, and the receiver expects one entry for
  // every piece of the puzzle.
  for (const Answer& a : StageManager::CurrentPlacement()) placement.push_back(RelayValue::array({a.direction, a.x, a.y}));
  // Receivers check only the type of the leading master flag; they tell the two sides apart by the
  // event's sender.
  Send(CompletedPuzzleCode, RelayValue::array({RoomManager::IsMasterClient(), elapsed, puzzleIndex, placement}),
       ReceiverGroup::All);
}

void MatchEventManager::SendPuzzlePackage() {
  if (!RoomManager::IsMasterClient()) return;
  std::vector<std::string> texts;
  try {
    // If the generator throws, nothing is sent and the match does not start on either device.
    texts = RandomMatchPuzzleData::CreatePuzzlePackageToSend();
  } catch (const std::exception& ex) {
    Debug::LogError(std::string("the match package could not be made: ") + ex.what());
    return;
  }
  // Sent to all, so the master installs its own package through the same checks and from the same
  // stamp as the other player.
  Send(PuzzlePackageCode, RelayValue::array({RelayValue(texts), RoomManager::GetServerTimeStamp()}), ReceiverGroup::All);
}

void MatchEventManager::IsTimeUp(int puzzleIndex) {
  Send(TimeUpCode, RelayValue::array({RoomManager::IsMasterClient(), puzzleIndex}), ReceiverGroup::All);
}

void MatchEventManager::SendUserInfo() {
  Debug::Log("SendUserInfo is called");
  // A copy, so emptying the salt leaves the player's own record intact. Without a player record a
  // default one is sent, as the other device waits for some record before it opens the match view.
  User self = User::Self ? *User::Self : User();
  self.salt.clear();
  Send(UserInfoCode, RelayValue(Json::Dump(self)), ReceiverGroup::Others);
}

void MatchEventManager::SendUsedBlocksList() {
  Send(UsedBlocksCode, RelayValue(UsedBlocks::MyUsedBlocksList), ReceiverGroup::Others);
}

void MatchEventManager::SendIsReadyForRematch(bool isReady) {
  // Here the leading flag is the readiness itself, and the master flag comes second. Going to all,
  // it sets this device's own flag through OnRematch as well.
  Send(ReadyForRematchCode, RelayValue::array({isReady, RoomManager::IsMasterClient()}), ReceiverGroup::All);
}

// Declares the opponent timed out. The other device refuses this unless the sender already has an
// outcome for the puzzle and the receiver's time is up by the relay's clock.
void MatchEventManager::IsOpponentTimeUp(int puzzleIndex) {
  Debug::Log("IsOpponentTimeUp is called");
  Send(OpponentTimeUpCode, RelayValue::array({RoomManager::IsMasterClient(), puzzleIndex}), ReceiverGroup::All);
}

void MatchEventManager::InitializeIsReadys() {
  isReadyForRematch = false;
  isOppReadyForRematch = false;
}

const std::string& MatchEventManager::LastRefusal() { return s_lastRefusal; }
std::int32_t MatchEventManager::LastOutcomeStamp() { return s_lastOutcomeStamp; }
bool MatchEventManager::IsRefused() { return s_refused; }

// Clears what belongs to one match; run on joining a room and again at each rematch, which stays
// in the same room.
void MatchEventManager::BeginRoom() {
  s_refused = false;
  s_packageInstalled = false;
  s_viewOpened = false;
  s_myClear = {};
  s_opponentAnswer = {};
}

void MatchEventManager::RefusePeer(const std::string& reason) {
  // The first reason stands: a second call neither overwrites the text nor disconnects again.
  if (!s_refused) Refuse(reason);
}

std::string MatchEventManager::LostRoomText() {
  return s_refused ? Str::PeerBrokeRules.Get() : std::string("Disconnected");
}

MatchEventManager* MatchEventManager::Instance() { return s_instance.Get(); }

void MatchEventManager::Awake() {
  // The first manager to wake stays the instance; a later one leaves it in place, and OnDestroy
  // clears it only for that same object.
  if (!s_instance) s_instance = Ref<MatchEventManager>(this);
  std::weak_ptr<const int> life = LifeToken();
  // The handler stays registered after this manager is gone, so it holds only the life token and
  // does nothing once that has expired.
  RoomManager::OnJoinRoom += [life] {
    if (!life.expired()) BeginRoom();
  };
}

void MatchEventManager::OnEnable() { RoomManager::Client().AddEventTarget(this); }
void MatchEventManager::OnDisable() {
  // Asks only for an existing client, so disabling does not need one to have been made.
  if (RelayClient* c = RoomManager::ClientIfAny()) c->RemoveEventTarget(this);
}

void MatchEventManager::OnDestroy() {
  if (s_instance.Get() == this) s_instance = Ref<MatchEventManager>();
}

void MatchEventManager::OnEvent(const RelayEvent& event) {
  // Read once per event, so all checks of that event work with the same clock reading and the same
  // master.
  Seat seat{RoomManager::LocalActor(), RoomManager::MasterActor(), RoomManager::GetServerTimeStamp()};
  Apply(event, seat);
}

// Goes further than BeginRoom: it also drops the instance, the last refusal, the outcome stamp,
// the readiness flags and the view hook, so one test leaves nothing to the next.
void MatchEventManager::ResetForTests() {
  s_instance = Ref<MatchEventManager>();
  s_refused = false;
  s_packageInstalled = false;
  s_viewOpened = false;
  s_lastOutcomeStamp = 0;
  s_lastRefusal.clear();
  s_myClear = {};
  s_opponentAnswer = {};
  isReadyForRematch = false;
  isOppReadyForRematch = false;
  openMatchView = nullptr;
}

#pragma once
// The seven events two devices exchange during an online match: the
// puzzle package with its start time, each player's user record, the
// placed pieces, each puzzle's outcome for each player, and the readiness
// for a rematch. Outcome and start events go to everyone (the sender
// included) and are applied only when the relay hands them back, so both
// devices see the same order.
//
// Nothing from the other device is trusted: who sent an event is the
// relay's stamped sender, and the master is the room's master, never a
// flag in the payload (the flag is still sent, for the wire's sake). An
// event that does not have its code's layout, or is oversized, or a package
// or record that does not validate, ends the match on this device the way a
// lost connection does (disconnect, then the screens' message that the other
// device broke the rules), with a development log line; it is no
// interrupted match of this player. An opponent's record only ever becomes
// the current opponent, and only when its texts obey the rules of texts
// shown to others.
//
// The other device's claims are held against the relay's clock (the stamp
// of every event) and the game's rules: a solve carries its placement, which
// must cover the field under the number rule, stamped no earlier than a
// person could have placed its pieces since the puzzle's start, claiming no
// more time than has passed, and before the solver's time was up; a
// declaration that this player timed out must come after this player's time
// is up; each dealt puzzle must be solved by its stated answers, all of them.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/StepSequence.h"
#include "online/relay/RelayTypes.h"

class MatchEventManager : public Component, public RelayEventTarget {
 public:
  enum Code : std::uint8_t {
    CompletedPuzzleCode = 1,
    PuzzlePackageCode = 2,
    TimeUpCode = 3,
    UserInfoCode = 4,
    UsedBlocksCode = 5,
    ReadyForRematchCode = 6,
    OpponentTimeUpCode = 7,
  };
  static constexpr std::size_t MaxUserInfoBytes = 16 * 1024;
  static constexpr std::size_t MaxPuzzleTextBytes = 16 * 1024;
  static constexpr std::size_t MaxUsedBlocks = 64;
  static constexpr std::int32_t MaxElapsedMilliseconds = 10 * 60 * 1000;
  static constexpr std::int32_t PuzzleStartDelay = 6000;
  // A package's own sending time further than this from the relay's stamp
  // is not believed; the relay's stamp is used instead.
  static constexpr std::int32_t MaxSendingTimeSkew = 5000;
  static constexpr std::size_t MaxNameBytes = 64;
  // A person needs at least this long to drag one piece into place (touch,
  // move across the screen, let go): a claimed solve faster than this per
  // piece is a program's. The pieces can be moved from the end of the
  // countdown, half a second before the puzzle's clock starts, and the
  // sender's own reading of the relay's clock may be off by a little.
  static constexpr std::int32_t MinMillisecondsPerPiece = 250;
  static constexpr std::int32_t EarlyPlayMilliseconds = 500;
  static constexpr std::int32_t ClaimNoiseMilliseconds = 250;
  // How far two devices' readings of the relay's clock may differ (each
  // estimates it from round trips) before a claim is held to be false.
  static constexpr std::int32_t ClockTolerance = 1500;
  // After the package, the other device's record must arrive within this.
  static constexpr std::int64_t OpponentRecordWaitMilliseconds = 10000;

  static bool isReadyForRematch;
  static bool isOppReadyForRematch;

  // Opens the match view once the package and the opponent's record are
  // in (set by the app; the screens sit above this layer).
  static std::function<void()> openMatchView;

  // Sending (nothing is sent outside a room).
  static void CompletedPuzzle(int puzzleIndex);
  static void SendPuzzlePackage();
  static void IsTimeUp(int puzzleIndex);
  static void SendUserInfo();
  static void SendUsedBlocksList();
  static void SendIsReadyForRematch(bool isReady);
  static void IsOpponentTimeUp(int puzzleIndex);
  static void InitializeIsReadys();

  // Who is who in the room at the moment an event is applied.
  struct Seat {
    int localActor = 0;
    int masterActor = 0;
    std::int32_t serverNow = 0;
  };
  enum class Outcome { Applied, Ignored, Refused };
  // Applies one event as this device's seat sees it. A refused event has
  // ended the match here (see above); later events are ignored until this
  // device enters a room again.
  static Outcome Apply(const RelayEvent& event, const Seat& seat);
  // Why the last event was refused ("" when none was).
  static const std::string& LastRefusal();
  // The relay's stamp of the last outcome applied (a solve or a time-up, of
  // either side): the moment both had answered, when that made it so.
  static std::int32_t LastOutcomeStamp();
  // The match on this device was ended by a refused event.
  static bool IsRefused();
  // A new room (or a rematch): a package is awaited and earlier refusals
  // are forgotten.
  static void BeginRoom();
  // Something else the other device did broke the rules (a room property,
  // a wait it never ends): the match ends here as for a refused event.
  static void RefusePeer(const std::string& reason);
  // The message a lost room shows: that the other device broke the rules
  // when it did, else "Disconnected".
  static std::string LostRoomText();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnEvent(const RelayEvent& event) override;

  static MatchEventManager* Instance();
  static void ResetForTests();

  // The notice of a refusal that no match screen gives.
  StepSequence TellRefused();

 private:
  StepSequence ChangeViewWithDelay();
};

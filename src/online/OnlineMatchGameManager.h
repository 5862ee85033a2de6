#pragma once
// The controllers of a match between two devices, once the match screen is
// open: each puzzle laid out, the clock on the relay's shared server clock,
// this player's solve or time-up reported through the match events (the
// outcome counts only when the relay returns it), the next puzzle's start
// published as a room property, the placed pieces mirrored every 2 s, and
// at the end the record updated and the result shown.
//
// Like the bot match controller they know no screen: the main screen hands
// them the sequencer and the hooks. The random and the friend controller
// differ only in their mode, stage name, background speed, the record they
// write and whether the room is left at the end.

#include <functional>
#include <string>

#include "match/MatchEnding.h"
#include "match/core/GameManager.h"
#include "engine/Event.h"
#include "match/core/GameMode.h"
#include "online/relay/RelayTypes.h"

class AnimationManager;

class OnlineMatchGameManager : public GameManager {
 public:
  bool isFinishGameCalled = false;
  bool isCompletedPuzzleOrTimeUp = false;
  bool isRetire = false;

  // --- Supplied by the main screen before the first frame -----------------
  AnimationManager* animationManager = nullptr;  // AnimationManager::Instance() when empty
  std::function<void()> layOutPuzzle;
  std::function<void(const MatchEnding::Outcome&)> onMatchFinished;
  // The connection was lost during the match: the "ERROR" / "Disconnected"
  // message whose closing goes to the title (the default opens it through
  // the modal manager, then calls goToTitle).
  std::function<void()> goToTitle;

  // GameManager
  void OnSolvedPuzzle() override;
  void FinishGame() override;
  void SetIsRetire(bool isRetire);

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  bool IsInCharge() const { return inCharge_; }

  // The index events carry for the puzzle being played.
  static int CurrentEventIndex();
  // Whether the server clock has passed the published start of the next
  // puzzle plus the countdown's lead (the sequencer's online hook). A start
  // published far from the moment both answers were in is the other
  // device's doing and ends the match; so does a start that never comes.
  bool IsNextPuzzleStartReached();
  // The start of the next puzzle is published when a device sees both
  // answers of the last one: no earlier than this before the relay's stamp
  // of the last answer, nor later than the wait after it, nor in the future;
  // and it must come within the wait.
  static constexpr std::int32_t StartWindowMilliseconds = 3000;
  static constexpr std::int32_t StartWaitMilliseconds = 10000;

  // What the room's properties say of the start of puzzle `number` at
  // server time `now`, both answers of the last puzzle having been in since
  // `bothAnsweredAt`: not yet published (wait), published but no start this
  // device may believe (refuse, with the reason), or the start.
  struct StartVerdict {
    enum Kind { Wait, Refuse, Start } kind = Wait;
    std::int32_t start = 0;
    std::string reason;
  };
  static StartVerdict StartOfNextPuzzle(const RelayProperties& properties, int number, std::int32_t bothAnsweredAt,
                                        std::int32_t now);

 protected:
  virtual GameMode::Mode MyMode() const = 0;
  virtual const char* StageName() const = 0;
  virtual bool IsRandom() const = 0;
  virtual float ScrollSpeed() const = 0;

 private:
  AnimationManager* Animations() const;
  void NextPuzzle();
  void LostConnection();
  // The other player left the room during the match: the match ends here,
  // uncounted, with a notice.
  void OpponentLeft();
  std::int32_t bothAnsweredAt_ = 0;
  std::int32_t nextStart_ = 0;  // the checked start of the next puzzle
  Event<>::Token opponentLeft_ = 0;
  StepSequence SendUsedBlocksList();
  bool inCharge_ = false;
};

class RandomMatchGameManager : public OnlineMatchGameManager {
 public:
  static constexpr const char* Stage = "random_match";
  static constexpr float ScrollingBackgroundSpeed = 0.32f;

 protected:
  GameMode::Mode MyMode() const override { return GameMode::Mode::RandomMatchMode; }
  const char* StageName() const override { return Stage; }
  bool IsRandom() const override { return true; }
  float ScrollSpeed() const override { return ScrollingBackgroundSpeed; }
};

class FriendMatchGameManager : public OnlineMatchGameManager {
 public:
  static constexpr const char* Stage = "friend_match";
  static constexpr float ScrollingBackgroundSpeed = 0.2f;

 protected:
  GameMode::Mode MyMode() const override { return GameMode::Mode::FriendMatchMode; }
  const char* StageName() const override { return Stage; }
  bool IsRandom() const override { return false; }
  float ScrollSpeed() const override { return ScrollingBackgroundSpeed; }
};

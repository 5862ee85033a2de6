#pragma once
// The in-match sequences that pace a match: the opening countdown, the
// one-second clear message, the status panel that waits for both results,
// and the next-puzzle countdown (with the sudden-death announcement). The
// controllers start each puzzle's clock and move on only when these raise
// their events; while one runs, IsInterval is true and per-puzzle work
// pauses.
//
// Nothing here draws. Every visible or audible step is handed to the screen
// as a cue (show this panel, play that sound, set that label), so the same
// sequences run under the main screen, headless, or in a test that records
// the cues.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "match/Progress.h"

enum class CHARACTER_STATE : std::int32_t { Idle = 0, Loading = 1, Glad = 2, Sad = 3 };

struct AnimationCue {
  enum class Kind {
    ShowOpeningPanel,     // with an empty text
    HideOpeningPanel,
    OpeningText,          // text: "3", "2", "1", "START!!"
    StartShouts,          // both players' shout views, alongside the countdown
    Trigger,              // text: animator trigger ("CountDown")
    PlaySE,               // text: sound effect name
    PlayBGM,              // text: music name
    MessageLabel,         // text, in the board's text colour
    ShowClearMessage,
    HideClearMessage,
    ClearPieceArea,       // the field's stock and piece list
    CharacterStates,      // myState / opponentState
    StatusCountdown,      // text ("" to empty it)
    NameLabels,           // text: the player's nickname, text2: the opponent's
    ShowStatusPanel,
    HideStatusPanel,
    HideHeader,
    ShowSuddenDeathPanel,
    ShowSuddenDeathPicture,
  };
  Kind kind = Kind::ShowOpeningPanel;
  std::string text;
  std::string text2;
  CHARACTER_STATE myState = CHARACTER_STATE::Idle;
  CHARACTER_STATE opponentState = CHARACTER_STATE::Idle;
};

class AnimationManager : public Component {
 public:
  static constexpr const char* WaitingMessage = "Waiting for the opponent...";
  static constexpr const char* NextMatchMessage = "Next match!";
  static constexpr const char* StartText = "START!!";
  static constexpr const char* CountDownTrigger = "CountDown";
  static constexpr const char* SuddenDeathBGM = "Main_SuddenDeath";
  static constexpr double OpeningPause = 2.5;
  static constexpr double OnlineStartLeadMilliseconds = 2500;

  // The sequence running now, if any.
  bool IsInterval = false;
  // The puzzle on which the opponent's result is being awaited (online).
  int puzzleIndex = 0;

  Event<> OnStartAnimationFinished;
  Event<> OnOnGoingStatusAnimationFinished;
  Event<> OnBothPlayersAnswered;
  Event<> OnShowClearMessageFinished;

  // The screen's side of every cue; without one the cues go nowhere.
  std::function<void(const AnimationCue&)> present;

  // Online matches only (the relay lives above the match rules):
  // whether the server clock has reached the next puzzle's start plus the
  // lead; how many players the room has; and the opponent's time-up sent
  // for a silent opponent. Unset, the sequences do not wait for a start
  // time and start no watchdog.
  std::function<bool()> isNextPuzzleStartReached;
  std::function<int()> roomPlayerCount;
  std::function<void(int puzzleIndex)> sendOpponentTimeUp;

  // The one on the main screen (null when there is none).
  static AnimationManager* Instance() { return s_instance.Get(); }
  // False when there is no main screen.
  static bool IsIntervalNow() { return Instance() && Instance()->IsInterval; }

  void StartOpeningCountDownAnimation();
  void StartShowClearMessageAnimation(bool isForReview);
  // Ignored while another sequence runs.
  void StartOnGoingStatusAnimation();

  static CHARACTER_STATE GetCurrentCharacterState(Progress::ProgressStatus ps) {
    return ps == Progress::ProgressStatus::Clear ? CHARACTER_STATE::Glad : CHARACTER_STATE::Sad;
  }

  void Awake() override;
  void OnDestroy() override;

  static void ResetForTests() { s_instance = Ref<AnimationManager>(); }

 private:
  StepSequence CountDown();
  StepSequence ShowClearMessage(bool isForReview);
  StepSequence ShowOnGoingStatusAnimation();
  StepSequence WaitOpponentAnswerAfterTimeUp();
  StepSequence WaitAndStartCountDown();
  StepSequence CountThreeTwoOne(bool toStatusLabel);
  void Cue(AnimationCue::Kind kind, std::string text = {}, std::string text2 = {});

  static Ref<AnimationManager> s_instance;
};

// What a character view shows, without the picture itself.
class CharacterControl {
 public:
  struct Picture {
    std::string path;     // "Characters/" + ID + "/basic" | "/glad" | "/sad"
    std::string trigger;  // fired one frame after the picture is shown
  };

  CHARACTER_STATE currentState = CHARACTER_STATE::Idle;
  bool isKompan = false;  // the player's own character
  std::string charaName;

  // Refreshes charaName from the records (the player's icon, or the
  // opponent's; the first ID without an opponent record) when there is a
  // player record, stores the state and answers the picture; nothing for a
  // state outside the four, which keeps the previous picture.
  std::optional<Picture> ChageImageAndStates(CHARACTER_STATE charaState);

  // The ID shown for a name: a known ID itself; otherwise the stored
  // "local_icon_id" (default the first ID) for the player, the first ID for
  // the opponent.
  static std::string ResolveID(const std::string& charaName, bool isKompan);
};


#pragma once
// The result screen after a random, friend or bot match. Two pages: who won,
// with both names and shouts; then, after a slide, the EXP earned line by
// line (participation, winning, walk-off, no-mistake, puzzles, total)
// counting up and the level gauge filling, levelling up as it goes. The
// buttons lead back to the title, to another match, to the review of this
// one, and to sharing it.
//
//   Result                                 ResultView, ResultAnimationManager
//     Background, Shader
//     ResultPanel                          the first page
//       WinPanel | LosePanel               the winner above, the loser below, each with a shout
//       Tap                                "Tap to continue"
//     ResultPanel2                         the second page
//       Lines/Basic .. Lines/Total         label and value
//       Slash
//       LevelRow/Level, LevelRow/Gauge, LevelRow/NextLevel
//       Buttons/ToTitle, PlayAgain, Review, Share
//
// Opened with the match's outcome:
//   ViewManager::ChangeView<ResultView>([&](ResultView& v) { v.SetOutcome(outcome); });

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/StepSequence.h"
#include "match/MatchEnding.h"
#include "online/FriendRematch.h"
#include "shell/BaseView.h"

class Button;
class Image;
class Node;
class Text;

// The slash drawn across the score page under the last line: it sweeps in
// from the left, and its sound plays the moment it lands.
class ResultSlash : public Component {
 public:
  static constexpr float SweepSeconds = 0.25f;
  // Shows the slash and starts the sweep.
  void Play();
  // The landing's sound (BattleResultPopup).
  void PlayOneShot();
};

class ResultAnimationManager : public Component {
 public:
  struct Score {
    Text* label = nullptr;
    float value = 0;
  };
  static constexpr double AutoTurnSeconds = 5.0;
  static constexpr float SlideSeconds = 0.5f;
  static constexpr float LineSeconds = 0.3f;
  static constexpr int GaugeStep = 3;

  Node* winPanel = nullptr;
  Node* losePanel = nullptr;
  Node* resultPanel = nullptr;
  Node* resultPanel2 = nullptr;
  Text* myNameLabel = nullptr;
  Text* opponentNameLabel = nullptr;
  Text* myNameLabelAsWinner = nullptr;
  Text* opponentNameLabelAsLoser = nullptr;
  Text* myNameLabelAsLoser = nullptr;
  Text* opponentNameLabelAsWinner = nullptr;
  Text* myShoutAsWinner = nullptr;
  Text* myShoutAsLoser = nullptr;
  Text* opponentShoutAsWinner = nullptr;
  Text* opponentShoutAsLoser = nullptr;
  Text* basicScore = nullptr;
  Text* winnerScore = nullptr;
  Text* walk_offWinScore = nullptr;
  Text* noMissScore = nullptr;
  Text* puzzleScore = nullptr;
  Text* totalScore = nullptr;
  Node* slash = nullptr;
  Image* expGauge = nullptr;
  Text* levelLabel = nullptr;
  Text* nextLevelLabel = nullptr;

  std::vector<Score> resultScores;
  Event<> OnShowResultAnimationFinished;
  bool isNextPage = false;
  // Where the gauge stands: level, cumulative EXP, and the end value.
  int gaugeLevel = 1;
  int gaugeExp = 0;
  int gaugeEnd = 0;
  bool gaugeRunning = false;
  int levelUps = 0;
  // Lines fully counted so far.
  int countedLines = 0;

  // Level before the match, cumulative EXP before it, EXP it earned.
  static std::array<int, 3> updateEXPGaugeParams;
  // The platform's store-review request (the sharing screens set it); asked
  // when the count-up starts for a player on a winning streak with more
  // than two matches.
  static std::function<void()> requestStoreReview;
  static bool ShouldAskForReview();
  static void SetUpdateEXPGaugeParams(int startLevel, int startEXP, int addedEXP);

  // The screen's width, by which the pages slide.
  float pageWidth = 1080;

  void ShowResultAnimation();
  void GoNextPage();
  StepSequence ShowScores();
  void StartUpdateEXPGauge();
  // True when the player won the match just played.
  static bool IsWinPage();

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  StepSequence FirstPage();
  StepSequence Slide();
  bool started_ = false;
};

class ResultView : public BaseView {
 public:
  Button* toTitleViewButton = nullptr;
  Button* playAgainButton = nullptr;
  Button* reviewButton = nullptr;
  Button* shareButton = nullptr;
  Image* background = nullptr;
  Image* background_shader = nullptr;
  Image* progressImage = nullptr;
  ResultAnimationManager* animation = nullptr;
  MatchEnding::Outcome outcome;

  // Set by the app: the title, and the main screen (review, a new match).
  static std::function<void()> openTitle;
  static std::function<void()> openMainView;
  // The share picture (comes with the sharing screens); nothing when unset.
  static std::function<void()> share;
  // Random matching (the matching dialogs, set by the app); unset, a play
  // again after a random or bot match becomes a bot match after a short wait.
  static std::function<void()> openRandomMatching;
  // How often the room is looked at while waiting for a friend's rematch.
  static constexpr double CheckRoomSeconds = 0.5;

  static std::unique_ptr<Node> Build();
  // The gauge's start and the EXP earned, from the match's ending.
  void SetOutcome(const MatchEnding::Outcome& o);

  void Initialize() override;
  bool OnBack() override;
  void OnDestroy() override;
  void SetColor();

  void ToTitle();
  void PlayAgain();
  void Review();
  // After a friend match: ready for a rematch in the same room, waiting for
  // the friend (the room looked at every CheckRoomSeconds).
  void StartWaitingFriend();
  // A play-again from a random or bot match: a new search, which becomes a
  // bot match after the matching delay until online matching exists.
  bool IsMatching() const { return isMatching_; }

 private:
  // A way on from the result (its buttons, the back key): guarded against
  // double taps, through the interstitial.
  void Leave(void (ResultView::*action)());
  StepSequence DelayedBotMatch();
  bool isMatching_ = false;
  FriendRematch rematch_;
};

// The result screen's template (ViewCatalog).
void RegisterResultScreen();

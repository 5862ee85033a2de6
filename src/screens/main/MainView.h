#pragma once
// The main screen: every match and puzzle is played here. It frames the
// playfield with the header of the mode (both players' names, levels and
// results in a match; the stage and its medals in the solo mode), the time
// gauge, the buttons to leave, surrender or read the rules, and the panels
// of the in-match sequences (opening countdown, clear message, status panel,
// sudden death, hurry-up cut-in). The controller of the current mode runs
// the play; this view only shows it.
//
//   Main                                   MainView, AnimationManager, controllers
//     Header/RandomMatchHeader|SoloHeader|ReviewHeader
//     TimerGauge
//     Playfield                            the field (see BuildPlayfield)
//     ButtonRow/RetireButton, ToStageSelectButton, HowToPlayButton, ToTitleButton
//     HurryUp, OpeningPanel, ClearMessage, StatusPanel (with SuddenDeathPanel)

#include <functional>
#include <memory>
#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Ref.h"
#include "engine/StepSequence.h"
#include "engine/Text.h"
#include "match/AnimationManager.h"
#include "match/MatchEnding.h"
#include "online/FriendRematch.h"
#include "shell/BaseView.h"

class BotMatchGameManager;
class ConfirmModal;
class GuideOverlay;
class ReviewModeGameManager;
class SoloModeGameManager;
class TabRow;
class TutorialAnimationManager;
class TutorialGameManager;
class FriendMatchGameManager;
class PauseDetector;
class RandomMatchGameManager;
class StageManager;

class MainView : public BaseView {
 public:
  // Buttons.
  Button* toTitleViewButton = nullptr;
  Button* retireButton = nullptr;
  Button* retireButtonInLiveScore = nullptr;
  Button* howToPlayButtonInLiveScore = nullptr;
  Button* toStageSelectButton = nullptr;
  Button* soloModeHowToPlayButton = nullptr;
  Button* randomMatchHowToPlayButton = nullptr;
  // The review's answer button: the pieces to the answer's places.
  Button* reviewAnswerButton = nullptr;
  // Headers.
  Node* header = nullptr;
  Node* randomMatchHeader = nullptr;
  Node* solomodeHeader = nullptr;
  Node* reviewModeHeader = nullptr;
  Image* randomMatchHeaderImage = nullptr;
  Image* solomodeHeaderImage = nullptr;
  Image* reviewModeHeaderImage = nullptr;
  Image* currentHeaderImage = nullptr;
  // Player labels.
  Text* myNameLabel = nullptr;
  Text* opponentNameLabel = nullptr;
  Text* myLevelLabel = nullptr;
  Text* opponentLevelLabel = nullptr;
  Text* myNameLabelInHeader = nullptr;
  Text* opponentNameLabelInHeader = nullptr;
  // Solo header.
  Text* stageLevelLabel = nullptr;
  Image* firstMedal = nullptr;
  Image* secondMedal = nullptr;
  // Backgrounds.
  Image* background_plane = nullptr;
  Image* background_skin = nullptr;
  Image* background_skin_next = nullptr;  // the pattern's second copy, beside the first
  Image* background_shader = nullptr;
  Image* background_countDown = nullptr;
  Image* background_countDown_shader = nullptr;
  Image* background_LiveScore = nullptr;
  Image* background_LiveScore_shader = nullptr;
  Image* background_cutin = nullptr;
  // Progress.
  Image* progressImage = nullptr;
  Image* reviewProgressImage = nullptr;

  // The in-match panels the sequences drive.
  Node* openingPanel = nullptr;
  Text* openingText = nullptr;
  Text* myShoutLabel = nullptr;
  Text* opponentShoutLabel = nullptr;
  Node* clearMessage = nullptr;
  Node* statusPanel = nullptr;
  Text* statusCountdownLabel = nullptr;
  Text* messageLabel = nullptr;
  Text* statusMyName = nullptr;
  Text* statusOpponentName = nullptr;
  Image* myCharacter = nullptr;
  Image* opponentCharacter = nullptr;
  Node* suddenDeathPanel = nullptr;
  Node* suddenDeathPicture = nullptr;

  StageManager* stageManager = nullptr;
  AnimationManager* animationManager = nullptr;
  BotMatchGameManager* botMatch = nullptr;
  SoloModeGameManager* solo = nullptr;
  TutorialGameManager* tutorial = nullptr;
  TutorialAnimationManager* tutorialAnimation = nullptr;
  ReviewModeGameManager* review = nullptr;
  GuideOverlay* guide = nullptr;
  TabRow* tabs = nullptr;
  Text* myReviewResult = nullptr;
  Text* opponentReviewResult = nullptr;
  RandomMatchGameManager* randomMatch = nullptr;
  FriendMatchGameManager* friendMatch = nullptr;
  PauseDetector* pauseDetector = nullptr;

  // Where a finished match goes (the result screen); the launcher when unset.
  static std::function<void(const MatchEnding::Outcome&)> onMatchFinished;
  // Where leaving goes (the title screen); the first view when unset.
  static std::function<void()> openTitle;
  // Where the solo mode's stage button goes (the stage select).
  static std::function<void()> openStageSelect;

  static std::unique_ptr<Node> Build();

  void Initialize() override;
  bool OnBack() override;

  void ChangeHeader();
  void SetBackgroundColor();
  void SetHeaderColor();
  void SetProgressColor();
  StepSequence UpdateUserInfo();
  void UpdateSoloModeHeader(int stageLevel, bool isFirstMedalActive, bool isSecondMedalActive);

  // The surrender dialog and, when accepted, the lost match recorded. A match
  // already decided (or given up) takes no surrender.
  void AskSurrender();
  void Surrender();
  bool IsMatchOver() const;
  // The match ended while the player was asked: the question goes unanswered.
  void CloseSurrenderDialog();
  // "Level:{0}", or "{0} Winning Streak   Level:{1}" with a streak.
  static std::string LevelText(int level, int winningStreak);
  // Leaving a friend review: another match in the same room, or the title.
  void AskFriendRematch();
  // How often the room is looked at while waiting for a friend's rematch.
  static constexpr double CheckRoomSeconds = 0.1;

 private:
  void Present(const AnimationCue& cue);
  void ShowCharacter(Image* image, bool mine, CHARACTER_STATE state);
  void LayOutPuzzle();
  void LeaveToTitle();
  FriendRematch rematch_;
  Ref<ConfirmModal> surrenderDialog_;
};

#pragma once
// The title screen, the home of the game: shown at start and after every
// match. It shows the player's level and the gauge of the EXP inside it, and
// holds the buttons that start each mode or open the other screens, every
// one behind the one-second PushTimer guard and with the click sound. The
// first opening in a run starts the version check; the very first start
// plays the tutorial.
//
//   Title                                  TitleView
//     Logo
//     LevelRow/Caption, LevelRow/Level     "Level", the level ("-" without a record)
//     LevelGauge/Fill                      EXP inside the level
//     Menu/RandomMatch, Menu/FriendMatch, Menu/Challenge
//     Tools/Ranking, Tools/Profile, Tools/Settings, Tools/Rules
//     Tutorial
//     Banner                               the advert area
//
// The screens above this one (main, stage select, ranking, profile) are
// reached through hooks the app sets; an unset hook shows a "coming soon"
// notice instead of a dead button.

#include <functional>
#include <memory>
#include <vector>

#include "engine/StepSequence.h"
#include "shell/BaseView.h"
#include "shell/NodeTemplate.h"

class Button;
class Image;
class Node;
class Text;

class TitleView : public BaseView {
 public:
  // Until the online matching dialog exists, a random match becomes a bot
  // match after the matching dialog's first-match delay.
  static constexpr double FirstMatchDelaySeconds = 2.5;

  Button* toMainViewButton = nullptr;     // random match
  Button* toFriendMatchButton = nullptr;
  Button* toStageSelectButton = nullptr;  // challenge
  Button* toRankingViewButton = nullptr;
  Button* profileButton = nullptr;
  Button* configButton = nullptr;
  Button* ruleButton = nullptr;
  Button* tutorialButton = nullptr;
  Text* level = nullptr;
  Image* levelGauge = nullptr;
  Node* banner = nullptr;

  bool isClosing = false;
  // How often the open title asks for its bottom banner.
  static constexpr float BannerAskSeconds = 1;
  // True when the program starts; the version check runs on the first opening.
  static bool openFirstTime;

  // Set by the app: the change to the main screen (a bot match, the
  // tutorial), to the stage select, ranking and profile screens, and the
  // settings dialog.
  static std::function<void()> openMainView;
  static std::function<void()> openStageSelect;
  static std::function<void()> openRanking;
  // The random and friend matching dialogs (online play).
  static std::function<void()> openRandomMatch;
  static std::function<void()> openFriendMatch;
  static std::function<void()> openProfile;
  static std::function<void()> openSettings;

  static std::unique_ptr<Node> Build();

  void Initialize() override;
  void Update() override;
  void OnDestroy() override;
  bool OnBack() override { return false; }

  void OpenFirstTime();
  void UpdateLevelLabel();
  // The gauge's fill for a record: the EXP inside the level over the EXP
  // the level needs, at most 1.
  static float GaugeFill(int level, int exp);

  // The buttons' work, each after the guard and the click sound.
  void StartRandomMatch();
  void StartFriendMatch();
  void OpenStageSelect();
  void OpenRanking();
  void OpenProfile();
  void OpenSettings();
  void OpenRules();
  void PlayTutorial();

  // A random match is being started (the delay runs).
  bool IsMatching() const { return isMatching_; }

  static void ResetForTests();

 private:
  void Wire(Button* button, void (TitleView::*action)());
  StepSequence DelayedBotMatch();
  bool isMatching_ = false;
  bool tutorialChecked_ = false;
  float bannerClock_ = 0;
};

// The title's template and launcher entry (ViewCatalog).
void RegisterTitleScreen();

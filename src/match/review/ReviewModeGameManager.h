#pragma once
// Looking back at the puzzles of the match just finished: one tab per main
// puzzle (and "SD" after a sudden death) with the player's mark, both
// players' results and times, the puzzle laid out again to be solved, and
// its answer on request. Reads Progress, Timer and the puzzle package of
// the last match, which stay until the next match takes charge.
//
// The controller knows no screen: the main screen hands it the hooks that
// lay a puzzle out, move the pieces into the answer, and show the tabs and
// the two result lines.

#include <functional>
#include <string>
#include <vector>

#include "match/Progress.h"
#include "match/core/GameManager.h"

class AnimationManager;

// One tab: "Q.1" to "Q.5" or "SD", and the player's mark.
struct ReviewTab {
  enum class Mark { Maru, Batsu, Hyphen };
  std::string label;
  Mark mark = Mark::Hyphen;
  Progress::ProgressStatus status = Progress::ProgressStatus::NotYet;
};

class ReviewModeGameManager : public GameManager {
 public:
  static constexpr float ScrollingBackgroundSpeed = 0.1f;

  // --- Supplied by the main screen before the first frame -----------------
  AnimationManager* animationManager = nullptr;  // Instance() when empty
  std::function<void()> layOutPuzzle;
  std::function<void()> moveBlocksToAnswerPosition;
  // The tabs, and the index of the pushed one, whenever either changes.
  std::function<void(const std::vector<ReviewTab>& tabs, int selected)> showTabs;
  // The player's and the opponent's result lines.
  std::function<void(const std::string& mine, const std::string& opponent)> showResults;

  std::vector<ReviewTab> tabs;
  int selectedTab = -1;
  std::string myResult;
  std::string opponentResult;

  // "Q.{n}", or "SD" for 6.
  static std::string TabLabel(int number);
  static ReviewTab::Mark MarkOf(Progress::ProgressStatus status);
  // Five tabs, a sixth after a sudden death (Clear only when the player
  // cleared it, NotClear otherwise).
  static std::vector<ReviewTab> MakeTabs();
  // The name, then ": -", ": ×" or ": ○（12.34s）" from entry `index` of the
  // time list in ms; a status outside the three gives an empty text.
  static std::string ResultText(const std::string& name, Progress::ProgressStatus status, int index,
                                const std::vector<int>& times);
  static std::string UpdateResultLabel(int index, bool isMyLabel, const std::vector<Progress::ProgressStatus>& array,
                                       const std::vector<int>& list);

  // The puzzle of tab i becomes current and is laid out; both lines are set.
  void SelectTab(int index);
  // The answer button.
  void ShowAnswer();

  void OnSolvedPuzzle() override;
  void FinishGame() override {}
  void Start() override;
  void OnDestroy() override;
  bool IsInCharge() const { return inCharge_; }

 private:
  AnimationManager* Animations() const;
  bool inCharge_ = false;
  bool isCleared_ = false;
};

class TabRow;
// The review's tabs on the shell's tab row: captions, marks ("○", "×", "-"),
// the pushed tab, and a tap selecting the puzzle.
void PresentReviewTabs(TabRow& row, ReviewModeGameManager& review);

#pragma once
// The practice screen: hosts the playfield outside a match. The player picks
// a puzzle source (one parameter set of a match package, or a solo stage with
// its season term), generates it, solves it by hand, sees "clear" when the
// field is covered, shows the answers (development builds) and moves on to
// the next puzzle.
//
//   Practice                        PracticeView, PracticeGameManager
//     Header/Back, Header/Title, Header/Status
//     SourceRow/Previous, SourceRow/Source, SourceRow/Next, SourceRow/Term
//     BoardRow/Board0..Board3
//     Playfield                     the field (see BuildPlayfield)
//     ButtonRow/Generate, ButtonRow/NextPuzzle, ButtonRow/Reset
//     Playfield/DebugButton         "Answer", development builds only

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "match/core/GameManager.h"
#include "shell/BaseView.h"

class Button;
class Image;
class InputField;
class Node;
class StageManager;
class Text;

// Receives the field's solved report for the practice screen; shows "clear"
// once per puzzle.
class PracticeGameManager : public GameManager {
 public:
  Text* status = nullptr;
  // Shown over the field once it is covered, with the clear sound.
  Node* clearBanner = nullptr;
  void HideBanner();
  bool isCleared = false;
  int solvedReports = 0;
  void OnEnable() override { SetCurrentGameManager(); }
  void OnSolvedPuzzle() override;
  void FinishGame() override {}
};

class PracticeView : public BaseView {
 public:
  static constexpr int PackageSourceCount = 4 * 6;
  static constexpr int SoloStageCount = 70;
  static constexpr int SourceCount = PackageSourceCount + SoloStageCount;
  static constexpr const char* DemoTerm = "20261221";

  // Parts (bound by Build).
  StageManager* stageManager = nullptr;
  PracticeGameManager* controller = nullptr;
  Text* title = nullptr;
  Text* sourceLabel = nullptr;
  Text* status = nullptr;
  InputField* termField = nullptr;
  Image* background = nullptr;
  Image* header = nullptr;

  // Source index: 0..23 package p (index / 6) puzzle (index % 6, 5 = the
  // sudden death); 24.. solo stage index - 23.
  int sourceIndex = 0;
  int boardID = 0;
  std::int32_t term = 20261221;

  static std::unique_ptr<Node> Build();

  void SelectSource(int index);
  void SelectBoard(int id);
  void SetTerm(const std::string& text);
  // Generates the selected source's puzzle and lays it out; false (with a
  // message) when generation fails.
  bool Generate();
  void NextPuzzle();
  void ResetPieces();

  std::string SourceName() const;
  bool IsSoloSource() const { return sourceIndex >= PackageSourceCount; }
  int SoloLevel() const { return sourceIndex - PackageSourceCount + 1; }

  void Initialize() override {}
  bool OnBack() override {
    GoBack();
    return true;
  }
  void Awake() override;
  void OnDestroy() override;
  // Back to the first view of the shell.
  static void GoBack();

 private:
  void ApplyBoardColours();
  void Refresh();
  std::function<int()> previousBoardSource_;
  std::int64_t generation_ = 0;
};

#pragma once
// The solo challenge's stage select screen: a scrolling column of numbered
// stage cells, 100 stages to a page (the highest at the top), the player's
// medals per stage, up to 8 locked stages after the last playable one, the
// week's rank and points from the ranking service, and previous / next page
// buttons. Tapping an unlocked stage starts it on the main screen.
//
//   StageSelect                            StageSelectView
//     Header/Back, Header/Title, Header/HowToPlay
//     RankRow/RankImage, RankRow/RankLabel, RankRow/Term, RankRow/Points
//     PageRow/Previous, PageRow/Page, PageRow/Next
//     Stages                               RecycledList of StageCell rows
//       Row/Button (caption "Stage {n}"), Row/FirstMedal, Row/SecondMedal, Row/Lock
//
// The ranking is fetched behind the waiting dialog; a failure offers a
// retry, and after 15 seconds returns to the title instead.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/StepSequence.h"
#include "services/RankingReceivedData.h"
#include "shell/BaseModal.h"
#include "shell/BaseView.h"
#include "shell/NodeTemplate.h"

class Button;
class Image;
class Node;
class RecycledList;
class Text;

// One cell of the stage list (a recycled row).
class StageCell : public Component {
 public:
  Button* StageSelectButton = nullptr;
  Text* StageSelectButtonText = nullptr;
  Image* firstMedal = nullptr;
  Image* secondMedal = nullptr;
  Node* lockStageImage = nullptr;
  int StageLevel = 0;

  void SetStageLevel(int level);
  void SetActiveFirstMedal(bool isActive);
  void SetActiveSecondMedal(bool isActive);
  void UnLock(bool isUnlocked);
  // Replaces the tap handler (rows are reused for other stages).
  void SetButtonEvent(std::function<void()> action);

 private:
  std::function<void()> action_;
  bool wired_ = false;
};

class StageSelectView : public BaseView {
 public:
  static constexpr int maxCellCount = 100;
  static constexpr int lockedStageCount = 8;
  static constexpr double s_limitTime = 15.0;

  // What one cell shows.
  struct CellData {
    int level = 0;
    bool unlocked = false;
    bool firstMedal = false;
    bool secondMedal = false;
  };

  Button* toTitleViewButton = nullptr;
  Button* howToplayButton = nullptr;
  Button* toNextDivisionButton = nullptr;
  Button* toPreviousDivisionButton = nullptr;
  RecycledList* stageList = nullptr;
  Text* rankingTerm = nullptr;
  Text* rankLabel = nullptr;
  Text* pointLabel = nullptr;
  Text* pageLabel = nullptr;
  Image* rankImage = nullptr;
  // The cells of the page, top (highest stage) to bottom.
  std::vector<CellData> StageCellList;
  std::optional<RankingReceivedData> rankingData;
  static int s_MaxStageLevelInCurrentPage;

  // Set by the app: back to the title, and the change to the main screen
  // once a stage's puzzle is current.
  static std::function<void()> openTitle;
  static std::function<void()> openMainView;
  // The stage clear dialog's share button: the challenge picture (set by the app).
  static std::function<void()> shareChallenge;

  static std::unique_ptr<Node> Build();
  // first(n): the first stage of n's page.
  static int FirstOfPage(int n);

  void Awake() override;
  void Initialize() override;
  bool OnBack() override;
  void OnDestroy() override;

  void Get(std::function<void()> onFinish);
  void CreateCells(int lastStageNumber);
  void ClearAllCells();
  void UpdatePageLabel(int firstStageLevel);
  StepSequence SetNormalizedPosition();
  void ToNextPage();
  void ToPreviousPage();
  void StartStage(int level);
  // The fetched ranking shown: term, rank medal and text, points; the
  // season notice or the waiting dialog closed.
  void OnFinishLoading();
  int PlayableCount() const;

 private:
  void ShowCell(Node* row, int index);
  double openedAt_ = 0;
  bool built_ = false;
};

// The stage clear dialog: the judgement's text and sound, continue / back
// or, after a second answer, centre back and share.
class SoloModeStageClearModal : public BaseModal {
 public:
  Text* bodyLabel = nullptr;
  Button* continueButton = nullptr;
  Button* backToStagesButton = nullptr;
  Button* centerBackButton = nullptr;
  Button* shareButton = nullptr;
  std::function<void()> onContinue;
  std::function<void()> onBack;
  std::function<void()> onCenterBack;
  std::function<void()> onShare;

  void SetValue(bool isNewAnswer, bool isFirstAnswer, bool isSecondAnswer, int foundCount);
  void Awake() override;
};

// One found answer of the stage being played, drawn in a field 8 cells
// wide: the pieces' colours over the puzzle's numbers and mines (opened from
// the medals of the main screen's solo header).
class SoloModeAnswerModal : public BaseModal {
 public:
  static constexpr int NetColCount = 8;
  static int currentAnswerIndex;
  Button* closeButton = nullptr;
  Node* Field = nullptr;
  std::vector<Image*> cells;  // row-major, NetColCount to a row
  std::vector<Text*> numbers;
  // Per cell, the piece outline's parts in Outline order.
  enum Outline { Top, Bottom, LeftSide, RightSide, UpperRight, UpperLeft, LowerRight, LowerLeft, OutlineParts };
  std::vector<Image*> outlines;  // cell * OutlineParts + part
  // Cells shown: the puzzle's rows, its columns centred.
  int shownCells = 0;

  void Awake() override;
  void Draw();
};

// The stage select template (ViewCatalog), the stage clear dialog's
// template, and the solo controller's hook that opens that dialog.
void RegisterStageSelectScreen();
std::vector<NodeTemplate> StageSelectModalTemplates();

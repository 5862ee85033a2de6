#pragma once
// The ranking screen: level, monthly rating, weekly and total solo points,
// one at a time; the best 200 in a recycled list (medal plates for places 1
// to 3), the player's own line ("200+" below the list), the term of the
// ranking, and a maintenance notice when a ranking comes back empty.
//
//   Ranking
//     Header/Back, Header/Title
//     Tabs/Level, Tabs/Rating, Tabs/Weekly, Tabs/Total
//     Term
//     List (RecycledList; rows carry RankingCell), Maintenance
//     Self (RankingCell), Self/Character

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "services/RankingReceivedData.h"
#include "shell/BaseView.h"

class Button;
class Image;
class Node;
class RecycledList;
class Text;

class RankingCell : public Component {
 public:
  Text* nameLabel = nullptr;
  Image* icon = nullptr;
  Text* statusLabel = nullptr;
  Text* rankLabel = nullptr;
  Image* rankImage = nullptr;

  void SetValue(const std::string& name, const std::string& icon_id, const std::string& status,
                const std::string& rank);
  // The medal a rank text shows: 1 to 3 for those places, else 4 (the plain plate).
  static int MedalFor(const std::string& rank);
  // A known character ID, else the first one.
  static std::string IconFor(const std::string& icon_id);
  static std::unique_ptr<Node> Build(const std::string& name, bool self);
};

class RankingView : public BaseView {
 public:
  enum class Term { weekly = 0, monthly = 1, none = 2 };
  static constexpr double s_limitTime = 15;
  static constexpr int MaxRows = 200;

  Button* toTitleViewButton = nullptr;
  Button* levelRankingButton = nullptr;
  Button* ratingRankingButton = nullptr;
  Button* soloModeWeeklyRankingButton = nullptr;
  Button* soloModeCumulativeRankingButton = nullptr;
  Text* termLabel = nullptr;
  RecycledList* rankingCellList = nullptr;
  RankingCell* selfOrderCell = nullptr;
  Image* selfCharacter = nullptr;
  Text* maintenanceLabel = nullptr;
  RankingReceivedData rankingData;
  std::chrono::steady_clock::time_point startingTime;
  RankingType shownType = RankingType::Rating;
  bool hasShown = false;

  // Where the back button and a hopeless failure lead (the title, set by the app).
  static std::function<void()> openTitle;
  // Seconds since the screen opened; tests may replace the clock.
  static std::function<double()> secondsSinceOpen;

  static std::unique_ptr<Node> Build();
  // The launcher's ranking entry: reports the choice, then opens the screen
  // (the title screen reports its own button and only changes the view).
  static void Open();
  void Initialize() override;
  bool OnBack() override;
  void OnDestroy() override;

  void Get(std::function<void(RankingType)> onFinish, RankingType rankingType);
  void CreateRankingCells(RankingType rankingType);
  void ClearCells();
  void UpdateAllButtonsImage(RankingType rankingType);
  static void UpdateButtonImage(Button* button, bool isPushed);
  void ShowRankingTermLabel(Term term);
  void StartTimer();
  // One tab's whole action: fetch, then show with its term.
  void ShowRanking(RankingType rankingType);
  int RowCount() const;

 private:
  double Elapsed() const;
};

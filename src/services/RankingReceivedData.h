#pragma once
// A ranking answer and the display texts of its entries and of the player's
// own line.

#include <functional>
#include <string>
#include <vector>

#include "services/RankingType.h"
#include "services/RankingUser.h"

class RankingReceivedData {
 public:
  std::vector<RankingUser> users;
  template <typename M>
  void MapFields(M& m) {
    m("users", users);
  }

  int UsersCount() const { return static_cast<int>(users.size()); }
  bool ExistsInCurrentList(int index) const { return index >= 0 && index < UsersCount(); }
  std::string GetNicknameAt(int index) const;
  std::string GetIconIDAt(int index) const;
  std::string GetRankAt(int index) const;
  std::string GetStatusAt(RankingType rankingType, int index) const;
  std::string GetLevelLabelAt(int index) const;
  std::string GetRatingLabelAt(int index) const;
  std::string GetSoloModeAchievementLabelAt(int index) const;
  std::string GetCumulativeSoloModeAchievementLabelAt(int index) const;
  // The player's place: the list's rank, "200+" when not listed, empty for
  // an empty list.
  std::string GetSelfOrder() const;
  static std::string GetSelfStatus(RankingType rankingType);

  // The request address of a ranking (with the player's term where it needs one).
  static std::string RequestURL(RankingType rankingType);
  // GETs a ranking: `onFinish` with the answer, `onErrorFinish` with the
  // failure (an unreadable answer counts as one, status 200).
  static void Fetch(RankingType rankingType, std::function<void(const RankingReceivedData&)> onFinish,
                    std::function<void(const struct NetworkErrorInfo&)> onErrorFinish);
};

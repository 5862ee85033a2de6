/*
 * Fetches a ranking and turns its entries into display texts. Fetch takes the address from
 * RequestURL, parses the answer into a fresh object and hands that to the caller, who then asks it
 * for texts by index. The getters by index share the range check of ExistsInCurrentList and give
 * an empty text outside the list, so a row without an entry needs no special case. The player's
 * own line depends on User::Self, which may be null.
 */
#include "services/RankingReceivedData.h"

#include <cctype>

#include "engine/JsonRecord.h"
#include "services/ApiManager.h"
#include "services/ServiceConst.h"
#include "services/User.h"

std::string RankingReceivedData::GetNicknameAt(int index) const {
  // The range check comes before the cast: an index of -1 would otherwise turn into a huge
  // std::size_t.
  return ExistsInCurrentList(index) ? users[static_cast<std::size_t>(index)].nickname : "";
}

std::string RankingReceivedData::GetIconIDAt(int index) const {
  return ExistsInCurrentList(index) ? users[static_cast<std::size_t>(index)].icon_id : "";
}

std::string RankingReceivedData::GetRankAt(int index) const {
  return ExistsInCurrentList(index) ? std::to_string(users[static_cast<std::size_t>(index)].rank) : "";
}

std::string RankingReceivedData::GetStatusAt(RankingType rankingType, int index) const {
  switch (rankingType) {
    case RankingType::Level: return GetLevelLabelAt(index);
    case RankingType::Rating: return GetRatingLabelAt(index);
    case RankingType::SoloModeWeeklyAchievement: return GetSoloModeAchievementLabelAt(index);
    case RankingType::SoloModeCumulativeAchievement: return GetCumulativeSoloModeAchievementLabelAt(index);
  }
  // Reached only by a value outside the enumerators.
  return "";
}

std::string RankingReceivedData::GetLevelLabelAt(int index) const {
  return ExistsInCurrentList(index) ? "Level " + std::to_string(users[static_cast<std::size_t>(index)].level) : "";
}

std::string RankingReceivedData::GetRatingLabelAt(int index) const {
  return ExistsInCurrentList(index) ? std::to_string(users[static_cast<std::size_t>(index)].rating) : "";
}

std::string RankingReceivedData::GetSoloModeAchievementLabelAt(int index) const {
  // The weekly ranking shows point, the cumulative one pointInTotal.
  return ExistsInCurrentList(index) ? std::to_string(users[static_cast<std::size_t>(index)].point) + " pt" : "";
}

std::string RankingReceivedData::GetCumulativeSoloModeAchievementLabelAt(int index) const {
  return ExistsInCurrentList(index) ? std::to_string(users[static_cast<std::size_t>(index)].pointInTotal) + " pt"
                                    : "";
}

std::string RankingReceivedData::GetSelfOrder() const {
  // Matches by id and returns the rank the entry carries, not its position in the list. Without a
  // User::Self, a filled list gives the same "200+" as for an unlisted player.
  if (User::Self) {
    for (const auto& u : users)
      if (u.id == User::Self->id) return std::to_string(u.rank);
  }
  return users.empty() ? "" : "200+";
}

std::string RankingReceivedData::GetSelfStatus(RankingType rankingType) {
  if (!User::Self) return "-";
  // The values come from User::Self and not from a fetched list, so they can be shown for a player
  // who is not listed.
  const User& self = *User::Self;
  switch (rankingType) {
    case RankingType::Level: return "Level " + std::to_string(self.level);
    case RankingType::Rating: return std::to_string(self.rating.rating);
    case RankingType::SoloModeWeeklyAchievement: return std::to_string(self.stats.soloModeProgress.point) + " pt";
    case RankingType::SoloModeCumulativeAchievement: return std::to_string(self.stats.pointInTotal) + " pt";
  }
  return "-";
}

std::string RankingReceivedData::RequestURL(RankingType rankingType) {
  const auto& paths = Const::RankingTypeURLDictionary();
  // A type without a path leaves the address ending in "/".
  auto it = paths.find(rankingType);
  std::string url = Const::RankingBaseURL().GetURL() + "/" + (it == paths.end() ? "" : it->second);
  // Two rankings need a term, each from its own field of the player; the others are requested
  // without a query. With no User::Self the query is still added, with an empty term.
  if (rankingType == RankingType::Rating) {
    url += "?term=" + URL::EncodeQueryValue(User::Self ? User::Self->rating.rankingTerm : "");
  } else if (rankingType == RankingType::SoloModeWeeklyAchievement) {
    url += "?term=" + URL::EncodeQueryValue(User::Self ? User::Self->stats.soloModeProgress.rankingTerm : "");
  }
  return url;
}

void RankingReceivedData::Fetch(RankingType rankingType, std::function<void(const RankingReceivedData&)> onFinish,
                                std::function<void(const NetworkErrorInfo&)> onErrorFinish) {
  ApiManager::Get(
      RequestURL(rankingType), std::nullopt,
      [onFinish, onErrorFinish](const std::string& text) {
        // Local to the continuation, so onFinish gets a reference that is valid only during the
        // call and has to copy what it keeps.
        RankingReceivedData data;
        JsonResult result = Json::Parse(text, data);
        if (!result) {
          // Status 200 because the request itself succeeded; the parser's error goes into the
          // text.
          if (onErrorFinish) onErrorFinish(NetworkErrorInfo{200, "unreadable ranking: " + result.error});
          return;
        }
        if (onFinish) onFinish(data);
      },
      [onErrorFinish](const NetworkErrorInfo& e) {
        // The wrapper exists for this check, which lets callers pass an empty onErrorFinish.
        if (onErrorFinish) onErrorFinish(e);
      });
}

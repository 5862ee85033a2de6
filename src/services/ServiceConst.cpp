/*
 * Turns the configured bases into development and production address pairs, and maps ranking types
 * to paths and status codes to messages. The address functions read ServiceConfig::Values at each
 * call and return a fresh URL, whose GetURL picks the side. A ranking address is made of
 * RankingBaseURL, a slash and the dictionary's path.
 */
#include "services/ServiceConst.h"

#include "services/ServiceConfig.h"

namespace Const {

URL UserURL() {
  const auto& c = ServiceConfig::Values();
  return URL(c.userService + "/stg/user", c.userService + "/prod/user");
}

URL RankingBaseURL() {
  const auto& c = ServiceConfig::Values();
  return URL(c.rankingService + "/stg", c.rankingService + "/prod");
}

URL VersionURL() {
  const auto& c = ServiceConfig::Values();
  return URL(c.versionService + "/stg/info/version?id=brick-field",
             c.versionService + "/prod/info/version?id=brick-field");
}

// The store address does not depend on the environment, so both sides carry the same value; it is
// empty until one is configured.
URL AppStoreURL() {
  const auto& c = ServiceConfig::Values();
  return URL(c.appStoreUrl, c.appStoreUrl);
}

URL GooglePlayURL() {
  const auto& c = ServiceConfig::Values();
  return URL(c.googlePlayUrl, c.googlePlayUrl);
}

const std::map<RankingType, std::string>& RankingTypeURLDictionary() {
  static const std::map<RankingType, std::string> paths = {
      {RankingType::Level, "match/level"},
      {RankingType::Rating, "match/rating"},
      {RankingType::SoloModeWeeklyAchievement, "challenge/weekly"},
      {RankingType::SoloModeCumulativeAchievement, "challenge/total"}};
  return paths;
}

// A status without its own case, ServiceUnavailable among them, gets the maintenance message of
// the default branch.
std::string ErrorMessage(int status) {
  switch (status) {
    case ApiStatus::BadRequest: return "400 Bad request.\n";
    case ApiStatus::Unauthorized: return "Reloading app...";
    case ApiStatus::InternalServerError: return "500 Internal Server Error.";
    case ApiStatus::BadGateway: return "502 Bad gateway.\nRestarting server.";
    default: return "メンテナンス中です。";
  }
}

}  // namespace Const

/*
 * Builds stored-settings keys by putting an environment name into a format. The current
 * environment is read at each call, so AppEnvironment must be set before the first key is used.
 */
#include "services/SaveKeys.h"

#include "services/AppEnvironment.h"

namespace Const::SaveKeys {

namespace {
std::string Fill(const std::string& format, const std::string& name) {
  std::string out = format;
  // The search resumes behind the inserted name, so a name that itself held "{0}" would not be
  // expanded again and loop forever.
  for (auto at = out.find("{0}"); at != std::string::npos; at = out.find("{0}", at + name.size()))
    out.replace(at, 3, name);
  return out;
}
}  // namespace

std::string WithEnvironment(const std::string& format) {
  return Fill(format, EnvironmentName(AppEnvironment::Current()));
}

std::string Stats() { return WithEnvironment("{0}-Stats"); }
std::string IsReviewed() { return WithEnvironment("{0}-IsReviewed"); }
std::string MatchComplete() { return WithEnvironment("{0}-MatchComplete"); }
std::string AudioVolume() { return Fill("{0}-AudioVolume", EnvironmentName(Environment::Production)); }
std::string IsVibrate() { return WithEnvironment("{0}-IsVibrate"); }
std::string ServiceTokens() { return WithEnvironment("{0}-ServiceTokens"); }
std::string PendingMatchRecord() { return WithEnvironment("{0}-PendingMatchRecord"); }
std::string UserID() { return WithEnvironment(std::string("{0}-") + UserIDSaveKey); }

}  // namespace Const::SaveKeys

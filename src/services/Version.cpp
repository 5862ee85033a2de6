/*
 * Fetches the version record as JSON, keeps the last readable one, and compares the running app's
 * version with it. A request that fails or an answer that cannot be parsed leaves the kept record
 * as it was and shows an error dialog whose callback fetches again. After a good answer the record
 * is stored first, then the update check, the caller's callback and the load event run in that
 * order, so all three find it in place.
 */
#include "services/Version.h"

#include <charconv>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/DeviceInfo.h"
#include "engine/JsonRecord.h"
#include "services/ApiManager.h"
#include "services/ServiceConst.h"
#include "services/ServiceDialogs.h"

std::optional<Version> Version::instance;
Event<> Version::OnLoadFinish;

namespace {

bool IsIPhone() { return DeviceInfo::platform == "iOS"; }

// Major, minor and optionally build and revision; nothing when unreadable.
std::optional<std::vector<long>> Parse(const std::string& text) {
  // Each piece between dots must be a whole non-negative number: "1.12.3" gives {1, 12, 3}, while
  // "1..2", "1.2b" and "-1.0" give nothing.
  std::vector<long> parts;
  std::size_t start = 0;
  // The `<=` lets a trailing dot produce one last empty piece, so "1.2." is refused rather than
  // read as 1.2.
  while (start <= text.size()) {
    std::size_t dot = text.find('.', start);
    std::string piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    long value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() || value < 0) return std::nullopt;
    parts.push_back(value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
  return parts;
}

}  // namespace

std::string Version::LatestAppVersion() {
  if (!instance) return "";
  return IsIPhone() ? instance->latest_app_version_ios : instance->latest_app_version_android;
}

std::string Version::RelayMatching() { return instance ? instance->relay_matching : ""; }

std::string Version::GetStoreURL() {
  return IsIPhone() ? Const::AppStoreURL().GetURL() : Const::GooglePlayURL().GetURL();
}

void Version::FetchFromServer(std::function<void()> onFinish) {
  auto retry = [] { ServiceDialogs::ShowMessage("Error", FetchErrorText, [] { FetchFromServer(); }); };
  ApiManager::Get(
      Const::VersionURL().GetURL(), std::nullopt,
      [onFinish, retry](const std::string& text) {
        Version v;
        JsonResult result = Json::Parse(text, v);
        if (!result) {
          Debug::LogError("the version service answered with an unreadable record: " + result.error);
          return retry();
        }
        instance = v;
        CheckUpdate();
        if (onFinish) onFinish();
        OnLoadFinish.Invoke();
      },
      [retry](const NetworkErrorInfo&) { retry(); });
}

bool Version::IsCurrent(const std::string& appVersion, const std::string& latestVersion) {
  auto app = Parse(appVersion);
  auto latest = Parse(latestVersion);
  if (!app || !latest) return true;
  // Parts compare as numbers, not text: 1.9 against 1.10 is older because 9 < 10, and 2.0 against
  // 1.9 is decided by the major alone.
  if ((*app)[0] != (*latest)[0]) return (*app)[0] > (*latest)[0];
  return (*app)[1] >= (*latest)[1];
}

void Version::CheckUpdate() {
  std::string latest = LatestAppVersion();
  // IsCurrent() would also let unreadable versions pass; parsing here first allows the skip to be
  // logged, though not before a record exists, when `latest` is simply empty.
  if (!Parse(latest) || !Parse(DeviceInfo::appVersion)) {
    if (instance) Debug::LogWarning("version check skipped: \"" + DeviceInfo::appVersion + "\" against \"" + latest + "\"");
    return;
  }
  if (IsCurrent(DeviceInfo::appVersion, latest)) return;
  ServiceDialogs::ShowMessage("アップデート", "最新版のアプリをストアからダウンロードしてください。", [] {
    ServiceDialogs::OpenURL(GetStoreURL());
    Application::Quit();
  });
}

void Version::ResetForTests() {
  instance.reset();
  OnLoadFinish.Clear();
}

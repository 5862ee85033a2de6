#pragma once
// The version record: the newest app version on each store and the version
// under which devices meet on the relay service.

#include <functional>
#include <optional>
#include <string>

#include "engine/Event.h"

class Version {
 public:
  std::string latest_app_version_ios;
  std::string latest_app_version_android;
  std::string updated_date;
  std::string relay_matching;

  template <typename M>
  void MapFields(M& m) {
    m("latest_app_version_ios", latest_app_version_ios);
    m("latest_app_version_android", latest_app_version_android);
    m("updated_date", updated_date);
    m("relay_matching", relay_matching);
  }

  // The last fetched record; empty before the first answer.
  static std::optional<Version> instance;
  // Run after every successful fetch.
  static Event<> OnLoadFinish;

  // The iOS field on an iPhone build, the Android field elsewhere; empty
  // before the first answer.
  static std::string LatestAppVersion();
  static std::string RelayMatching();

  static void FetchFromServer(std::function<void()> onFinish = {});
  // Shows the update dialog (then opens the store and quits) when the
  // running app is older than the latest version.
  static void CheckUpdate();
  // Whether `appVersion` counts as current against `latestVersion`: major
  // greater, or equal with minor not smaller; build numbers are not compared.
  // A version that cannot be read is never a reason to block the player.
  static bool IsCurrent(const std::string& appVersion, const std::string& latestVersion);
  static std::string GetStoreURL();

  static constexpr const char* FetchErrorText = "データを取得できませんでした。\nこれを閉じると再接続します。";
  static void ResetForTests();
};

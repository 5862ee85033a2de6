#pragma once
// The client of the maker's account hub: log in with e-mail and password,
// then one operation per hub request, each through the request runner. No
// flow of the game calls it.
//
// The hub's token is kept as a request header for the later requests, but
// only for addresses under the hub's own base address
// (ApiManager::scopedHeaders): the game's services never see it.

#include <functional>
#include <string>
#include <vector>

#include "services/NetworkErrorInfo.h"
#include "services/NexaRecords.h"

class NexaClient {
 public:
  static constexpr const char* UserTokenKey = "X-User-Token";
  // The text of a failure whose answer could not be read.
  static constexpr const char* UnknownResponse = "Unknown Response";

  using OnError = std::function<void(const NetworkErrorInfo&)>;
  using OnText = std::function<void(const std::string&)>;

  // The configured base address ("account_hub"), without a trailing slash.
  static std::string BaseUrl();

  static void Login(const std::string& email, const std::string& password, std::function<void()> onFinish,
                    OnError onErrorFinish);
  static void Logout(std::function<void()> onFinish = nullptr);
  static bool IsLoggedin();

  static void GetUser(std::function<void(const UserInfo&)> onFinish, OnError onErrorFinish);
  static void ListUserBadge(std::function<void(const std::vector<UserBadge>&)> onFinish, OnError onErrorFinish);
  static void GetUserAppProgress(std::function<void(const std::vector<UserAppProgress>&)> onFinish,
                                 OnError onErrorFinish);
  static void CreateUserBadge(const std::string& badge_id, OnText onFinish, OnError onErrorFinish);
  static void PutPlayTime(const std::string& app_id, int time, OnText onFinish, OnError onErrorFinish);
  static void ListPlayTime(std::function<void(const std::vector<PlayTime>&)> onFinish, OnError onErrorFinish);
  // The hub takes reports on its play-time path.
  static void CreateReport(const std::string& app_id, const std::string& target_user_id, const std::string& category,
                           const std::string& remark, OnText onFinish, OnError onErrorFinish);

  // Every failure passes here first: logged, and a 403 logs out.
  static void CheckCommonError(const NetworkErrorInfo& error);
};

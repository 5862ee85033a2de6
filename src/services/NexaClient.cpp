/*
 * Sends the hub requests through ApiManager and turns the answers into records. Each request first
 * passes Configured, then hands ApiManager one continuation for the answer and one from Failure.
 * The login state is the token header in ApiManager::scopedHeaders: Login writes it, IsLoggedin
 * looks for it and Logout erases it. Failures found on this side, a missing address or an
 * unreadable answer, go straight to the caller's onErrorFinish and skip CheckCommonError, so they
 * neither log nor log out there.
 */
#include "services/NexaClient.h"

#include <algorithm>

#include "engine/JsonRecord.h"
#include "services/ApiManager.h"
#include "services/ServiceConfig.h"
#include "services/ServicesDevLog.h"

namespace {

// BaseUrl() ends without a slash, so path has to start with one.
std::string Address(const std::string& path) { return NexaClient::BaseUrl() + path; }

// Status 0 is used although an answer did arrive; the text is what tells this case from a
// transport failure.
NetworkErrorInfo Unreadable() { return NetworkErrorInfo{0, NexaClient::UnknownResponse}; }

// The failure continuation every hub request shares.
ApiManager::OnErrorFinish Failure(NexaClient::OnError onErrorFinish) {
  // CheckCommonError runs before the caller's handler, so after a 403 the handler already finds
  // the token gone and can start a new login without having it erased afterwards.
  return [onErrorFinish = std::move(onErrorFinish)](const NetworkErrorInfo& error) {
    NexaClient::CheckCommonError(error);
    if (onErrorFinish) onErrorFinish(error);
  };
}

// Sends a request, or fails at once when no hub is configured (the token
// would otherwise be scoped to an empty address).
bool Configured(const NexaClient::OnError& onErrorFinish) {
  if (!NexaClient::BaseUrl().empty()) return true;
  // Reported synchronously: the caller's handler runs before the request method returns.
  if (onErrorFinish) onErrorFinish(NetworkErrorInfo{0, "no account hub address is configured"});
  return false;
}

// Reads the answer as Wrapper and hands on one of its lists.
template <typename Wrapper, typename Item>
ApiManager::OnFinish ReadList(std::vector<Item> Wrapper::*list, std::function<void(const std::vector<Item>&)> onFinish,
                              NexaClient::OnError onErrorFinish) {
  // The member pointer picks which list of Wrapper is handed on, so one function serves every list
  // answer.
  return [list, onFinish = std::move(onFinish), onErrorFinish = std::move(onErrorFinish)](const std::string& text) {
    Wrapper wrapper;
    if (!Json::Parse(text, wrapper)) {
      if (onErrorFinish) onErrorFinish(Unreadable());
      return;
    }
    // The list lives in the local wrapper, so the reference is valid only during the call; a
    // receiver that wants to keep it has to copy it.
    if (onFinish) onFinish(wrapper.*list);
  };
}

}  // namespace

std::string NexaClient::BaseUrl() {
  // Works on a copy, so trimming leaves the configured value as it is. "host//" gives "host", and
  // a value of slashes alone gives an empty text, which Configured treats as no hub.
  std::string base = ServiceConfig::Values().accountHub;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

void NexaClient::Login(const std::string& email, const std::string& password, std::function<void()> onFinish,
                       OnError onErrorFinish) {
  if (!Configured(onErrorFinish)) return;
  LoginParams params{email, password};
  // The answer holds the token: the development log must not show it.
  auto& unlogged = ApiManager::unloggedAnswerBases;
  // Registered before the request goes out, since the answer may be logged as soon as it arrives.
  // The search keeps repeated logins from adding the same base again.
  if (std::find(unlogged.begin(), unlogged.end(), BaseUrl()) == unlogged.end()) unlogged.push_back(BaseUrl());
  ApiManager::Post(
      Address("/v1/login"), ApiManager::Params(params),
      [onFinish = std::move(onFinish), onErrorFinish](const std::string& text) {
        TokenData data;
        // An empty token is no login either.
        if (!Json::Parse(text, data) || data.token.empty()) {
          // Leaves before the header is written, so a failed login keeps a token stored earlier.
          if (onErrorFinish) onErrorFinish(Unreadable());
          return;
        }
        // Stored before onFinish runs, so that onFinish can already send requests as the logged-in
        // user. A second login overwrites the token.
        ApiManager::scopedHeaders[BaseUrl()][UserTokenKey] = data.token;
        if (onFinish) onFinish();
      },
      Failure(onErrorFinish));
}

void NexaClient::Logout(std::function<void()> onFinish) {
  // Walks every base address, not just the current one, so a token stored under an address
  // configured earlier goes as well.
  for (auto it = ApiManager::scopedHeaders.begin(); it != ApiManager::scopedHeaders.end();) {
    it->second.erase(UserTokenKey);
    // Erasing a map entry invalidates its iterator, so the loop continues from the one erase
    // returns. An entry that still holds other headers is kept.
    it = it->second.empty() ? ApiManager::scopedHeaders.erase(it) : std::next(it);
  }
  if (onFinish) onFinish();
}

bool NexaClient::IsLoggedin() {
  // Uses find because operator[] would create an empty entry just by asking. Only the presence of
  // the token is checked, not whether the hub still accepts it.
  auto it = ApiManager::scopedHeaders.find(BaseUrl());
  return it != ApiManager::scopedHeaders.end() && it->second.count(UserTokenKey) > 0;
}

void NexaClient::GetUser(std::function<void(const UserInfo&)> onFinish, OnError onErrorFinish) {
  if (!Configured(onErrorFinish)) return;
  // onErrorFinish is copied, not moved, because the answer continuation and Failure both need it.
  ApiManager::Get(
      Address("/v1/users"), std::nullopt,
      [onFinish = std::move(onFinish), onErrorFinish](const std::string& text) {
        UserInfo info;
        if (!Json::Parse(text, info)) {
          if (onErrorFinish) onErrorFinish(Unreadable());
          return;
        }
        if (onFinish) onFinish(info);
      },
      Failure(onErrorFinish));
}

void NexaClient::ListUserBadge(std::function<void(const std::vector<UserBadge>&)> onFinish, OnError onErrorFinish) {
  if (!Configured(onErrorFinish)) return;
  ApiManager::Get(Address("/v1/users/badges"), std::nullopt,
                  ReadList(&UserBadgeWrapper::user_badge, std::move(onFinish), onErrorFinish),
                  Failure(onErrorFinish));
}

void NexaClient::GetUserAppProgress(std::function<void(const std::vector<UserAppProgress>&)> onFinish,
                                    OnError onErrorFinish) {
  if (!Configured(onErrorFinish)) return;
  ApiManager::Get(Address("/v1/users/apps/progress"), std::nullopt,
                  ReadList(&UserAppProgressWrapper::get_user_app_progress_list, std::move(onFinish), onErrorFinish),
                  Failure(onErrorFinish));
}

void NexaClient::CreateUserBadge(const std::string& badge_id, OnText onFinish, OnError onErrorFinish) {
  if (!Configured(onErrorFinish)) return;
  // onFinish receives the answer's text unparsed, as in the other requests that take an OnText.
  ApiManager::Post(Address("/v1/users/badges"), ApiManager::Params(CreateUserBadgeParams{badge_id}),
                   std::move(onFinish), Failure(onErrorFinish));
}

void NexaClient::PutPlayTime(const std::string& app_id, int time, OnText onFinish, OnError onErrorFinish) {
  if (!Configured(onErrorFinish)) return;
  ApiManager::Put(Address("/v1/users/play_time"), ApiManager::Params(PutPlayTimeParams{app_id, time}),
                  std::move(onFinish), Failure(onErrorFinish));
}

void NexaClient::ListPlayTime(std::function<void(const std::vector<PlayTime>&)> onFinish, OnError onErrorFinish) {
  if (!Configured(onErrorFinish)) return;
  ApiManager::Get(Address("/v1/users/play_time"), std::nullopt,
                  ReadList(&PlayTimeWrapper::play_times, std::move(onFinish), onErrorFinish), Failure(onErrorFinish));
}

void NexaClient::CreateReport(const std::string& app_id, const std::string& target_user_id,
                              const std::string& category, const std::string& remark, OnText onFinish,
                              OnError onErrorFinish) {
  if (!Configured(onErrorFinish)) return;
  ApiManager::Put(Address("/v1/users/play_time"),
                  ApiManager::Params(CreateReportParams{app_id, target_user_id, category, remark}),
                  std::move(onFinish), Failure(onErrorFinish));
}

void NexaClient::CheckCommonError(const NetworkErrorInfo& error) {
  ServicesDevLog::Log(std::to_string(error.statusCode) + " " + error.errorMessage);
  // Other statuses leave the login in place.
  if (error.statusCode == 403) Logout();
}

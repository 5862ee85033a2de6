#include "services/User.h"

#include <cctype>

#include "engine/Debug.h"
#include "engine/JsonRecord.h"
#include "engine/StoredSettings.h"
#include "services/ApiManager.h"
#include "services/AppEnvironment.h"
#include "services/Level.h"
#include "services/ServiceConst.h"
#include "services/ServiceDialogs.h"

std::optional<User> User::Self;
std::optional<User> User::CurrentOpponentUser;
Event<const User&> User::OnUpdatedSelf;
std::function<void()> User::OnUpdatedSelfDisposable;
Event<const std::string&> User::OnSignUp;
Event<const std::string&> User::OnLogin;
std::function<void()> User::interruptedMatchNotice;

namespace {

bool g_initialized = false;

// The record in a service answer; nothing when the answer is not one.
std::optional<User> ReadAnswer(const std::string& text) {
  ReceiveData data;
  JsonResult result = Json::Parse(text, data);
  if (!result) {
    Debug::LogError("the user service answered with an unreadable record: " + result.error);
    return std::nullopt;
  }
  if (data.user.id.empty()) {
    Debug::LogError("the user service answered with a record without id");
    return std::nullopt;
  }
  return data.user;
}


bool IsBlank(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isspace(c)) return false;
  return true;
}

}  // namespace

std::string User::StoredID() { return StoredSettings::GetString(UserIDSaveKey); }

void User::Initialize() {
  if (!g_initialized) {
    g_initialized = true;
    OnUpdatedSelf += [](const User& user) {
      if (ServiceDialogs::IsLoadingOpen()) ServiceDialogs::CloseLoading();
      Self = user;
      if (interruptedMatchNotice) interruptedMatchNotice();
    };
  }
  if (IsBlank(StoredID())) {
    Create();
  } else {
    GetSelf(&User::OnFinish);
  }
}

void User::OnFinish(const User& user) {
  OnLogin.Invoke(user.id);
  ServiceDialogs::CloseLoading();
}

void User::Create() {
  ServiceDialogs::OpenLoading();
  ApiManager::Post(
      Const::UserURL().GetURL(), std::nullopt,
      [](const std::string& text) {
        auto user = ReadAnswer(text);
        if (!user) return OnCreateFailed();
        Self = *user;
        StoredSettings::SetString(UserIDSaveKey, Self->id);
        OnSignUp.Invoke(Self->id);
        OnLogin.Invoke(Self->id);
        OnUpdatedSelf.Invoke(*Self);
      },
      [](const NetworkErrorInfo&) { OnCreateFailed(); });
}

void User::OnCreateFailed() {
  if (Self) return;
  if (ServiceDialogs::IsLoadingOpen()) ServiceDialogs::CloseLoading();
  ServiceDialogs::ShowMessage("Error", GetErrorText, [] {
    if (!Self) Create();
  });
}

void User::GetSelf(std::function<void(const User&)> onFinish) { Get(StoredID(), std::move(onFinish)); }

void User::Get(const std::string& id, std::function<void(const User&)> onFinish) {
  ServiceDialogs::OpenLoading();
  auto retry = [id, onFinish] {
    ServiceDialogs::CloseLoading();
    ServiceDialogs::ShowMessage("Error", GetErrorText, [id, onFinish] { Get(id, onFinish); });
  };
  ApiManager::Get(
      Const::UserURL().GetURL() + "?id=" + URL::EncodeQueryValue(id), std::nullopt,
      [id, onFinish, retry](const std::string& text) {
        auto user = ReadAnswer(text);
        if (!user) return retry();
        if (id == StoredID()) {
          Self = *user;
          OnUpdatedSelf.Invoke(*user);
        }
        if (onFinish) onFinish(*user);
      },
      [retry](const NetworkErrorInfo&) { retry(); });
}

void User::Update(std::function<void()> onFinish) {
  if (!Self) {
    Debug::LogWarning("no player record yet: the update is not sent");
    return;
  }
  ServiceDialogs::OpenLoading();
  auto retry = [onFinish] {
    ServiceDialogs::CloseLoading();
    ServiceDialogs::ShowMessage("Error", UpdateErrorText, [onFinish] { Update(onFinish); });
  };
  ApiManager::Patch(
      Const::UserURL().GetURL(), ApiManager::Params(*Self),
      [onFinish, retry](const std::string& text) {
        auto user = ReadAnswer(text);
        if (!user) return retry();
        Self = *user;
        OnUpdatedSelf.Invoke(*Self);
        if (auto once = std::move(OnUpdatedSelfDisposable)) {
          OnUpdatedSelfDisposable = nullptr;
          once();
        }
        if (onFinish) onFinish();
      },
      [retry](const NetworkErrorInfo&) { retry(); });
}

void User::UpdateNickname(const std::string& nickname) {
  if (!Self) return;
  Self->nickname = nickname;
  Update();
}

void User::UpdateIconID(const std::string& ID) {
  StoredSettings::SetString(local_icon_id, ID);
  if (!Self) return;
  Self->icon_id = ID;
  Update();
}

void User::UpdateBoardID(int id) {
  if (!Self) return;
  Self->boardID = id;
  Update();
}

void User::UpdateSEMode(int seMode) {
  if (!Self) return;
  Self->seMode = seMode;
  Update();
}

void User::UpdateSEText(const std::string& seText) {
  if (!Self) return;
  Self->seText = seText;
  Update();
}

void User::UpdateSoloModeProgress(const SoloModeProgress& soloModeProgress) {
  if (!Self) return;
  Self->stats.UpdateSoloModeProgress(soloModeProgress);
  Update();
}

void User::UpdateHasGotCharacter_kestrel() {
  if (!Self) return;
  Self->stats.UpdateHasGotCharacter_kestrel();
  Update();
}

void User::UpdateExp(int exp) {
  if (!Self) return;
  long long sum = static_cast<long long>(Self->exp) + exp;
  Self->exp = sum > 2147483647LL ? 2147483647 : (sum < 0 ? 0 : static_cast<int>(sum));
}

void User::UpdateLevel() {
  if (!Self) return;
  Self->level = ::Level::LevelOfExp(Self->exp);
}

void User::UpdateLevel(int level) {
  if (!Self || AppEnvironment::Current() == Const::Environment::Production) return;
  Self->level = level;
}

void User::UpdateRating(int rating) {
  if (!Self) return;
  Self->rating.rating = rating;
}

void User::UpdateStatus(int exp) {
  UpdateExp(exp);
  UpdateLevel();
  ::Rating::UpdateRating();
  Update();
}

void User::SetCurrentOpponentUser(std::optional<User> user) { CurrentOpponentUser = std::move(user); }

void User::SetCurrentOpponentUser(const std::string& nickname, const std::string& icon_id, int level, int winStreak,
                                  int seMode, const std::string& seText) {
  User u;
  u.nickname = nickname;
  u.icon_id = icon_id;
  u.level = level;
  u.stats.winningStreak = winStreak;
  u.seMode = seMode;
  u.seText = seText;
  CurrentOpponentUser = std::move(u);
}

void User::ResetForTests() {
  Self.reset();
  CurrentOpponentUser.reset();
  OnUpdatedSelf.Clear();
  OnUpdatedSelfDisposable = nullptr;
  OnSignUp.Clear();
  OnLogin.Clear();
  interruptedMatchNotice = nullptr;
  g_initialized = false;
  ::Rating::IsWin = nullptr;
}

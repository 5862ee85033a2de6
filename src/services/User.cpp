/*
 * Keeps the player's record in step with the user service. Start-up either creates a record or
 * fetches the one whose id is stored; later changes are made on Self and sent through Update. A
 * request holds a loading ticket until it is answered, and a failed one shows a message whose
 * closing sends it again. Match results are also written to the device first, and a later fetch of
 * the record decides from the match counts whether they must go out again.
 */
#include "services/User.h"

#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/JsonRecord.h"
#include "engine/StoredSettings.h"
#include "services/ApiManager.h"
#include "services/AppEnvironment.h"
#include "services/Level.h"
#include "services/SaveKeys.h"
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

// Set by the first Initialize, so that calling it again does not subscribe the OnUpdatedSelf
// handler twice.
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

std::string User::StoredIDKey() { return Const::SaveKeys::UserID(); }

std::string User::StoredID() {
  const std::string key = StoredIDKey();
  if (StoredSettings::HasKey(key)) return StoredSettings::GetString(key);
  // Earlier builds kept one id for every environment. It belongs here only
  // if this environment's service issued the stored tokens for it; any
  // other record would be refused on its first update, at every start.
  const std::string shared = StoredSettings::GetString(UserIDSaveKey);
  if (IsBlank(shared)) return "";
  // Parsed with exceptions off: missing or malformed text gives a discarded value, which fails
  // is_object below and ends in an empty id instead of a throw.
  nlohmann::json tokens =
      nlohmann::json::parse(StoredSettings::GetString(Const::SaveKeys::ServiceTokens()), nullptr, false);
  if (!tokens.is_object() || tokens.value("uid", std::string()) != shared) return "";
  StoredSettings::SetString(key, shared);
  return shared;
}

void User::Initialize() {
  if (!g_initialized) {
    g_initialized = true;
    // The request that received the record has already let go of its
    // loading dialog: another request may still be waiting behind it.
    OnUpdatedSelf += [](const User& user) {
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
  // The fetch's own loading dialog was let go when its answer arrived.
  OnLogin.Invoke(user.id);
}

void User::Create() {
  // Held behind a shared pointer because CloseLoading has to modify the ticket, while a lambda's
  // own captures are const when it runs.
  auto ticket = std::make_shared<LoadingTicket>(ServiceDialogs::OpenLoading());
  ApiManager::Post(
      Const::UserURL().GetURL(), std::nullopt,
      [ticket](const std::string& text) {
        ServiceDialogs::CloseLoading(*ticket);
        auto user = ReadAnswer(text);
        if (!user) return OnCreateFailed();
        Self = *user;
        StoredSettings::SetString(StoredIDKey(), Self->id);
        OnSignUp.Invoke(Self->id);
        OnLogin.Invoke(Self->id);
        OnUpdatedSelf.Invoke(*Self);
      },
      [ticket](const NetworkErrorInfo&) {
        ServiceDialogs::CloseLoading(*ticket);
        OnCreateFailed();
      });
}

// Reached from an unreadable answer and from a network error. Self is tested here and again when
// the message closes, because a record may have arrived meanwhile and a second Create would
// replace the stored id.
void User::OnCreateFailed() {
  if (Self) return;
  ServiceDialogs::ShowMessage("Error", GetErrorText, [] {
    if (!Self) Create();
  });
}

void User::GetSelf(std::function<void(const User&)> onFinish) { Get(StoredID(), std::move(onFinish)); }

void User::Get(const std::string& id, std::function<void(const User&)> onFinish) {
  auto ticket = std::make_shared<LoadingTicket>(ServiceDialogs::OpenLoading());
  // Lets go of the spinner before the message appears. The new Get takes its own ticket, and the
  // number of attempts has no limit.
  auto retry = [id, onFinish, ticket] {
    ServiceDialogs::CloseLoading(*ticket);
    ServiceDialogs::ShowMessage("Error", GetErrorText, [id, onFinish] { Get(id, onFinish); });
  };
  ApiManager::Get(
      Const::UserURL().GetURL() + "?id=" + URL::EncodeQueryValue(id), std::nullopt,
      [id, onFinish, retry, ticket](const std::string& text) {
        auto user = ReadAnswer(text);
        if (user) ServiceDialogs::CloseLoading(*ticket);
        if (!user) return retry();
        if (id == StoredID()) {
          Self = *user;
          // Runs before the event, so that listeners see a kept match result already merged into
          // Self. onFinish below still gets the record as the service sent it.
          ResumePendingMatchRecord();
          OnUpdatedSelf.Invoke(*Self);
        }
        if (onFinish) onFinish(*user);
      },
      [retry](const NetworkErrorInfo&) { retry(); });
}

// Without a Self nothing is sent and onFinish is not called. The parameters are taken from Self at
// the moment of the call, and a retry calls Update again, so changes made while the message was
// open go out too.
void User::Update(std::function<void()> onFinish) {
  if (!Self) {
    Debug::LogWarning("no player record yet: the update is not sent");
    return;
  }
  auto ticket = std::make_shared<LoadingTicket>(ServiceDialogs::OpenLoading());
  auto retry = [onFinish, ticket] {
    ServiceDialogs::CloseLoading(*ticket);
    ServiceDialogs::ShowMessage("Error", UpdateErrorText, [onFinish] { Update(onFinish); });
  };
  ApiManager::Patch(
      Const::UserURL().GetURL(), ApiManager::Params(*Self),
      [onFinish, retry, ticket](const std::string& text) {
        auto user = ReadAnswer(text);
        if (!user) return retry();
        ServiceDialogs::CloseLoading(*ticket);
        Self = *user;
        OnUpdatedSelf.Invoke(*Self);
        // Reset before the call, since a moved-from std::function is left in an unspecified state,
        // and so that a handler set from inside once() is kept for the next update.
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

// Changes Self without sending it. The sum is made in 64 bits and held in range: 2147483600 plus
// 100 is stored as 2147483647, and 50 plus -80 as 0.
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
  // A debug-dialog aid: outside Production only, like every development aid.
  if (!Self || AppEnvironment::Current() == Const::Environment::Production) return;
  Self->level = level;
}

void User::UpdateRating(int rating) {
  if (!Self) return;
  Self->rating.rating = rating;
}

// The order counts: the level is worked out from the new exp, and the record must be complete
// before UpdateMatchRecord writes it to the device.
void User::UpdateStatus(int exp, bool isWin) {
  UpdateExp(exp);
  UpdateLevel();
  ::Rating::UpdateRating(isWin);
  UpdateMatchRecord();
}

void User::UpdateMatchRecord(std::function<void()> onFinish) {
  if (!Self) {
    Debug::LogWarning("no player record yet: the match result is not sent");
    return;
  }
  // Written before the request, so the result survives the app closing while it waits. Update runs
  // the continuation only after a readable answer, so a failed attempt leaves the key in place.
  StoredSettings::SetString(Const::SaveKeys::PendingMatchRecord(), Json::Dump(*Self));
  Update([onFinish = std::move(onFinish)] {
    StoredSettings::DeleteKey(Const::SaveKeys::PendingMatchRecord());
    if (onFinish) onFinish();
  });
}

std::optional<User> User::PendingMatchRecord() {
  const std::string key = Const::SaveKeys::PendingMatchRecord();
  if (!StoredSettings::HasKey(key)) return std::nullopt;
  User pending;
  if (JsonResult r = Json::Parse(StoredSettings::GetString(key), pending); !r) {
    Debug::LogError("the kept match result cannot be read and is dropped: " + r.error);
    StoredSettings::DeleteKey(key);
    return std::nullopt;
  }
  return pending;
}

void User::ResumePendingMatchRecord() {
  std::optional<User> pending = PendingMatchRecord();
  if (!pending || !Self) return;
  // Both counts must have caught up before the kept result is dropped. With 10 matches and 3
  // friend matches on the service against 11 and 3 kept, 10 >= 11 fails and the result goes out
  // again. One kept for another id is deleted.
  const ::Stats& stored = Self->stats;
  // Only this device changes its record, and every match ending adds to a
  // match count: a service copy with as many matches already holds it.
  if (pending->id != Self->id || (stored.matchCount >= pending->stats.matchCount &&
                                  stored.friendMatchCount >= pending->stats.friendMatchCount)) {
    StoredSettings::DeleteKey(Const::SaveKeys::PendingMatchRecord());
    return;
  }
  // Only what a match changes is taken over; the nickname, icon and board stay as the service has
  // them.
  Self->exp = pending->exp;
  Self->level = pending->level;
  Self->rating.rating = pending->rating.rating;
  Self->stats = pending->stats;
  UpdateMatchRecord();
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
  // This also removes the handler Initialize added, so g_initialized has to go back to false
  // below, or the next Initialize would not add it again.
  OnUpdatedSelf.Clear();
  OnUpdatedSelfDisposable = nullptr;
  OnSignUp.Clear();
  OnLogin.Clear();
  interruptedMatchNotice = nullptr;
  g_initialized = false;
}

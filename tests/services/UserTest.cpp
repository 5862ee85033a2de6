// The player record's requests against a fake transport: start-up, the
// error dialogs and their retries, updates, another player's record.
#include <tuple>

#include "ServiceTestSupport.h"
#include "services/BadWordFilter.h"
#include "services/DataManager.h"
#include "services/SaveKeys.h"
#include "engine/Application.h"
#include "engine/JsonRecord.h"
#include "services/RankingReceivedData.h"

namespace {

using test::FakeTransport;

// Checks the player record, the version check, the rankings and the loading dialog through the
// real request queue, with a fake transport playing the service. Envelope builds the JSON of a
// successful answer, which a test hands to the waiting request before running frames to let the
// result arrive. The user's side is played by the scene: messages holds the open dialogs,
// CloseMessage closes one and so sets off its retry, and loadingOpen mirrors the spinner.
// User::Self, the stored settings and the dialogs are shared static state, so tests that imitate a
// restart reset them in a fixed order. The last test covers components that allow one instance.
std::string Envelope(const std::string& id, const std::string& nickname = "ななし") {
  User u;
  u.id = id;
  u.nickname = nickname;
  u.salt = "s";
  ReceiveData d;
  d.user = u;
  return Json::Dump(d);
}

class UserTest : public test::ServiceScene {
 protected:
  void SetUp() override {
    ServiceScene::SetUp();
    Http::SetTransport(&transport);
  }
  FakeTransport transport;
};

TEST_F(UserTest, FirstStartCreatesTheRecordAndStoresItsId) {
  std::vector<std::string> signups, logins;
  User::OnSignUp += [&](const std::string& id) { signups.push_back(id); };
  User::OnLogin += [&](const std::string& id) { logins.push_back(id); };
  int notices = 0;
  User::interruptedMatchNotice = [&] { ++notices; };
  StoredSettings::SetString(User::StoredIDKey(), "   ");  // blank counts as none
  User::Initialize();
  // No frame has run yet: Initialize opens the spinner itself, before the request goes out.
  EXPECT_TRUE(loadingOpen);
  Frames();
  ASSERT_EQ(transport.log.size(), 1u);
  EXPECT_EQ(transport.log[0].method, "POST");
  EXPECT_EQ(transport.log[0].url, "http://127.0.0.1:8080/stg/user");
  transport.Answer(200, Envelope("id-1"));
  Frames(2);
  ASSERT_TRUE(User::Self);
  EXPECT_EQ(User::Self->id, "id-1");
  EXPECT_EQ(StoredSettings::GetString(User::StoredIDKey()), "id-1");
  // Making a new record raises both events, sign-up and login, once each with the new id.
  EXPECT_EQ(signups, std::vector<std::string>{"id-1"});
  EXPECT_EQ(logins, std::vector<std::string>{"id-1"});
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(loadingOpen);
}

// Three attempts in a row: a refused connection, an answer that cannot be read, and a good one.
// Each failure waits for its dialog to be closed before the next request is made.
TEST_F(UserTest, FailedOrUnreadableCreateShowsTheDialogAndRetriesOnClose) {
  User::Initialize();
  Frames();
  transport.Refuse();
  Frames(2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header, "Error");
  EXPECT_EQ(messages[0].body, "データを取得できませんでした。\nこれを閉じると再接続します。");
  EXPECT_FALSE(loadingOpen);
  EXPECT_EQ(transport.log.size(), 1u);  // nothing until the dialog closes

  CloseMessage();
  Frames();
  ASSERT_EQ(transport.log.size(), 2u);
  // The status is 200, but "level" holds text instead of a number. An answer that does not parse
  // is treated like a failed request, and Self stays empty.
  transport.Answer(200, R"({"user": {"id": "x", "level": "high"}})");  // wrong type
  Frames(2);
  EXPECT_FALSE(User::Self);
  // One again, not two: closing the first dialog took it out of the list, so this is the dialog of
  // the second failure.
  ASSERT_EQ(messages.size(), 1u);
  CloseMessage();
  Frames();
  transport.Answer(200, Envelope("id-2"));
  Frames(2);
  ASSERT_TRUE(User::Self);
  EXPECT_EQ(StoredSettings::GetString(User::StoredIDKey()), "id-2");
}

TEST_F(UserTest, StoredIdIsFetchedAndAnotherPlayersRecordDoesNotBecomeSelf) {
  StoredSettings::SetString(User::StoredIDKey(), "me");
  User::Initialize();
  Frames();
  EXPECT_EQ(transport.log[0].url, "http://127.0.0.1:8080/stg/user?id=me");
  transport.Answer(200, Envelope("me", "Me"));
  Frames(2);
  ASSERT_TRUE(User::Self);
  EXPECT_FALSE(loadingOpen);

  std::optional<User> other;
  User::Get("someone else&x=1", [&](const User& u) { other = u; });
  Frames();
  // The id is percent-encoded: space becomes %20, "&" %26 and "=" %3D. Unencoded, "&x=1" would
  // reach the service as a second parameter.
  EXPECT_EQ(transport.log[1].url, "http://127.0.0.1:8080/stg/user?id=someone%20else%26x%3D1");
  transport.Answer(200, Envelope("them", "Them"));
  Frames(2);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->nickname, "Them");
  EXPECT_EQ(User::Self->nickname, "Me");
}

TEST_F(UserTest, UpdateSendsTheWholeRecordAndRetriesWithItsContinuation) {
  StoredSettings::SetString(User::StoredIDKey(), "me");
  User::Initialize();
  Frames();
  transport.Answer(200, Envelope("me"));
  Frames(2);

  int disposable = 0, finished = 0;
  // A one-time callback: it has run once by the time the update has succeeded, is then cleared,
  // and does not run for the later Update.
  User::OnUpdatedSelfDisposable = [&] { ++disposable; };
  User::UpdateIconID("amber");
  EXPECT_EQ(StoredSettings::GetString(User::local_icon_id), "amber");  // kept even if the update fails
  Frames();
  transport.Answer(500, "oops");
  Frames(2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].body, "データを更新できませんでした。\nこれを閉じると再接続します。");
  CloseMessage();
  Frames();
  // The start-up fetch, the failed PATCH and its retry make three.
  ASSERT_EQ(transport.log.size(), 3u);
  EXPECT_EQ(transport.log[2].method, "PATCH");
  auto sent = nlohmann::json::parse(*transport.log[2].body);
  EXPECT_EQ(sent["icon_id"], "amber");
  // The icon alone was changed, yet nested parts such as the solo progress are sent too, because
  // an update carries the whole record.
  EXPECT_EQ(sent["stats"]["soloModeProgress"]["point"], 0);
  transport.Answer(200, Envelope("me", "Stored"));
  Frames(2);
  // The answer replaces the local record, so a nickname that was not part of the change shows up
  // in Self.
  EXPECT_EQ(User::Self->nickname, "Stored");
  EXPECT_EQ(disposable, 1);
  EXPECT_FALSE(User::OnUpdatedSelfDisposable);

  // A continuation given to Update belongs to that one call and runs when its answer arrives.
  User::Update([&] { ++finished; });
  Frames();
  transport.Answer(200, Envelope("me"));
  Frames(2);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(disposable, 1);
}

TEST_F(UserTest, AMatchResultIsKeptUntilAcknowledgedAndSentAgainAtTheNextStartWhenTheServiceLacksIt) {
  // The app starts and fetches its record, which holds `matchCount` matches.
  auto start = [&](int matchCount) {
    // Built by hand rather than with Envelope, because the match count of the stored record
    // decides what happens at start-up.
    User stored;
    stored.id = "me";
    stored.stats.matchCount = matchCount;
    ReceiveData d;
    d.user = stored;
    StoredSettings::SetString(User::StoredIDKey(), "me");
    User::Initialize();
    Frames();
    transport.Answer(200, Json::Dump(d));
    Frames(2);
  };
  // Killed with a request on its way: a new scene, the stored settings kept.
  auto restart = [&] {
    // The scene stops before the static state is reset. StoredSettings is left alone, since the
    // pending match result must outlive the restart.
    StopScene();
    // The request in flight is dropped without an answer, as when the app is killed. The log is
    // kept, which is why the checks below count from `before`.
    transport.waiting.clear();
    ApiManager::ResetForTests();
    User::ResetForTests();
    StartScene();
    Http::SetTransport(&transport);
  };
  struct Case {
    const char* what;
    int storedMatches;  // what the service holds at the next start
    bool sentAgain;
  } cases[] = {
      {"the request never arrived", 2, true},
      {"it arrived, its answer was lost", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting at 2 matches and counting one more gives 3, the number that the next start compares
    // with the service's.
    start(2);
    // A surrender: the loss counted and sent.
    User::Self->stats.matchCount = 3;
    User::Self->stats.loseCount = 1;
    User::Self->rating.rating = 1484;
    User::UpdateMatchRecord();
    Frames();
    // The result is stored when it is sent, not when it is answered, so it is there if the app
    // dies in between.
    ASSERT_TRUE(User::PendingMatchRecord());
    EXPECT_EQ(User::PendingMatchRecord()->stats.matchCount, 3);
    restart();

    std::size_t before = transport.log.size();
    start(c.storedMatches);
    ASSERT_TRUE(User::Self);
    // The pending result has 3 matches. A service that also holds 3 has received it, so it is
    // dropped; a service still at 2 lacks it, so it is sent again.
    if (!c.sentAgain) {
      EXPECT_FALSE(User::PendingMatchRecord());
      EXPECT_EQ(transport.log.size(), before + 1);  // the fetch only
      EXPECT_EQ(User::Self->stats.matchCount, 3);
      continue;
    }
    // The fetch of the record, then the PATCH with the pending result.
    ASSERT_EQ(transport.log.size(), before + 2);
    EXPECT_EQ(transport.log.back().method, "PATCH");
    auto sent = nlohmann::json::parse(*transport.log.back().body);
    EXPECT_EQ(sent["stats"]["matchCount"], 3);
    EXPECT_EQ(sent["stats"]["loseCount"], 1);
    EXPECT_EQ(sent["rating"]["rating"], 1484);
    EXPECT_TRUE(User::PendingMatchRecord());  // until the answer
    // The service's answer is imitated by wrapping the body just sent in "user", so the returned
    // record also holds 3 matches and the pending result can be let go.
    transport.Answer(200, R"({"user":)" + *transport.log.back().body + "}");
    Frames(2);
    EXPECT_FALSE(User::PendingMatchRecord());
    EXPECT_EQ(User::Self->stats.matchCount, 3);
    // Clears Self and the queue so that the next case starts afresh.
    restart();
  }
}

TEST_F(UserTest, LocalChangesWaitForTheNextUpdate) {
  // Self is set directly, with no start-up request, so the log stays empty until something is
  // sent.
  User::Self = User{};
  User::Self->id = "me";
  User::UpdateExp(70);
  // The level is worked out from the experience: 70 points put the player on level 2.
  User::UpdateLevel();
  User::UpdateRating(1600);
  EXPECT_EQ(User::Self->level, 2);
  EXPECT_EQ(User::Self->rating.rating, 1600);
  Frames();
  EXPECT_TRUE(transport.log.empty());

  User::SetCurrentOpponentUser("Bot", "kestrel", 12, 3, 1, "ドドド");
  ASSERT_TRUE(User::CurrentOpponentUser);
  EXPECT_EQ(User::CurrentOpponentUser->stats.winningStreak, 3);
  // The call takes no rating, so the opponent has the default of 1500.
  EXPECT_EQ(User::CurrentOpponentUser->rating.rating, 1500);

  // Puts the player level with the opponent at 1500. The win then adds 16 points, which gives
  // 1516.
  User::Self->rating.rating = 1500;
  User::UpdateStatus(0, true);
  EXPECT_EQ(User::Self->rating.rating, 1516);
  // No frames run before this check: with nothing else queued, the request reaches the transport
  // within the call.
  EXPECT_EQ(transport.log.size(), 1u);  // UpdateStatus sends
}

TEST_F(UserTest, VersionFetchChecksForUpdatesAndRetriesFailures) {
  int loaded = 0;
  Version::OnLoadFinish += [&] { ++loaded; };
  // 1.3.0 is older than the 1.4.2 that the answer below names for Android, so the update dialog
  // must appear.
  DeviceInfo::appVersion = "1.3.0";
  DeviceInfo::platform = "Android";
  ServiceConfigValues config;
  config.googlePlayUrl = "https://store.example/brickfield";
  ServiceConfig::Set(config);

  Version::FetchFromServer();
  Frames();
  EXPECT_EQ(transport.log[0].url, "http://127.0.0.1:8080/stg/info/version?id=brick-field");
  transport.Refuse();
  Frames(2);
  EXPECT_FALSE(Version::instance);
  // Until the version data has arrived, the value reads as an empty string.
  EXPECT_EQ(Version::RelayMatching(), "");
  ASSERT_EQ(messages.size(), 1u);
  CloseMessage();
  Frames();
  transport.Answer(200, R"({"latest_app_version_ios":"9.0","latest_app_version_android":"1.4.2",
                            "updated_date":"x","relay_matching":"7"})");
  Frames(2);
  ASSERT_TRUE(Version::instance);
  EXPECT_EQ(Version::RelayMatching(), "7");
  // Two requests were made but the event came once, since the refused one does not count as
  // loaded.
  EXPECT_EQ(loaded, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header, "アップデート");
  // Closing the update dialog opens the store page from the configuration and asks the app to
  // quit.
  CloseMessage();
  EXPECT_EQ(openedUrls, std::vector<std::string>{"https://store.example/brickfield"});
  EXPECT_TRUE(Application::quitRequested);
}

TEST_F(UserTest, RankingRequestCarriesThePlayersTermsAndReadsTheAnswer) {
  User::Self = User{};
  User::Self->id = "me";
  User::Self->rating.rankingTerm = "2026-12";
  User::Self->stats.soloModeProgress.rankingTerm = "2026-12-21";
  // The level and total rankings have no term. The rating ranking takes the month from the rating,
  // and the weekly one takes the start of the week from the solo progress.
  EXPECT_EQ(RankingReceivedData::RequestURL(RankingType::Level), "http://127.0.0.1:8080/stg/match/level");
  EXPECT_EQ(RankingReceivedData::RequestURL(RankingType::Rating), "http://127.0.0.1:8080/stg/match/rating?term=2026-12");
  EXPECT_EQ(RankingReceivedData::RequestURL(RankingType::SoloModeWeeklyAchievement),
            "http://127.0.0.1:8080/stg/challenge/weekly?term=2026-12-21");
  EXPECT_EQ(RankingReceivedData::RequestURL(RankingType::SoloModeCumulativeAchievement),
            "http://127.0.0.1:8080/stg/challenge/total");

  std::optional<RankingReceivedData> got;
  std::optional<NetworkErrorInfo> failed;
  RankingReceivedData::Fetch(RankingType::Level, [&](const RankingReceivedData& d) { got = d; },
                             [&](const NetworkErrorInfo& e) { failed = e; });
  Frames();
  // A tie: the player is second in the list but has rank 1. The place shown comes from the rank,
  // not from the position.
  transport.Answer(200, R"({"users":[{"id":"a","rank":1,"level":9},{"id":"me","rank":1,"level":9}]})");
  Frames(2);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->GetSelfOrder(), "1");
  RankingReceivedData::Fetch(RankingType::Level, [&](const RankingReceivedData& d) { got = d; },
                             [&](const NetworkErrorInfo& e) { failed = e; });
  Frames();
  // Status 200 with "users" as text instead of a list: an answer that cannot be read goes to the
  // error callback.
  transport.Answer(200, R"({"users":"none"})");
  Frames(2);
  ASSERT_TRUE(failed);
}

}  // namespace

namespace {

// A missing header gives an empty string, which is enough for the checks here that a token was not
// sent.
std::string HeaderOf(const HttpRequest& r, const std::string& name) {
  for (const auto& [n, v] : r.headers)
    if (n == name) return v;
  return "";
}

// Another build on the same machine: a new scene over the same settings,
// with the static records of a fresh start.
class EnvironmentTest : public UserTest {
 protected:
  // Everything static is reset while no scene runs, then presenter, environment and transport are
  // put in place, and last the scene starts and the record is requested. The stored settings are
  // kept, as they are what the builds share.
  void StartAs(Const::Environment environment) {
    StopScene();
    ApiManager::ResetForTests();
    User::ResetForTests();
    ServiceDialogs::ResetForTests();
    loadingOpen = false;
    ServicePresenter presenter;
    presenter.showMessage = [this](const std::string& h, const std::string& b, std::function<void()> onClose) {
      messages.push_back({h, b, std::move(onClose)});
    };
    presenter.openLoading = [this] { loadingOpen = true; };
    presenter.closeLoading = [this] { loadingOpen = false; };
    presenter.isLoadingOpen = [this] { return loadingOpen; };
    ServiceDialogs::SetPresenter(presenter);
    // Set before the scene starts and before Initialize, so that id and tokens are looked up under
    // this environment's keys.
    AppEnvironment::Set(environment);
    // A new transport has an empty log, so log[0] is the first request of this start.
    transport = FakeTransport();
    Http::SetTransport(&transport);
    StartScene();
    User::Initialize();
    Frames();
  }
};

TEST_F(EnvironmentTest, EachEnvironmentKeepsItsOwnIdBesideItsTokens) {
  StartAs(Const::Environment::Develop);
  ASSERT_EQ(transport.log.back().method, "POST");
  transport.Answer(200, Envelope("dev-id"), {{"access-token", "t-dev"}, {"client", "c-dev"}, {"uid", "dev-id"}});
  Frames(2);
  EXPECT_EQ(StoredSettings::GetString("Develop-UserIDSaveKey"), "dev-id");

  // A Staging build after it makes its own record instead of asking for the
  // Develop one without its tokens (refused on every update, for ever).
  StartAs(Const::Environment::Staging);
  ASSERT_EQ(transport.log.size(), 1u);
  EXPECT_EQ(transport.log[0].method, "POST");
  EXPECT_TRUE(HeaderOf(transport.log[0], "access-token").empty());
  transport.Answer(200, Envelope("stg-id"), {{"access-token", "t-stg"}, {"client", "c-stg"}, {"uid", "stg-id"}});
  Frames(2);
  EXPECT_EQ(StoredSettings::GetString("Staging-UserIDSaveKey"), "stg-id");

  // Each build then fetches its own record with its own tokens.
  for (auto [environment, id, token] : {std::tuple{Const::Environment::Develop, "dev-id", "t-dev"},
                                        std::tuple{Const::Environment::Staging, "stg-id", "t-stg"}}) {
    StartAs(environment);
    ASSERT_EQ(transport.log.size(), 1u);
    // Both builds use the same "/stg" address, so the id and the token are all that tell them
    // apart.
    EXPECT_EQ(transport.log[0].url, std::string("http://127.0.0.1:8080/stg/user?id=") + id);
    EXPECT_EQ(HeaderOf(transport.log[0], "access-token"), token);
  }
}

TEST_F(EnvironmentTest, AnIdUnderTheEarlierSharedKeyIsKeptOnlyWithItsOwnTokens) {
  StoredSettings::SetString(User::UserIDSaveKey, "old-id");
  // These tokens are stored for Develop and their uid equals the shared id. That lets Develop take
  // the id over, while Production, with no tokens, must not.
  StoredSettings::SetString("Develop-ServiceTokens", R"({"access-token":"t","client":"c","uid":"old-id"})");
  StartAs(Const::Environment::Develop);
  EXPECT_EQ(transport.log.back().url, "http://127.0.0.1:8080/stg/user?id=old-id");
  EXPECT_EQ(StoredSettings::GetString("Develop-UserIDSaveKey"), "old-id");
  // Production holds no tokens for it: a record of its own.
  StartAs(Const::Environment::Production);
  EXPECT_EQ(transport.log.back().method, "POST");
  EXPECT_EQ(StoredSettings::GetString(User::UserIDSaveKey), "old-id");  // never removed
}

TEST_F(UserTest, OneRequestFinishingLeavesTheSpinnerOfAnotherThatStillWaits) {
  StoredSettings::SetString(User::StoredIDKey(), "me");
  User::Initialize();
  Frames();
  transport.Answer(200, Envelope("me"));
  Frames(2);
  ASSERT_FALSE(loadingOpen);

  // An update and a look at another player's record, both waiting.
  User::UpdateNickname("A");
  std::optional<User> other;
  User::Get("them", [&](const User& u) { other = u; });
  Frames();
  EXPECT_TRUE(loadingOpen);
  // The fetch still waits in the queue behind the update, but it holds the spinner from the moment
  // it was asked for.
  EXPECT_EQ(ServiceDialogs::LoadingHolders(), 2);
  transport.Answer(200, Envelope("me", "A"));  // the update's answer
  Frames(2);
  EXPECT_TRUE(loadingOpen) << "the fetch still waits";
  EXPECT_EQ(ServiceDialogs::LoadingHolders(), 1);
  transport.Answer(200, Envelope("them"));
  Frames(2);
  ASSERT_TRUE(other);
  EXPECT_FALSE(loadingOpen);

  // A failure lets go of its own hold only.
  User::UpdateNickname("B");
  // Get accepts a null callback; the request still runs and still holds the spinner.
  User::Get("them", nullptr);
  Frames();
  transport.Answer(500, "oops");  // the update fails: its error dialog
  Frames(2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(loadingOpen);
  // The failed update does not block the queue: the fetch is sent and answered while the error
  // dialog is still open.
  transport.Answer(200, Envelope("them"));
  Frames(2);
  EXPECT_FALSE(loadingOpen);
}

TEST(LoadingTickets, ADialogClosedByOthersIsNotReopenedByOldTickets) {
  // There is no fixture here, and the presenter's functions refer to locals of this test, so the
  // dialogs are reset at both ends.
  ServiceDialogs::ResetForTests();
  bool open = false;
  int opened = 0;
  ServicePresenter p;
  p.openLoading = [&] {
    open = true;
    ++opened;
  };
  p.closeLoading = [&] { open = false; };
  p.isLoadingOpen = [&] { return open; };
  ServiceDialogs::SetPresenter(p);
  LoadingTicket a = ServiceDialogs::OpenLoading();
  LoadingTicket b = ServiceDialogs::OpenLoading();
  // The second ticket joins the dialog that is already open instead of opening it again.
  EXPECT_EQ(opened, 1);
  open = false;  // a close-all took it
  // The dialog is closed at this point, so this call opens it anew. Ticket c belongs to this
  // second showing, while a and b belong to the first.
  LoadingTicket c = ServiceDialogs::OpenLoading();
  EXPECT_EQ(opened, 2);
  ServiceDialogs::CloseLoading(a);  // of the first showing: nothing
  ServiceDialogs::CloseLoading(b);
  EXPECT_TRUE(open);
  EXPECT_FALSE(a.Held());
  // c is the one ticket of the second showing, so giving it back closes the dialog.
  ServiceDialogs::CloseLoading(c);
  EXPECT_FALSE(open);
  ServiceDialogs::CloseLoading(c);  // twice is harmless
  ServiceDialogs::ResetForTests();
}

}  // namespace

namespace {

// A suite with a scene but no fake transport, since its test answers no requests.
class SingleInstance : public test::ServiceScene {};

TEST_F(SingleInstance, ASecondDataManagerOrBadWordFilterRemovesItself) {
  // Stored before the first DataManager exists, so that it finds the stats when it starts.
  StoredSettings::SetString(Const::SaveKeys::Stats(), R"({"name":"first","comment":"c","iconIndex":2})");
  Node* root = Engine::Current()->Root();
  auto* firstData = root->CreateChild("A")->AddComponent<DataManager>();
  auto* firstFilter = root->Find("A")->AddComponent<BadWordFilter>();
  // Lets the first pair start and register as the instances before the second pair is added; the
  // one that comes later is the one that goes.
  Frames();
  Node* b = root->CreateChild("B");
  b->AddComponent<DataManager>();
  b->AddComponent<BadWordFilter>();
  // Gives the second pair time to start, find the instance taken and be removed from B. The node
  // itself stays.
  Frames(2);
  EXPECT_EQ(DataManager::I, firstData);
  EXPECT_EQ(DataManager::Instance(), firstData);
  EXPECT_EQ(BadWordFilter::I, firstFilter);
  EXPECT_EQ(BadWordFilter::Instance(), firstFilter);
  EXPECT_EQ(b->GetComponent<DataManager>(), nullptr);
  EXPECT_EQ(b->GetComponent<BadWordFilter>(), nullptr);
  EXPECT_EQ(firstData->playerStats.name, "first");
  // The surviving filter has loaded its word list.
  EXPECT_GT(firstFilter->manager.Size(), 0u);
}

}  // namespace

// The real client code against a real brickfield-server on loopback, once
// per store: SQLite, and PostgreSQL when BF_TEST_POSTGRES_URL names one
// (scripts/test.d/postgres.sh). The server binary is started by the test;
// term turns use the same service in process, whose clock the test moves.
#include "ProcessTestKit.h"
#include "ServiceTestSupport.h"
#include "TestServer.h"
#include "TestStores.h"
#include "engine/JsonRecord.h"
#include "services/RankingReceivedData.h"
#include "services/SaveKeys.h"
#include "services/ServiceConst.h"
#include "services/SoloModeProgress.h"

namespace test {
// Test names and failure lines name the store.
inline void PrintTo(StoreKind kind, std::ostream* out) { *out << StoreName(kind); }
}  // namespace test

namespace {

std::string ServerBinary() { return test::BinaryPath("BF_SERVER_BINARY", BF_SERVER_BINARY); }

constexpr const char* kKey = "contract-test-app-key-0123456789";

// The binary on loopback with this run's key; `database` is empty for the
// default SQLite file in the data folder.
std::unique_ptr<test::ServerProcess> LaunchServer(const std::filesystem::path& dir, unsigned short port,
                                                  const std::string& database) {
  test::ServerOptions o;
  o.binary = ServerBinary();
  o.folder = dir;
  o.appProofKey = kKey;
  o.port = port;
  o.database = database;
  o.config = {{"create_per_minute", 600},
              {"version",
               {{"latest_app_version_ios", "1.0"},
                {"latest_app_version_android", "1.0"},
                {"updated_date", "today"},
                {"relay_matching", "3"}}}};
  return std::make_unique<test::ServerProcess>(o);
}

std::int64_t UnixMilliseconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

class ContractTest : public test::ServiceScene, public ::testing::WithParamInterface<test::StoreKind> {
 protected:
  void SetUp() override {
    if (ServerBinary().empty() || !std::filesystem::exists(ServerBinary()))
      GTEST_SKIP() << "brickfield-server is not built here (set BF_SERVER_BINARY to run these)";
    if (GetParam() == test::StoreKind::Postgres && test::PostgresUrl().empty())
      GTEST_SKIP() << "BF_TEST_POSTGRES_URL is not set (scripts/test.d/postgres.sh starts PostgreSQL)";
    ServiceScene::SetUp();
    folder_ = std::make_unique<test::TempFolder>(std::string("contract-") + test::StoreName(GetParam()));
    serverDir_ = folder_->Path() / "server";
    // The engine's clock is virtual in tests; the app proof needs real time.
    SetClientClock(std::chrono::system_clock::now());
  }
  void TearDown() override {
    server_.reset();
    kit_.reset();
    database_.reset();
    folder_.reset();
    ServiceScene::TearDown();
  }
  // The binary on this run's store: a data folder of its own for SQLite, a
  // database of its own for PostgreSQL (the binary keeps its tables in the
  // default schema), so runs never see each other's players.
  std::string Database() {
    if (GetParam() != test::StoreKind::Postgres) return "";
    if (!database_) database_ = std::make_unique<test::ScratchPostgresDatabase>();
    return database_->Url();
  }
  void StartServer(unsigned short port = 0) {
    server_ = LaunchServer(serverDir_, port, Database());
    port_ = server_->WaitForPort();
    ASSERT_NE(port_, 0) << "the server did not start:\n" << server_->Output();
    Configure(kKey);
  }
  // The service in process on a fresh store of this run's kind, with a clock
  // the test moves (see MoveClocks).
  void StartMovableServer(std::chrono::system_clock::time_point now) {
    std::string skip;
    auto store = test::MakeStore(GetParam(), skip);
    ASSERT_TRUE(store) << skip;
    kit_ = std::make_unique<test::TestServer>(store);
    port_ = kit_->Port();
    Configure(test::TestServer::kAppKey);
    MoveClocks(now);
  }
  // Moves the service's clock and the client's together (the app proof
  // compares the two).
  void MoveClocks(std::chrono::system_clock::time_point now) {
    kit_->SetNow(now);
    SetClientClock(now);
  }
  void SetClientClock(std::chrono::system_clock::time_point now) {
    auto& clock = Backend().GetVirtualClock();
    clock.SetUtcStart(UnixMilliseconds(now) - std::llround(clock.RealtimeSeconds() * 1000.0));
  }
  void Configure(const std::string& key) {
    ServiceConfigValues c;
    c.userService = c.rankingService = c.versionService = "http://127.0.0.1:" + std::to_string(port_);
    c.appProofKey = key;
    ServiceConfig::Set(c);
  }
  // The app started again: new scene, static records cleared, settings re-read.
  void Restart() {
    StopScene();
    ApiManager::ResetForTests();
    User::ResetForTests();
    StoredSettings::ReloadForTests();
    StartScene();
    SetClientClock(kit_ ? kit_->Now() : std::chrono::system_clock::now());
  }
  bool Idle() { return !ApiManager::isConnecting && ApiManager::connectionQueue.empty(); }

  std::unique_ptr<test::ScratchPostgresDatabase> database_;
  std::unique_ptr<test::ServerProcess> server_;
  std::unique_ptr<test::TestServer> kit_;
  std::unique_ptr<test::TempFolder> folder_;
  std::filesystem::path serverDir_;
  unsigned short port_ = 0;
};

TEST_P(ContractTest, CreateRestartUpdateAndAnotherPlayersRecord) {
  StartServer();
  User::Initialize();
  ASSERT_TRUE(RunUntil([] { return User::Self.has_value(); }));
  std::string id = User::Self->id;
  EXPECT_EQ(StoredSettings::GetString(User::StoredIDKey()), id);
  EXPECT_FALSE(User::Self->salt.empty());
  EXPECT_FALSE(User::Self->rating.rankingTerm.empty());
  EXPECT_TRUE(StoredSettings::HasKey(Const::SaveKeys::ServiceTokens()));

  // A nickname that looks like SQL is kept as plain text.
  User::UpdateNickname("x'); DROP TABLE--");
  ASSERT_TRUE(RunUntil([&] { return Idle() && User::Self->nickname == "x'); DROP TABLE--"; }));
  EXPECT_TRUE(messages.empty());

  Restart();
  User::Initialize();
  ASSERT_TRUE(RunUntil([] { return User::Self.has_value(); }));
  EXPECT_EQ(User::Self->id, id);
  EXPECT_EQ(User::Self->nickname, "x'); DROP TABLE--");
  EXPECT_FALSE(User::Self->salt.empty());  // the owner sees it whole
  // The stored tokens still prove ownership: an update goes through.
  User::UpdateSEText("ドドド");
  ASSERT_TRUE(RunUntil([&] { return Idle(); }));
  EXPECT_EQ(User::Self->seText, "ドドド");
  EXPECT_TRUE(messages.empty());

  // A second player, seen by the first.
  auto mine = ApiManager::customHeaders;
  ApiManager::customHeaders.clear();
  std::optional<std::string> otherId;
  ApiManager::Post(Const::UserURL().GetURL(), std::nullopt, [&](const std::string& text) {
    ReceiveData d;
    ASSERT_TRUE(Json::Parse(text, d));
    otherId = d.user.id;
  }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return otherId.has_value() && Idle(); }));
  ApiManager::customHeaders = mine;
  std::optional<User> seen;
  User::Get(*otherId, [&](const User& u) { seen = u; });
  ASSERT_TRUE(RunUntil([&] { return seen.has_value(); }));
  EXPECT_EQ(seen->id, *otherId);
  EXPECT_TRUE(seen->salt.empty());
  EXPECT_EQ(User::Self->id, id);
}

TEST_P(ContractTest, RankingsListThePlayersWithTheirPlaces) {
  StartServer();
  User::Initialize();
  ASSERT_TRUE(RunUntil([] { return User::Self.has_value(); }));
  User::Self->exp = 5000;
  User::UpdateLevel();
  User::Self->stats.soloModeProgress.point = 10;
  User::Self->stats.pointInTotal = 10;
  User::Update();
  ASSERT_TRUE(RunUntil([&] { return Idle(); }));
  for (RankingType type : {RankingType::Level, RankingType::Rating, RankingType::SoloModeWeeklyAchievement,
                           RankingType::SoloModeCumulativeAchievement}) {
    std::optional<RankingReceivedData> got;
    RankingReceivedData::Fetch(type, [&](const RankingReceivedData& d) { got = d; },
                               [&](const NetworkErrorInfo& e) { FAIL() << e.statusCode << " " << e.errorMessage; });
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    ASSERT_GE(got->UsersCount(), 1) << static_cast<int>(type);
    EXPECT_EQ(got->GetSelfOrder(), "1") << static_cast<int>(type);
  }
}

TEST_P(ContractTest, RefusedTokensAndAppProofShowTheUpdateDialog) {
  StartServer();
  User::Initialize();
  ASSERT_TRUE(RunUntil([] { return User::Self.has_value(); }));

  Configure("not-the-apps-key-0000000000");
  User::UpdateNickname("Mallory");
  ASSERT_TRUE(RunUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages[0].body, User::UpdateErrorText);
  messages.clear();

  Configure(kKey);
  ApiManager::customHeaders["access-token"] = "forged";
  User::UpdateNickname("Mallory");
  ASSERT_TRUE(RunUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages[0].body, User::UpdateErrorText);
}

TEST_P(ContractTest, ServerDownAtStartUpShowsTheDialogUntilItComesBack) {
  // A free port, then nobody listening on it.
  unsigned short port;
  {
    auto probe = LaunchServer(serverDir_ / "probe", 0, Database());
    port = probe->WaitForPort();
    ASSERT_NE(port, 0);
  }
  port_ = port;
  Configure(kKey);
  User::Initialize();
  ASSERT_TRUE(RunUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages[0].header, "Error");
  EXPECT_EQ(messages[0].body, User::GetErrorText);
  CloseMessage();  // retries, still down
  ASSERT_TRUE(RunUntil([&] { return !messages.empty(); }));
  EXPECT_FALSE(User::Self);

  server_ = LaunchServer(serverDir_, port, Database());
  ASSERT_EQ(server_->WaitForPort(), port);
  CloseMessage();
  ASSERT_TRUE(RunUntil([] { return User::Self.has_value(); }));
  EXPECT_TRUE(messages.empty());

  Version::FetchFromServer();
  ASSERT_TRUE(RunUntil([] { return Version::instance.has_value(); }));
  EXPECT_EQ(Version::RelayMatching(), "3");
}

// The service's clock crosses UTC weeks and a UTC month while the app runs and
// across a restart: each new week starts the solo progress afresh (the total
// is kept) and the new month gives the rating a new term with its value.
TEST_P(ContractTest, TermTurnsStartTheWeekAfreshAndKeepTheRating) {
  using test::Utc;
  StartMovableServer(Utc(2027, 3, 23, 12));  // a Tuesday
  User::Initialize();
  ASSERT_TRUE(RunUntil([] { return User::Self.has_value(); }));
  EXPECT_EQ(User::Self->stats.soloModeProgress.rankingTerm, "2027-03-22");
  EXPECT_EQ(User::Self->rating.rankingTerm, "2027-03");

  auto& progress = User::Self->stats.soloModeProgress;
  progress.RegisterSoloModeStageRecord(1, IntTable(3, 3, 1));
  progress.point = 10;
  User::Self->stats.pointInTotal = 10;
  User::UpdateRating(1620);
  User::Update();
  ASSERT_TRUE(RunUntil([&] { return Idle() && !loadingOpen; }));
  ASSERT_EQ(User::Self->stats.soloModeProgress.point, 10);
  ASSERT_EQ(User::Self->stats.soloModeProgress.soloModeStageRecordList.size(), 1u);

  // Sunday's last second is still the same week.
  auto reread = [&] {
    bool done = false;
    User::GetSelf([&](const User&) { done = true; });
    return RunUntil([&] { return done && Idle(); });
  };
  MoveClocks(Utc(2027, 3, 28, 23, 59, 59));
  ASSERT_TRUE(reread());
  EXPECT_EQ(User::Self->stats.soloModeProgress.point, 10);

  // Monday 0:00: the running app reads its record and finds a fresh week.
  MoveClocks(Utc(2027, 3, 29));
  ASSERT_TRUE(reread());
  EXPECT_EQ(User::Self->stats.soloModeProgress.rankingTerm, "2027-03-29");
  EXPECT_EQ(User::Self->stats.soloModeProgress.point, 0);
  EXPECT_TRUE(User::Self->stats.soloModeProgress.soloModeStageRecordList.empty());
  EXPECT_EQ(User::Self->stats.pointInTotal, 10);
  EXPECT_EQ(User::Self->rating.rankingTerm, "2027-03");
  EXPECT_EQ(User::Self->rating.rating, 1620);

  User::Self->stats.soloModeProgress.point = 9;
  User::Self->stats.pointInTotal = 19;
  User::Update();
  ASSERT_TRUE(RunUntil([&] { return Idle() && !loadingOpen; }));

  // April 1st, same week: an update sent with March's rating term comes back
  // in April's, with the rating and this week's progress untouched.
  MoveClocks(Utc(2027, 4, 1));
  User::UpdateNickname("April");
  ASSERT_TRUE(RunUntil([&] { return Idle() && User::Self->nickname == "April"; }));
  EXPECT_EQ(User::Self->rating.rankingTerm, "2027-04");
  EXPECT_EQ(User::Self->rating.rating, 1620);
  EXPECT_EQ(User::Self->stats.soloModeProgress.rankingTerm, "2027-03-29");
  EXPECT_EQ(User::Self->stats.soloModeProgress.point, 9);

  // The turns were stored: the restarted app reads them back, and the new
  // month's rating ranking lists the player.
  Restart();
  User::Initialize();
  ASSERT_TRUE(RunUntil([] { return User::Self.has_value(); }));
  EXPECT_EQ(User::Self->rating.rankingTerm, "2027-04");
  EXPECT_EQ(User::Self->rating.rating, 1620);
  EXPECT_EQ(User::Self->stats.soloModeProgress.point, 9);
  EXPECT_EQ(User::Self->stats.pointInTotal, 19);
  std::optional<RankingReceivedData> rating;
  RankingReceivedData::Fetch(RankingType::Rating, [&](const RankingReceivedData& d) { rating = d; },
                             [&](const NetworkErrorInfo& e) { FAIL() << e.statusCode << " " << e.errorMessage; });
  ASSERT_TRUE(RunUntil([&] { return rating.has_value(); }));
  EXPECT_EQ(rating->GetSelfOrder(), "1");

  // The next Monday, an update still carrying last week's progress is taken
  // as last week's: the new week starts at 0 and the total stays.
  MoveClocks(Utc(2027, 4, 5));
  User::Self->stats.soloModeProgress.point = 30;
  User::UpdateSEText("next week");
  ASSERT_TRUE(RunUntil([&] { return Idle() && User::Self->seText == "next week"; }));
  EXPECT_EQ(User::Self->stats.soloModeProgress.rankingTerm, "2027-04-05");
  EXPECT_EQ(User::Self->stats.soloModeProgress.point, 0);
  EXPECT_EQ(User::Self->stats.pointInTotal, 19);
  EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, ContractTest, ::testing::Values(test::StoreKind::Sqlite, test::StoreKind::Postgres),
                         [](const auto& info) { return test::StoreName(info.param); });

}  // namespace

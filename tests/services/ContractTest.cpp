// The real client code against a real brickfield-server on loopback: the
// server binary is started by the test (skipped when it is not built).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ServiceTestSupport.h"
#include "engine/JsonRecord.h"
#include "services/RankingReceivedData.h"
#include "services/SaveKeys.h"
#include "services/ServiceConst.h"

namespace {

std::string ServerBinary() {
  if (const char* env = std::getenv("BF_SERVER_BINARY"); env && *env) return env;
#ifdef BF_SERVER_BINARY
  return BF_SERVER_BINARY;
#else
  return "";
#endif
}

constexpr const char* kKey = "contract-test-app-key-0123456789";

class ServerProcess {
 public:
  ServerProcess(const std::filesystem::path& dir, unsigned short port) : out_(dir / "server.log") {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "server.json") << R"({"app_proof_key": ")" << kKey << R"(", "create_per_minute": 600,
      "version": {"latest_app_version_ios": "1.0", "latest_app_version_android": "1.0",
                  "updated_date": "today", "relay_matching": "3"}})";
    std::string bin = ServerBinary();
    std::vector<std::string> args = {bin, "--config", (dir / "server.json").string(), "--port", std::to_string(port),
                                     "--data-dir", (dir / "data").string()};
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(bin.c_str(), argv.data());
      _exit(127);
    }
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The port once the server listens (0 when it did not start in 10 s).
  unsigned short WaitForPort() {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(out_);
      std::stringstream s;
      s << in.rdbuf();
      std::string text = s.str();
      auto at = text.find("listening on 127.0.0.1:");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos)
        return static_cast<unsigned short>(std::stoi(text.substr(at + 23)));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

 private:
  std::filesystem::path out_;
  pid_t pid_ = -1;
};

class ContractTest : public test::ServiceScene {
 protected:
  void SetUp() override {
    if (ServerBinary().empty() || !std::filesystem::exists(ServerBinary()))
      GTEST_SKIP() << "brickfield-server is not built here (set BF_SERVER_BINARY to run these)";
    ServiceScene::SetUp();
    serverDir_ = std::filesystem::temp_directory_path() / ("bf-contract-" + std::to_string(::getpid()));
    std::filesystem::remove_all(serverDir_);
    // The engine's clock is virtual in tests; the app proof needs real time.
    Backend().GetVirtualClock().SetUtcStart(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count());
  }
  void TearDown() override {
    server_.reset();
    if (!serverDir_.empty()) std::filesystem::remove_all(serverDir_);
    ServiceScene::TearDown();
  }
  void StartServer(unsigned short port = 0) {
    server_ = std::make_unique<ServerProcess>(serverDir_, port);
    port_ = server_->WaitForPort();
    ASSERT_NE(port_, 0) << "the server did not start";
    Configure(kKey);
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
    Backend().GetVirtualClock().SetUtcStart(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count());
  }
  bool Idle() { return !ApiManager::isConnecting && ApiManager::connectionQueue.empty(); }

  std::unique_ptr<ServerProcess> server_;
  std::filesystem::path serverDir_;
  unsigned short port_ = 0;
};

TEST_F(ContractTest, CreateRestartUpdateAndAnotherPlayersRecord) {
  StartServer();
  User::Initialize();
  ASSERT_TRUE(RunUntil([] { return User::Self.has_value(); }));
  std::string id = User::Self->id;
  EXPECT_EQ(StoredSettings::GetString(User::UserIDSaveKey), id);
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

TEST_F(ContractTest, RankingsListThePlayersWithTheirPlaces) {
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

TEST_F(ContractTest, RefusedTokensAndAppProofShowTheUpdateDialog) {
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

TEST_F(ContractTest, ServerDownAtStartUpShowsTheDialogUntilItComesBack) {
  // A free port, then nobody listening on it.
  unsigned short port;
  {
    ServerProcess probe(serverDir_ / "probe", 0);
    port = probe.WaitForPort();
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

  server_ = std::make_unique<ServerProcess>(serverDir_, port);
  ASSERT_EQ(server_->WaitForPort(), port);
  CloseMessage();
  ASSERT_TRUE(RunUntil([] { return User::Self.has_value(); }));
  EXPECT_TRUE(messages.empty());

  Version::FetchFromServer();
  ASSERT_TRUE(RunUntil([] { return Version::instance.has_value(); }));
  EXPECT_EQ(Version::RelayMatching(), "3");
}

}  // namespace

// brickfield-server as an operator runs it: flags, configuration file, the
// request log, and both stores.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestClient.h"
#include "TestStores.h"
#include "server/http/Crypto.h"

namespace {

using server::http::verb;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the server binary with its output in a file.
class ServerProcess {
 public:
  // `descriptorLimit`: the child's soft and hard limit of open files (0: as ours).
  ServerProcess(std::vector<std::string> args, std::filesystem::path output, rlim_t descriptorLimit = 0)
      : output_(std::move(output)) {
    pid_ = fork();
    if (pid_ == 0) {
      if (descriptorLimit > 0) {
        rlimit limit{descriptorLimit, descriptorLimit};
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      int fd = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> argv{const_cast<char*>(BF_SERVER_BINARY)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(BF_SERVER_BINARY, argv.data());
      _exit(127);
    }
  }
  ~ServerProcess() { Stop(); }

  // The port from the start-up line, or 0 when the server exited or did not
  // start within ten seconds.
  unsigned short WaitForPort() {
    for (int i = 0; i < 200; ++i) {
      std::string text = ReadAll(output_);
      auto at = text.find("listening on 127.0.0.1:");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        return static_cast<unsigned short>(std::stoi(text.substr(at + 23)));
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }
  // Waits for the process to end by itself (bounded), else stops it.
  int Wait() {
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    Stop();
    return exitCode_;
  }
  // Ends the process at once, as a crash or power cut would.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  std::string Output() const { return ReadAll(output_); }

 private:
  std::filesystem::path output_;
  pid_t pid_ = -1;
  int exitCode_ = -1;
};

class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("bf-binary-" + server::crypto::RandomHex(6));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Config(const std::string& key) {
    auto path = dir_ / "server.json";
    std::ofstream(path) << R"({"port": 0, "app_proof_key": ")" << key << R"(",
      "version": {"latest_app_version_ios": "1.2", "latest_app_version_android": "1.2",
                  "updated_date": "2026-12-01", "relay_matching": "3"}})";
    return path.string();
  }
  // Create, fetch and update one record; returns the token headers used.
  std::map<std::string, std::string> Exercise(unsigned short port, const std::string& key) {
    test::TestClient device(port, key);
    auto created = device.Send(verb::post, "/prod/user");
    EXPECT_EQ(created.status, 200) << created.body;
    auto user = created.Json()["user"];
    std::string id = user["id"];
    EXPECT_EQ(device.Get("/prod/user?id=" + id).Json()["user"], user);
    user["nickname"] = "operator";
    EXPECT_EQ(device.Send(verb::patch, "/prod/user", user.dump()).status, 200);
    EXPECT_EQ(device.Get("/prod/info/version?id=brick-field").Json()["relay_matching"], "3");
    return device.customHeaders;
  }
  std::filesystem::path dir_;
};

TEST_F(BinaryTest, HelpAndBadFlags) {
  ServerProcess help({"--help"}, dir_ / "help.txt");
  EXPECT_EQ(help.Wait(), 0);
  for (const char* flag : {"--address", "--port", "--config", "--database", "--data-dir", "--help"}) {
    EXPECT_NE(help.Output().find(flag), std::string::npos) << flag;
  }
  ServerProcess bad({"--no-such-flag"}, dir_ / "bad.txt");
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_NE(bad.Output().find("unknown argument"), std::string::npos);
}

TEST_F(BinaryTest, ServesFromSqliteAndLogsEveryRequestWithoutSecrets) {
  const std::string key = "binary-test-key-" + server::crypto::RandomHex(8);
  ServerProcess proc({"--config", Config(key), "--data-dir", (dir_ / "data").string()}, dir_ / "out.txt");
  unsigned short port = proc.WaitForPort();
  ASSERT_NE(port, 0) << proc.Output();
  auto tokens = Exercise(port, key);
  proc.Stop();
  std::string log = proc.Output();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "brickfield.sqlite3"));
  EXPECT_NE(log.find("POST /prod/user 200"), std::string::npos) << log;
  EXPECT_NE(log.find("PATCH /prod/user 200"), std::string::npos) << log;
  EXPECT_EQ(log.find(key), std::string::npos);
  for (const auto& [name, value] : tokens) {
    if (name != "uid") {
      EXPECT_EQ(log.find(value), std::string::npos) << name;
    }
  }
}

TEST_F(BinaryTest, ServesFromPostgresqlWithOneFlag) {
  std::string url = test::PostgresUrl();
  if (url.empty()) GTEST_SKIP() << "BF_TEST_POSTGRES_URL is not set (scripts/test.d/postgres.sh starts PostgreSQL)";
  const std::string key = "binary-test-key-" + server::crypto::RandomHex(8);
  ServerProcess proc({"--config", Config(key), "--data-dir", (dir_ / "data").string(), "--database", url},
                     dir_ / "out.txt");
  unsigned short port = proc.WaitForPort();
  ASSERT_NE(port, 0) << proc.Output();
  Exercise(port, key);
  proc.Stop();
  std::string log = proc.Output();
  EXPECT_NE(log.find("records in postgresql://"), std::string::npos) << log;
  // The connection password never reaches the log.
  auto at = url.find(':', url.find("://") + 3);
  auto end = url.find('@');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(log.find(url.substr(at + 1, end - at - 1)), std::string::npos);
}

TEST_F(BinaryTest, AnUnreachableDatabaseStopsTheStartWithAMessage) {
  ServerProcess proc({"--config", Config("binary-test-key-0123456"), "--database",
                      "postgresql://nobody:secret-pw@127.0.0.1:1/none"},
                     dir_ / "out.txt");
  EXPECT_EQ(proc.Wait(), 1);
  EXPECT_NE(proc.Output().find("brickfield-server:"), std::string::npos);
}

// Every write the service acknowledged is in the store after the process
// was killed mid-load (several devices writing at once, so that writes are
// committed in groups).
void KillDuringWrites(BinaryTest& t, const std::filesystem::path& dir, const std::string& config,
                      const std::string& database) {
  const std::string key = "binary-test-key-0123456789";
  std::vector<std::string> args = {"--config", config, "--data-dir", (dir / "data").string()};
  if (!database.empty()) {
    args.push_back("--database");
    args.push_back(database);
  }
  constexpr int kDevices = 8;
  constexpr int kAcksEach = 40;
  std::vector<test::TestClient> devices;
  std::vector<nlohmann::ordered_json> users;
  std::vector<long long> acked(kDevices, -1), inFlight(kDevices, -1);
  {
    ServerProcess proc(args, dir / "out1.txt");
    unsigned short port = proc.WaitForPort();
    ASSERT_NE(port, 0) << proc.Output();
    for (int d = 0; d < kDevices; ++d) {
      devices.emplace_back(port, key);
      auto created = devices.back().Send(verb::post, "/prod/user");
      ASSERT_EQ(created.status, 200) << created.body;
      users.push_back(created.Json()["user"]);
    }
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int d = 0; d < kDevices; ++d) {
      writers.emplace_back([&, d] {
        for (long long exp = 1; !stop; ++exp) {
          nlohmann::ordered_json u = users[d];
          u["exp"] = exp;
          inFlight[d] = exp;
          test::HttpResult r;
          try {
            r = devices[d].Send(verb::patch, "/prod/user", u.dump());
          } catch (const std::exception&) {
            return;  // the server is gone
          }
          if (r.status != 200) return;
          acked[d] = exp;
          if (exp == kAcksEach) ++done;
        }
      });
    }
    // Killed while every device is still writing.
    while (done < kDevices) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    proc.Kill();
    stop = true;
    for (auto& w : writers) w.join();
  }
  ServerProcess again(args, dir / "out2.txt");
  unsigned short port = again.WaitForPort();
  ASSERT_NE(port, 0) << again.Output();
  for (int d = 0; d < kDevices; ++d) {
    test::TestClient c(port, key);
    c.customHeaders = devices[d].customHeaders;
    auto r = c.Get("/prod/user?id=" + users[d]["id"].get<std::string>());
    ASSERT_EQ(r.status, 200) << r.body;
    long long stored = r.Json()["user"]["exp"];
    EXPECT_GE(acked[d], kAcksEach);
    // The last acknowledged write, or the one sent after it when the kill
    // came after its commit but before its answer.
    EXPECT_TRUE(stored == acked[d] || stored == inFlight[d])
        << "device " << d << ": stored " << stored << ", acknowledged " << acked[d];
  }
  (void)t;
}

TEST_F(BinaryTest, AcknowledgedWritesSurviveAKillOnSqlite) {
  KillDuringWrites(*this, dir_, Config("binary-test-key-0123456789"), "");
}

TEST_F(BinaryTest, AcknowledgedWritesSurviveAKillOnPostgresql) {
  if (test::PostgresUrl().empty()) GTEST_SKIP() << "BF_TEST_POSTGRES_URL is not set";
  test::ScratchPostgresDatabase db;
  KillDuringWrites(*this, dir_, Config("binary-test-key-0123456789"), db.Url());
}

// With few descriptors, a flood of half-open requests meets the connection
// cap (an answer and a log line) instead of silence, and the service serves
// again once the flood is gone.
TEST_F(BinaryTest, ADescriptorFloodMeetsTheCapAndTheServiceRecovers) {
  auto path = dir_ / "small.json";
  std::ofstream(path) << R"({"port": 0, "app_proof_key": "binary-test-key-0123456789", "max_connections": 60,
                           "max_connections_per_address": 0})";
  ServerProcess proc({"--config", path.string(), "--data-dir", (dir_ / "data").string()}, dir_ / "out.txt",
                     /*descriptorLimit=*/256);
  unsigned short port = proc.WaitForPort();
  ASSERT_NE(port, 0) << proc.Output();
  std::vector<int> flood;
  int refused = 0;
  // More than the process could hold.
  for (int i = 0; i < 300; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const char* start = "GET /health HTTP/1.1\r\nHost: x\r\n";
    ::send(fd, start, std::strlen(start), MSG_NOSIGNAL);
    flood.push_back(fd);
  }
  // Past the cap, connections get 503 at once (the last ones sent are past it).
  for (auto it = flood.rbegin(); it != flood.rend(); ++it) {
    int fd = *it;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) > 0) {
      char buf[64] = {};
      if (::recv(fd, buf, sizeof buf - 1, 0) > 0 && std::string(buf).rfind("HTTP/1.1 503", 0) == 0) ++refused;
    }
    if (refused > 0) break;
  }
  EXPECT_GT(refused, 0);
  for (int fd : flood) ::close(fd);
  // Places come back as the closed connections are noticed.
  int status = 0;
  for (int i = 0; i < 100 && status != 200; ++i) {
    test::TestClient c(port, "binary-test-key-0123456789");
    try {
      status = c.Get("/health").status;
    } catch (const std::exception&) {
    }
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(status, 200);
  proc.Stop();
  EXPECT_NE(proc.Output().find("connection cap reached"), std::string::npos) << proc.Output();
  EXPECT_NE(proc.Output().find("descriptor limit 256"), std::string::npos) << proc.Output();
}

}  // namespace

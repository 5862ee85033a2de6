// brickfield-server as an operator runs it: flags, configuration file, the
// request log, and both stores.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
  ServerProcess(std::vector<std::string> args, std::filesystem::path output) : output_(std::move(output)) {
    pid_ = fork();
    if (pid_ == 0) {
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

}  // namespace

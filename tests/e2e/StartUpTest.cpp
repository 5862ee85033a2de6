// The real client program against a real brickfield-server on loopback:
// `brickfield --headless --seconds 3` creates the player's record at the
// first start, finds it again at the next, and survives a service that is
// not there. The server runs with a temporary data folder and an app-proof
// key shared with the client's configuration.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the client as a child process against a server child process and judges it by its exit
// code, its log and the files it leaves behind. SetUp makes a folder tree for the test,
// StartServer fills port_ from the server's log, and RunClient writes the port it is given into
// the client's configuration. Runs within one test share the xdg folder, so a second run sees what
// the first stored. TearDown stops the server before deleting the folder. The server path comes
// from the environment first, then from the build; an empty result makes SetUp skip the test.
std::string ServerBinary() {
  if (const char* env = std::getenv("BF_SERVER_BINARY"); env && *env) return env;
#ifdef BF_SERVER_BINARY
  return BF_SERVER_BINARY;
#else
  return "";
#endif
}

// StartServer pastes this into a raw JSON string, so it must hold no character that JSON needs
// escaped.
constexpr const char* kKey = "e2e-app-proof-key-0123456789abcdef";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts `args` with `env` added, output to `log`; returns the pid.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& log) {
  // execve takes writable char pointers, so the strings are copied; the pointers collected below
  // stay valid because neither copy changes afterwards.
  std::vector<std::string> a = args, e = env;
  std::vector<char*> argv, envp;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (char** v = environ; *v; ++v) envp.push_back(*v);
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // O_TRUNC starts the log afresh, so after two client runs ClientLog() holds the second one's
    // output alone.
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process, and 127 reaches the caller through Wait.
    _exit(127);
  }
  return pid;
}

// Waits for a child at most `seconds`; its exit code, or -1 (killed).
int Wait(pid_t pid, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child is still running, so this polls until the child
  // ends or the deadline passes.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise stay behind as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child that died from a signal also gives -1, so a crash cannot pass for exit code 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A loopback port nobody listens on (bound, then released).
unsigned short UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 from the initialiser, which asks the system to pick a free one;
  // getsockname reads back its choice.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns before dir_ is set, yet TearDown still runs, hence its check for an empty
    // path.
    if (ServerBinary().empty() || !fs::exists(ServerBinary()))
      GTEST_SKIP() << "brickfield-server is not built here (set BF_SERVER_BINARY to run this)";
    dir_ = fs::temp_directory_path() / ("bf-e2e-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "server");
    fs::create_directories(dir_ / "xdg");
  }
  void TearDown() override {
    StopServer();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void StartServer() {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // server starts.
    std::ofstream(dir_ / "server.json") << R"({"app_proof_key": ")" << kKey << R"("})";
    server_ = Spawn({ServerBinary(), "--config", (dir_ / "server.json").string(), "--port", "0", "--data-dir",
                     (dir_ / "server").string()},
                    {}, dir_ / "server.log");
    // With --port 0 the server chooses, so the number is read from its log. 200 polls 50 ms apart
    // give it about 10 seconds.
    for (int i = 0; i < 200 && !port_; ++i) {
      std::string text = ReadFile(dir_ / "server.log");
      auto at = text.find("listening on 127.0.0.1:");
      // Waits for the end of the line too: a half-written port 40123 could otherwise be read as
      // 40. The 23 below is the length of the searched text.
      if (at != std::string::npos && text.find('\n', at) != std::string::npos)
        port_ = static_cast<unsigned short>(std::stoi(text.substr(at + 23)));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(port_, 0) << "the server did not start:\n" << ReadFile(dir_ / "server.log");
  }
  void StopServer() {
    // Tests that start no server leave -1 here, and kill with -1 would signal every process the
    // user may signal.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      Wait(server_, 10);
    }
    server_ = -1;
  }

  // One run of the client program; its exit code.
  int RunClient(unsigned short port, bool tree = false) {
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    nlohmann::json config = {{"user_service", base}, {"ranking_service", base}, {"version_service", base},
                             {"app_proof_key", kKey}};
    std::ofstream(dir_ / "client.json") << config.dump();
    std::vector<std::string> args = {BF_CLIENT_BINARY, "--headless", "--seconds", "3"};
    if (tree) args.push_back("--tree");
    pid_t client = Spawn(args,
                         {"XDG_DATA_HOME=" + (dir_ / "xdg").string(),
                          "BRICKFIELD_CLIENT_CONFIG=" + (dir_ / "client.json").string()},
                         dir_ / "client.log");
    return Wait(client, 60);
  }
  std::string ClientLog() const { return ReadFile(dir_ / "client.log"); }
  fs::path DataFolder() const { return dir_ / "xdg" / "brickfield"; }

  nlohmann::json Settings() const {
    // Parsing without exceptions turns a missing or broken file into a discarded value, so callers
    // get an empty object instead of a throw.
    auto j = nlohmann::json::parse(ReadFile(DataFolder() / "settings.json"), nullptr, false);
    return j.is_discarded() ? nlohmann::json::object() : j;
  }
  // The stored user id ("{environment}-UserIDSaveKey"), wherever the
  // settings file keeps its values.
  std::string StoredId() const {
    nlohmann::json s = Settings();
    const std::string suffix = "-UserIDSaveKey";
    for (const auto* j : {&s, s.contains("strings") ? &s["strings"] : nullptr}) {
      if (!j || !j->is_object()) continue;
      for (auto it = j->begin(); it != j->end(); ++it) {
        const std::string& key = it.key();
        // The key must be longer than the suffix, so an environment name has to precede it:
        // "Develop-UserIDSaveKey" has 21 characters, and the last 14 are compared from position 7.
        if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            it->is_string())
          return it->get<std::string>();
      }
    }
    return "";
  }
  std::vector<std::pair<std::string, std::string>> Events() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(DataFolder() / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object()) out.emplace_back(j.value("event", ""), j["parameters"].value("user_id", "<none>"));
    }
    return out;
  }

  fs::path dir_;
  pid_t server_ = -1;
  // Zero means not known yet and keeps StartServer polling.
  unsigned short port_ = 0;
};

using E = std::vector<std::pair<std::string, std::string>>;

TEST_F(StartUp, FirstStartCreatesTheRecordAndTheNextFindsIt) {
  StartServer();
  ASSERT_EQ(RunClient(port_), 0) << ClientLog();
  std::string id = StoredId();
  ASSERT_FALSE(id.empty()) << "settings: " << Settings().dump() << "\nclient log:\n" << ClientLog();
  EXPECT_EQ(Events(), (E{{"sign_up", id}, {"login", id}})) << ClientLog();
  EXPECT_EQ(ClientLog().find("Error:"), std::string::npos) << ClientLog();

  ASSERT_EQ(RunClient(port_), 0) << ClientLog();
  EXPECT_EQ(StoredId(), id);
  // The second start adds a login but no second sign_up; the first run's events are still in the
  // file.
  EXPECT_EQ(Events(), (E{{"sign_up", id}, {"login", id}, {"login", id}})) << ClientLog();
}

TEST_F(StartUp, AbsentServiceShowsTheErrorDialogAndStoresNothing) {
  // No StartServer here, so the connection has no listener. The extra --tree argument is there for
  // the scene check on the log.
  ASSERT_EQ(RunClient(UnusedPort(), true), 0) << ClientLog();
  // The scene at the end: the error dialog is up, waiting to retry.
  EXPECT_NE(ClientLog().find("MessageModal"), std::string::npos) << ClientLog();
  EXPECT_EQ(StoredId(), "");
  EXPECT_TRUE(Events().empty());
}

}  // namespace

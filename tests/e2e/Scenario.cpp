/*
 * Runs the real server and client as separate processes inside one temporary folder per test and
 * gathers what they print and store. SetUp creates that folder, on which every path depends;
 * starting the server then writes the client's configuration with the port it got. RunScript saves
 * the script and passes it to RunClient, which turns the output into JSON values that the query
 * functions search. A test must therefore start the server or call ConfigureClient before it runs
 * a script. The run counter keeps the files of successive runs apart.
 */
#include <cstdlib>
#include "Scenario.h"

#include <fstream>
#include <sstream>

namespace e2e {

// An empty or nonexistent path is allowed here; SetUp then skips the test. The client below has no
// such branch, so its macro must be defined for this to compile.
std::string ServerBinary() {
#ifdef BF_SERVER_BINARY
  return test::BinaryPath("BF_SERVER_BINARY", BF_SERVER_BINARY);
#else
  return test::BinaryPath("BF_SERVER_BINARY", nullptr);
#endif
}

std::string ClientBinary() { return test::BinaryPath("BF_CLIENT_BINARY", BF_CLIENT_BINARY); }

std::string SolveAtOnce() { return "until-state /match/interval false 30\nsolve\n"; }

std::string PastTheInterstitial() { return "until \"Close (\" 10\nwait 3.2\ntap Close\n"; }

nlohmann::json ClientRun::Last(const std::string& command) const {
  // Searches from the end, so the newest answer wins. Lines that were not JSON are stored as
  // strings, on which value() would throw; hence the is_object test first.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->is_object() && it->value("command", "") == command) return *it;
  return nullptr;
}

std::vector<std::string> ClientRun::ReportLines() const {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("brickfield:", 0) == 0) out.push_back(line);
  return out;
}

void Scenario::SetUp() {
  // GTEST_SKIP returns from SetUp and the test body does not run. The folder is still null then,
  // which TearDown's resets tolerate.
  if (ServerBinary().empty() || !std::filesystem::exists(ServerBinary()))
    GTEST_SKIP() << "brickfield-server is not built here (set BF_SERVER_BINARY to run this)";
  folder_ = std::make_unique<test::TempFolder>("e2e");
  std::filesystem::create_directories(Folder() / "home");
  std::filesystem::create_directories(Folder() / "xdg");
}

void Scenario::TearDown() {
  // The server goes first, because its data lies in the folder removed next.
  server_.reset();
  folder_.reset();
}

void Scenario::StartServer() { StartServerOn(0); }

void Scenario::StartServerOn(unsigned short port) {
  test::ServerOptions o;
  o.binary = ServerBinary();
  o.folder = Folder() / "server";
  o.appProofKey = kKey;
  o.port = port;
  // The old process object must be gone before the new one is built. Assignment alone would
  // construct the new server first, while the old one could still hold the port and the data
  // folder.
  server_.reset();
  server_ = std::make_unique<test::ServerProcess>(o);
  const unsigned short got = server_->WaitForPort();
  ASSERT_NE(got, 0) << "the server did not start:\n" << server_->Output();
  // Port 0 accepts whatever port the server reports; a restart must get its former port back.
  if (port) {
    ASSERT_EQ(got, port) << server_->Output();
  }
  ConfigureClient();
}

void Scenario::RestartServer() {
  // Read before stopping. The data folder stays the same, so the records survive.
  const unsigned short port = ServerPort();
  StopServer();
  StartServerOn(port);
}

void Scenario::StopServer() {
  if (server_) server_->Stop();
}

void Scenario::ConfigureClient(std::optional<unsigned short> port) {
  // One server plays all three services, and it was started with the same key as the client gets.
  // An explicit port may be one where nothing listens, for tests without a service.
  std::string base = "http://127.0.0.1:" + std::to_string(port ? *port : ServerPort());
  nlohmann::json config = {{"user_service", base}, {"ranking_service", base}, {"version_service", base},
                           {"app_proof_key", kKey}};
  test::WriteFile(ClientConfig(), config.dump());
}

std::vector<std::string> Scenario::ClientEnvironment() const {
  // SDL's dummy driver needs no sound device.
  return {"HOME=" + (Folder() / "home").string(), "XDG_DATA_HOME=" + (Folder() / "xdg").string(),
          "SDL_AUDIODRIVER=dummy"};
}

ClientRun Scenario::RunClient(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  // Counted up first, so the first run writes client-1.out and client-1.err.
  const int n = ++runs_;
  test::ProcessOptions p;
  p.args = {ClientBinary()};
  p.args.insert(p.args.end(), args.begin(), args.end());
  p.setEnv = ClientEnvironment();
  p.setEnv.insert(p.setEnv.end(), extraEnv.begin(), extraEnv.end());
  // The caller's own configuration must not leak in.
  p.unsetEnv = {"BRICKFIELD_CLIENT_CONFIG", "BF_FONT"};
  p.stdoutFile = Folder() / ("client-" + std::to_string(n) + ".out");
  p.stderrFile = Folder() / ("client-" + std::to_string(n) + ".err");
  ClientRun run;
  run.status = test::RunProcess(p, std::chrono::seconds(180));
  run.out = test::ReadFile(p.stdoutFile);
  run.err = test::ReadFile(p.stderrFile);
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    auto j = nlohmann::json::parse(line, nullptr, false);
    // Text that is not JSON is kept as a JSON string, so it still counts as a line; blank lines do
    // not.
    run.lines.push_back(j.is_discarded() ? nlohmann::json(line) : j);
  }
  return run;
}

ClientRun Scenario::RunScript(const std::string& script, const std::vector<std::string>& extraArgs) {
  // RunClient raises the counter only later, so the 1 is added here: script-1.txt belongs to
  // client-1.out.
  auto file = Folder() / ("script-" + std::to_string(runs_ + 1) + ".txt");
  test::WriteFile(file, script);
  std::vector<std::string> args = {"--headless", "--data-dir", ClientData().string(), "--config",
                                   ClientConfig().string(), "--script", file.string()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  return RunClient(args);
}

std::vector<nlohmann::json> Scenario::States(const ClientRun& run) {
  std::vector<nlohmann::json> out;
  for (const auto& line : run.lines)
    if (line.is_object() && line.value("command", "") == "state") out.push_back(line["state"]);
  return out;
}

nlohmann::json Scenario::LastState(const ClientRun& run) {
  nlohmann::json state = run.Last("state");
  return state.is_null() ? nlohmann::json() : state["state"];
}

void Scenario::TutorialDone() const {
  std::filesystem::create_directories(ClientData());
  // Call this before the client's first run: the text written holds no user id.
  test::WriteFile(ClientData() / "settings.json", R"({"ints":{"isTutorialFinished":1},"strings":{},"version":1})");
}

void Scenario::KeepScreenshot(const std::filesystem::path& file, const std::string& as) const {
  const char* dir = std::getenv("BF_SCREENSHOT_DIR");
  const std::filesystem::path from = file.is_absolute() ? file : ClientData() / file;
  if (!dir || !*dir || !std::filesystem::exists(from)) return;
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(from, std::filesystem::path(dir) / (as.empty() ? from.filename().string() : as),
                             std::filesystem::copy_options::overwrite_existing);
}

nlohmann::json Scenario::StoredSettings(const std::filesystem::path& dataFolder) const {
  auto j = nlohmann::json::parse(test::ReadFile(dataFolder / "settings.json"), nullptr, false);
  // Unreadable JSON becomes an empty object, so callers can look up keys without checking.
  return j.is_discarded() ? nlohmann::json::object() : j;
}

std::string Scenario::StoredId(const std::filesystem::path& dataFolder) const {
  // Kept per environment: "{environment}-UserIDSaveKey".
  nlohmann::json s = StoredSettings(dataFolder);
  const std::string suffix = "-UserIDSaveKey";
  // Looks at the top level first, then under "strings" if present. The contains test keeps
  // operator[] from inserting that key.
  for (const auto* j : {&s, s.contains("strings") ? &s["strings"] : nullptr}) {
    if (!j || !j->is_object()) continue;
    for (auto it = j->begin(); it != j->end(); ++it) {
      const std::string& key = it.key();
      // Something must stand before the suffix. "dev-UserIDSaveKey" has 17 characters and the
      // suffix 14, so the comparison starts at 3; the bare suffix is not accepted.
      if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0 &&
          it->is_string())
        return it->get<std::string>();
    }
  }
  return "";
}

std::vector<std::pair<std::string, std::string>> Scenario::Events(const std::filesystem::path& dataFolder) const {
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream in(dataFolder / "analytics.jsonl");
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object()) out.emplace_back(j.value("event", ""), j["parameters"].value("user_id", "<none>"));
  }
  return out;
}

}  // namespace e2e

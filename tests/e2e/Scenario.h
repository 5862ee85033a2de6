#pragma once
// The shared helper of the whole-program scenarios: a real brickfield-server
// on a port and in a data folder of its own, and the real client run headless
// with a script against it, in a data folder of its own with HOME and
// XDG_DATA_HOME pointing into the test's folder (nothing reaches the user's).
//
//   TEST_F(Scenario, Something) {
//     StartServer();
//     ClientRun run = RunScript("until-state /record/level 1\nstate\n");
//     ASSERT_EQ(run.status, 0) << run.err;
//     EXPECT_EQ(run.Last("state")["state"]["view"], "ShellView");
//   }

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ProcessTestKit.h"

namespace e2e {

std::string ServerBinary();
std::string ClientBinary();

// Script lines that wait out the interstitial every result button shows
// first, then close it.
std::string PastTheInterstitial();
// Script lines that solve the current puzzle as soon as it may be played.
std::string SolveAtOnce();

// One client run: exit status, its JSON lines, its error output.
struct ClientRun {
  int status = -1;
  std::vector<nlohmann::json> lines;  // standard output, one JSON value per line
  std::string out;
  std::string err;
  // The last line of `command` (null when none).
  nlohmann::json Last(const std::string& command) const;
  // Standard error without the client's development log ("[API] ..." and
  // the lines of its answers): what the run itself reported.
  std::vector<std::string> ReportLines() const;
};

class Scenario : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "e2e-app-proof-key-0123456789abcdef";

  void SetUp() override;
  void TearDown() override;

  void StartServer();
  void StopServer();
  // The same service again (records, port) after StopServer or while it runs.
  void RestartServer();
  unsigned short ServerPort() const { return server_ ? server_->Port() : 0; }

  // Points the client at `port` (default: the started server's).
  void ConfigureClient(std::optional<unsigned short> port = std::nullopt);
  // Runs `brickfield --headless --data-dir <client> --config <client.json>
  // --script <file>` plus `extraArgs`; the script is written to a file first.
  ClientRun RunScript(const std::string& script, const std::vector<std::string>& extraArgs = {});
  // Runs the client with exactly these arguments (after the program name)
  // and ClientEnvironment() plus `extraEnv` ("NAME=value").
  ClientRun RunClient(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

  std::filesystem::path Folder() const { return folder_->Path(); }
  std::filesystem::path ClientData() const { return Folder() / "client"; }
  std::filesystem::path ClientConfig() const { return Folder() / "client.json"; }
  // Environment of the client: HOME and XDG_DATA_HOME inside the folder.
  std::vector<std::string> ClientEnvironment() const;
  nlohmann::json StoredSettings(const std::filesystem::path& dataFolder) const;
  // The stored user id in a data folder's settings.json ("" when none).
  std::string StoredId(const std::filesystem::path& dataFolder) const;
  // Every `state` a run printed, in order; the last one (null when none).
  static std::vector<nlohmann::json> States(const ClientRun& run);
  static nlohmann::json LastState(const ClientRun& run);
  // Settings of a player who has finished the tutorial, in ClientData().
  void TutorialDone() const;
  // A picture a client wrote (`file`: in ClientData() unless absolute), kept
  // for a person under `as` (default: its own name) where BF_SCREENSHOT_DIR
  // says; nothing without that setting or without the picture.
  void KeepScreenshot(const std::filesystem::path& file, const std::string& as = "") const;
  // Event name and "user_id" of each analytics line of a data folder.
  std::vector<std::pair<std::string, std::string>> Events(const std::filesystem::path& dataFolder) const;

 private:
  void StartServerOn(unsigned short port);
  std::unique_ptr<test::TempFolder> folder_;
  std::unique_ptr<test::ServerProcess> server_;
  int runs_ = 0;
};

}  // namespace e2e

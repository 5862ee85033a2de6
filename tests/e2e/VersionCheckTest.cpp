// The version check at start-up against a real server: the record's
// matching version becomes the relay lobby, and an app older than the
// record's latest version is told to update, sent to the store page of its
// configuration and quits.
#include "Scenario.h"

namespace {

using nlohmann::json;

struct VersionCheck : e2e::Scenario {
  std::unique_ptr<test::ServerProcess> server;
  static constexpr const char* kStore = "https://store.example/brickfield";

  // A server whose version record says `latest` is the newest app.
  void StartServerWithLatest(const std::string& latest) {
    test::ServerOptions o;
    o.binary = e2e::ServerBinary();
    o.folder = Folder() / "server";
    o.appProofKey = kKey;
    o.config = {{"version",
                 {{"latest_app_version_ios", latest}, {"latest_app_version_android", latest},
                  {"updated_date", "2026-12-01"}, {"relay_matching", "7"}}}};
    server = std::make_unique<test::ServerProcess>(o);
    ASSERT_NE(server->WaitForPort(), 0) << server->Output();
    const std::string base = server->BaseUrl();
    test::WriteFile(ClientConfig(), json{{"user_service", base}, {"ranking_service", base}, {"version_service", base},
                                         {"app_proof_key", kKey}, {"google_play_url", kStore},
                                         {"app_store_url", kStore}}.dump());
  }
};

TEST_F(VersionCheck, AnOutdatedAppIsSentToTheStoreAtStartUpAndQuits) {
  StartServerWithLatest("9.0");
  e2e::ClientRun run = RunScript("until アップデート 20\nstate\ntap OK\nwait 5\n");
  // The game itself ended the run after the dialog.
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("the game quit before the script ended"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(std::string("open ") + kStore), std::string::npos) << run.err;
  json state = run.Last("state");
  ASSERT_TRUE(state.is_object()) << run.out;
  const json& dialogs = state["state"]["dialogs"];
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back()["texts"][0], "アップデート");
  EXPECT_EQ(dialogs.back()["texts"][1], "最新版のアプリをストアからダウンロードしてください。");
  // Only the environment and the record's matching version select the lobby.
  EXPECT_EQ(state["state"]["online"]["lobby"], "Develop-7");
}

TEST_F(VersionCheck, ACurrentAppMeetsInTheRecordsLobbyAndSeesNoDialog) {
  // The running app (0.1) against a latest 0.1.5: build numbers are not compared.
  StartServerWithLatest("0.1.5");
  e2e::ClientRun run = RunScript("until-state /online/lobby Develop-7 20\nuntil-state /dialogs [] 20\nwait 2\n"
                                 "expect-state /dialogs []\nstate\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err.find(std::string("open ") + kStore), std::string::npos);
}

}  // namespace

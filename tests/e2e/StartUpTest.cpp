// The real client program against a real brickfield-server on loopback:
// `brickfield --headless --seconds 3` creates the player's record at the
// first start, finds it again at the next, and survives a service that is
// not there. The client keeps its data in the default folder
// ($XDG_DATA_HOME/brickfield, inside the test's folder) and reads its
// configuration from BRICKFIELD_CLIENT_CONFIG.
#include "Scenario.h"

namespace {

using E = std::vector<std::pair<std::string, std::string>>;

struct StartUp : e2e::Scenario {
  std::filesystem::path DataFolder() const { return Folder() / "xdg" / "brickfield"; }
  e2e::ClientRun Run(bool tree = false) {
    std::vector<std::string> args = {"--headless", "--seconds", "3"};
    if (tree) args.push_back("--tree");
    return RunClient(args, {"BRICKFIELD_CLIENT_CONFIG=" + ClientConfig().string()});
  }
};

TEST_F(StartUp, FirstStartCreatesTheRecordAndTheNextFindsIt) {
  StartServer();
  auto run = Run();
  ASSERT_EQ(run.status, 0) << run.err;
  std::string id = StoredId(DataFolder());
  ASSERT_FALSE(id.empty()) << "settings: " << StoredSettings(DataFolder()).dump() << "\nclient log:\n" << run.err;
  EXPECT_EQ(Events(DataFolder()), (E{{"sign_up", id}, {"login", id}})) << run.err;
  EXPECT_EQ(run.err.find("Error:"), std::string::npos) << run.err;

  run = Run();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StoredId(DataFolder()), id);
  EXPECT_EQ(Events(DataFolder()), (E{{"sign_up", id}, {"login", id}, {"login", id}})) << run.err;
}

TEST_F(StartUp, AbsentServiceShowsTheErrorDialogAndStoresNothing) {
  ConfigureClient(test::UnusedPort());
  auto run = Run(true);
  ASSERT_EQ(run.status, 0) << run.err;
  // The scene at the end: the error dialog is up, waiting to retry.
  EXPECT_NE(run.out.find("MessageModal"), std::string::npos) << run.out;
  EXPECT_EQ(StoredId(DataFolder()), "");
  EXPECT_TRUE(Events(DataFolder()).empty());
}

}  // namespace

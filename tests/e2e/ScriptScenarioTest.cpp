// Whole-game scenarios: the real client driven by a script
// (`brickfield --headless --script FILE`) against a real brickfield-server.
#include <algorithm>

#include "Scenario.h"

namespace {

using nlohmann::json;
using Scripted = e2e::Scenario;

TEST_F(Scripted, FirstStartCreatesTheRecord) {
  StartServer();
  auto run = RunScript(R"(# the record arrives behind the waiting dialog
until-state /record/level 1 20
until-state /dialogs [] 5
expect-state /record/exp 0
state
)",
                       {"--language", "ja"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ASSERT_EQ(run.lines.size(), 4u) << run.out;
  for (const auto& line : run.lines) EXPECT_TRUE(line.value("ok", false)) << line.dump();
  json state = run.Last("state")["state"];
  const std::string id = StoredId(ClientData());
  ASSERT_FALSE(id.empty()) << run.err;
  EXPECT_EQ(state["record"]["id"], id);
  EXPECT_EQ(state["record"]["rating"]["rating"], 1500);
  EXPECT_TRUE(state["record"]["soloProgress"].contains("rankingTerm")) << state.dump();
  EXPECT_FALSE(state["record"].contains("salt"));
  EXPECT_EQ(state["view"], "ShellView");
  EXPECT_EQ(state["dialogs"], json::array());
  // --language ja: the launcher speaks Japanese whatever the machine's locale.
  const json& texts = state["texts"];
  EXPECT_NE(std::find(texts.begin(), texts.end(), json("ダイアログと画面切り替えの確認")), texts.end()) << texts.dump();
  EXPECT_EQ(Events(ClientData()), (std::vector<std::pair<std::string, std::string>>{{"sign_up", id}, {"login", id}}));
  // Nothing went to the default folder.
  EXPECT_FALSE(std::filesystem::exists(Folder() / "xdg" / "brickfield"));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "home" / ".local"));
}

TEST_F(Scripted, PracticeScreenSolvedBySolveShowsClear) {
  StartServer();
  auto run = RunScript(R"(until-state /record/level 1 20
until-state /dialogs []
tap Practice
until-view Practice
tap Generate
expect-state /puzzle/cleared false
solve
until clear 2
expect-state /puzzle/cleared true
state
screenshot solved.png
quit
wait 100
)",
                       {"--seed", "7", "--language", "en"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  json state = run.Last("state")["state"];
  EXPECT_EQ(state["view"], "Practice");
  EXPECT_EQ(state["mode"], "TutorialMode");
  const json& texts = state["texts"];
  EXPECT_NE(std::find(texts.begin(), texts.end(), json("clear")), texts.end()) << texts.dump();
  for (const auto& piece : state["puzzle"]["pieces"]) EXPECT_TRUE(piece["placed"]) << piece.dump();
  EXPECT_EQ(run.Last("solve")["cleared"], true);
  // The screenshot's relative name lands in the data folder.
  EXPECT_TRUE(std::filesystem::exists(ClientData() / "solved.png"));
  // quit ends the run: the wait after it never ran.
  EXPECT_EQ(run.Last("wait"), nullptr);
}

TEST_F(Scripted, FailuresEndTheRunWithOneLine) {
  // No service needed: each script fails before it would matter.
  ConfigureClient(test::UnusedPort());
  struct Case {
    const char* name;
    const char* script;
    int linesRun;          // JSON lines with "ok": true before the failure
    const char* mentions;  // in the one error line
  };
  const Case cases[] = {
      {"unknown command", "wait 1\nfly away\n", 0, "script line 2 (fly away): unknown command 'fly'"},
      {"bad argument", "frames many\n", 0, "'many' is not a whole number"},
      {"open quote", "tap \"Practice\n", 0, "a quote is not closed"},
      {"nothing to tap", "frames 2\ntap NoSuchButton\n", 1, "nothing on screen is labelled or named 'NoSuchButton'"},
      {"text never shows", "until \"Never shown\" 0.5\n", 0, "'Never shown' did not appear within 0.5 s"},
      {"failed expectation", "frames 2\nexpect-state /view \"Nowhere\"\n", 1,
       "expect-state /view: expected \"Nowhere\", got \"ShellView\""},
      {"no puzzle", "solve\n", 0, "no puzzle on screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = RunScript(c.script);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    auto report = run.ReportLines();
    ASSERT_EQ(report.size(), 1u) << run.err;
    EXPECT_NE(report[0].find(c.mentions), std::string::npos) << report[0];
    ASSERT_EQ(run.lines.size(), static_cast<std::size_t>(c.linesRun) + 1) << run.out;
    EXPECT_EQ(run.lines.back()["ok"], false) << run.out;
  }
}

TEST_F(Scripted, BadCommandLinesExitWithTwo) {
  const std::vector<std::vector<std::string>> lines = {
      {"--headless", "--language", "fr"},
      {"--headless", "--seed", "seven"},
      {"--headless", "--clock", "yesterday"},
      {"--headless", "--script"},
      {"--headless", "--script", "x.txt", "--seconds", "2"},
      {"--no-such-option"},
  };
  for (const auto& args : lines) {
    auto run = RunClient(args);
    EXPECT_EQ(run.status, 2) << args.back() << "\n" << run.err;
    EXPECT_NE(run.err.find("usage: brickfield"), std::string::npos) << run.err;
  }
  // A script that cannot be read is a failed run, not a usage error.
  auto run = RunClient({"--headless", "--script", (Folder() / "missing.txt").string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.ReportLines().size(), 1u) << run.err;
}

TEST_F(Scripted, StandardInputIsReadLineByLine) {
  ConfigureClient(test::UnusedPort());
  test::WriteFile(Folder() / "stdin.txt", "frames 3\nstate\n");
  test::ProcessOptions p;
  p.args = {e2e::ClientBinary(), "--headless", "--data-dir", ClientData().string(), "--config",
            ClientConfig().string(), "--clock", "2027-03-23T12:00:00Z", "--script", "-"};
  p.setEnv = ClientEnvironment();
  p.unsetEnv = {"BRICKFIELD_CLIENT_CONFIG"};
  p.stdinFile = Folder() / "stdin.txt";
  p.stdoutFile = Folder() / "stdin.out";
  p.stderrFile = Folder() / "stdin.err";
  ASSERT_EQ(test::RunProcess(p), 0) << test::ReadFile(p.stderrFile);
  std::istringstream out(test::ReadFile(p.stdoutFile));
  std::vector<json> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["command"], "frames");
  // The scene's first frame, then three more, at 60 a second.
  EXPECT_NEAR(lines[0]["time"].get<double>(), 4.0 / 60, 1e-3);
  EXPECT_EQ(lines[1]["state"]["view"], "ShellView");
  // The clock started where --clock put it; four frames later it reads so.
  EXPECT_EQ(lines[1]["state"]["clock"], "2027-03-23T12:00:00.067Z");
}

}  // namespace

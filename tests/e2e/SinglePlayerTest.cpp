// The single-player game through the real client against a real server:
// the tutorial on the very first start, the solo challenge with the points
// and progress the service stored, and a bot match followed by its result,
// review and play again. Every puzzle is solved at once (`solve`).
//
// A player's build opens on the title (the tutorial first); a development
// build on the launcher, whose "Title" entry opens the same title. These
// scenarios find out which at the start, so they run against either:
// BF_CLIENT_BINARY=build-play/src/app/brickfield runs them on a player's build.
#include <cstdlib>
#include <iostream>
#include <filesystem>

#include "Scenario.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct SinglePlayer : e2e::Scenario {
  // The view the client opens on ("Title" in a player's build, "ShellView"
  // in a development build), found by a run in a data folder of its own.
  std::string Home() {
    if (!home_.empty()) return home_;
    const fs::path probe = Folder() / "probe";
    fs::create_directories(probe);
    // The first view is up once the record has arrived (the title goes on to
    // the tutorial right away in a player's build; the launcher stays).
    const fs::path script = Folder() / "probe-script.txt";
    test::WriteFile(script, "until-state /record/level 1 20\nstate\n");
    auto run = RunClient({"--headless", "--data-dir", probe.string(), "--config", ClientConfig().string(), "--script",
                          script.string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    json state = run.Last("state");
    const std::string view = state.is_null() ? "" : state["state"].value("view", "");
    home_ = view == "ShellView" ? "ShellView" : "Title";
    return home_;
  }
  bool DevelopmentBuild() { return Home() == "ShellView"; }
  // Script lines from the start to the title, once the record is in.
  std::string ToTitle() {
    std::string s = "until-state /record/level 1 20\n";
    if (DevelopmentBuild()) s += "until-state /dialogs []\ntap Title\n";
    return s + "until-view Title 10\n";
  }
  // Settings a player has once the tutorial is behind them.
  e2e::ClientRun Play(const std::string& script, int seed = 7) {
    return RunScript(script, {"--seed", std::to_string(seed), "--language", "en"});
  }
  // The record as a fresh start of the client fetches it from the service.
  json StoredRecord(const std::string& pointer, const std::string& value) {
    auto run = RunScript("until-state " + pointer + " " + value + " 20\nstate\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    json state = run.Last("state");
    return state.is_null() ? json() : state["state"]["record"];
  }

 private:
  std::string home_;
};

// --- The tutorial ------------------------------------------------------------

TEST_F(SinglePlayer, FirstStartPlaysTheTutorialToTheTitleAndTheNextStartSkipsIt) {
  StartServer();
  // Nothing stored: the title sends a new player into the tutorial.
  std::string script = ToTitle();
  if (!DevelopmentBuild()) script = "until-state /record/level 1 20\n";
  script +=
      "until-view Main 10\n"
      "expect-state /mode TutorialMode\n"
      "expect-state /tutorial/index 0\n"
      "until OK 5\nstate\ntap OK\n"  // the welcome dialog after the opening panel
      "solve\nuntil-state /tutorial/index 1 10\n"
      "wait 0.5\nscreenshot main_tutorial_arrow.png\nstate\n"  // the arrow at the stock, bobbing
      "solve\nuntil-state /tutorial/index 2 10\n"
      // Puzzle 3 opens the rules: they lie over the field until closed.
      "until Close 5\nstate\ntap Close\n"
      "solve\nstate\nuntil-state /tutorial/index 3 10\n"
      "solve\nuntil-state /tutorial/index 4 10\n"
      "solve\nuntil-state /tutorial/finished true 10\n"
      "until \"Tutorial complete\" 5\nstate\ntap OK\n"
      "until-view " +
      Home() + " 10\nstate\n";
  auto run = Play(script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  KeepScreenshot("main_tutorial_arrow.png");
  const std::vector<json> states = States(run);
  ASSERT_EQ(states.size(), 6u);
  // The welcome dialog, then the second puzzle's step: panel 1 and the arrow.
  EXPECT_EQ(states[0]["dialogs"].at(0)["name"], "FirstMessageModal");
  EXPECT_EQ(states[1]["tutorial"]["index"], 1);
  const json& texts = states[1]["texts"];
  EXPECT_NE(std::find(texts.begin(), texts.end(), json("Tap a piece to turn it.")), texts.end()) << texts.dump();
  EXPECT_NE(std::find(texts.begin(), texts.end(), json("TAP!")), texts.end()) << texts.dump();
  // The third puzzle: the tutorial's own rules picture, and solved by the two three-cell
  // pieces with the six-cell one left in the stock.
  EXPECT_EQ(states[2]["dialogs"].at(0)["name"], "TutorialRuleModal");
  const json& pieces = states[3]["puzzle"]["pieces"];
  ASSERT_EQ(pieces.size(), 3u) << pieces.dump();
  EXPECT_EQ(pieces[0]["type"], "Piece6_27");
  EXPECT_EQ(pieces[0]["placed"], false);
  EXPECT_EQ(pieces[1]["placed"], true);
  EXPECT_EQ(pieces[2]["placed"], true);
  EXPECT_EQ(states[3]["puzzle"]["cleared"], true);
  // The closing message; the key is stored only now.
  EXPECT_EQ(states[4]["dialogs"].at(0)["texts"].at(1), "Tutorial complete !\n\nWelcome to BRICK FIELD !");
  EXPECT_EQ(states[5]["view"], Home());
  EXPECT_EQ(StoredSettings(ClientData())["ints"]["isTutorialFinished"], 1);

  // The next start stays on the title.
  auto next = Play(ToTitle() + "wait 3\nexpect-state /view Title\nstate\n");
  ASSERT_EQ(next.status, 0) << next.out << next.err;
  json title = next.Last("state")["state"];
  EXPECT_NE(title["mode"], "TutorialMode");
  EXPECT_EQ(title["dialogs"], json::array());
  EXPECT_EQ(title["title"]["level"], "1");
}

TEST_F(SinglePlayer, LeavingTheTutorialEarlyBringsItBackAtTheNextStart) {
  StartServer();
  std::string script = DevelopmentBuild() ? ToTitle() : "until-state /record/level 1 20\n";
  script += "until-view Main 10\nuntil OK 5\ntap OK\nsolve\nuntil-state /tutorial/index 1 10\nquit\n";
  auto run = Play(script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(StoredSettings(ClientData())["ints"].contains("isTutorialFinished"));
  std::string again = DevelopmentBuild() ? ToTitle() : "until-state /record/level 1 20\n";
  again += "until-view Main 10\nexpect-state /mode TutorialMode\nexpect-state /tutorial/index 0\nstate\n";
  auto second = Play(again);
  ASSERT_EQ(second.status, 0) << second.out << second.err;
}

// --- The solo challenge --------------------------------------------------------

TEST_F(SinglePlayer, SoloStagesOneToThreeWithFirstRepeatedAndSecondAnswersAreStoredWithTheirPoints) {
  StartServer();
  TutorialDone();
  const std::string cleared = "until \"Stage Clear\" 5\nstate\n";
  const std::string toStage = "until-view StageSelect 10\nuntil-state /dialogs [] 10\nstate\n";
  auto run = Play(ToTitle() +
                  "tap Challenge\nuntil-view StageSelect 10\n"
                  "until \"New Season\" 10\nstate\ntap OK\nuntil-state /dialogs [] 5\n"
                  // Stage 1: the first answer, the same again, a second one.
                  "tap \"Stage 1\"\nuntil-view Main 10\nexpect Stage\nsolve 0\n" + cleared +
                  "wait 1\nscreenshot main_solo_stage_clear.png\n"
                  "tap Continue\nuntil-state /dialogs [] 5\nsolve 0\n" + cleared +
                  "tap Continue\nuntil-state /dialogs [] 5\nsolve 1\n" + cleared +
                  // Only the centre back (and share) button now.
                  "tap Stages\n" + toStage +
                  // Stage 2: the first answer.
                  "tap \"Stage 2\"\nuntil-view Main 10\nsolve 0\n" + cleared + "tap Stages\n" + toStage +
                  // Stage 3: the second answer found first, then the first.
                  "tap \"Stage 3\"\nuntil-view Main 10\nsolve 1\n" + cleared +
                  "tap Continue\nuntil-state /dialogs [] 5\nsolve 0\n" + cleared + "tap Stages\n" + toStage +
                  "until-state /record/soloProgress/point 21 10\nstate\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  KeepScreenshot("main_solo_stage_clear.png");
  const std::vector<json> s = States(run);
  ASSERT_EQ(s.size(), 11u);
  auto dialog = [](const json& state) { return state["dialogs"].at(0)["texts"]; };
  // The season notice on the first visit; one open stage.
  EXPECT_EQ(s[0]["stageSelect"]["unlocked"], (json{1}));
  EXPECT_EQ(s[0]["stageSelect"]["locked"], (json{9, 8, 7, 6, 5, 4, 3, 2}));
  struct Step {
    std::size_t state;
    int stage, point, playable;
    bool isNew;
    const char* body;
    bool finished;  // only the centre back and share buttons
  };
  const Step steps[] = {
      {1, 1, 1, 2, true, "Next Stage is Open! Find Another Answer to Get High Score!", false},
      {2, 1, 1, 2, false, "Already Found.", false},
      {3, 1, 10, 2, true, "New Answer!!\nYou Got High Score!!", true},
      {5, 2, 11, 3, true, "Next Stage is Open! Find Another Answer to Get High Score!", false},
      {7, 3, 12, 4, true, "Next Stage is Open! Find Another Answer to Get High Score!", false},
      {8, 3, 21, 4, true, "New Answer!!\nYou Got High Score!!", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("state " + std::to_string(step.state));
    const json& st = s[step.state];
    EXPECT_EQ(st["view"], "Main");
    EXPECT_EQ(st["solo"]["stage"], step.stage);
    EXPECT_EQ(st["solo"]["point"], step.point);
    EXPECT_EQ(st["solo"]["playable"], step.playable);
    EXPECT_EQ(st["solo"]["lastNew"], step.isNew);
    EXPECT_EQ(st["dialogs"].at(0)["name"], "SoloModeStageClearModal");
    const json texts = dialog(st);
    EXPECT_NE(std::find(texts.begin(), texts.end(), json(step.body)), texts.end()) << texts.dump();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), json("Continue")) == texts.end(), step.finished) << texts.dump();
  }
  // Back on the stage select: the new stages open, the points shown, and no
  // second season notice.
  EXPECT_EQ(s[4]["stageSelect"]["unlocked"], (json{2, 1}));
  EXPECT_EQ(s[4]["stageSelect"]["points"], "10 pt");
  EXPECT_EQ(s[6]["stageSelect"]["unlocked"], (json{3, 2, 1}));
  EXPECT_EQ(s[9]["stageSelect"]["unlocked"], (json{4, 3, 2, 1}));
  EXPECT_EQ(s[9]["stageSelect"]["points"], "21 pt");

  // What the service stored: the points, the stages in the order first
  // cleared with their answers, and the total.
  const json record = StoredRecord("/record/soloProgress/point", "21");
  ASSERT_TRUE(record.is_object());
  const json& progress = record["soloProgress"];
  EXPECT_EQ(progress["rankingTerm"], s[10]["record"]["soloProgress"]["rankingTerm"]);
  const json& stages = progress["soloModeStageRecordList"];
  ASSERT_EQ(stages.size(), 3u) << progress.dump();
  const int answers[] = {2, 1, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stages[i]["level"], i + 1);
    EXPECT_EQ(stages[i]["serializableAnswerMapList"].size(), static_cast<std::size_t>(answers[i])) << i;
  }
  EXPECT_EQ(record["stats"]["pointInTotal"], 21);
  EXPECT_EQ(record, s[10]["record"]);

  // A later start shows the same progress on the stage select, without the
  // notice; where one of the stages has a third answer, finding it is new
  // but earns nothing. (Which stage has one follows the service's term.)
  int third = 0;
  for (std::size_t i : {1u, 5u, 7u})
    if (third == 0 && s[i]["solo"]["answerCount"].get<int>() >= 3) third = s[i]["solo"]["stage"];
  std::string more;
  if (third > 0)
    // Back on the stage select once more: its ranking fetch queues behind
    // the record's upload, so the upload has landed when the page is up.
    more = "tap \"Stage " + std::to_string(third) + "\"\nuntil-view Main 10\nsolve 2\n" + cleared + "tap Stages\n" +
           toStage;
  auto later = Play(ToTitle() + "tap Challenge\n" + toStage + more);
  ASSERT_EQ(later.status, 0) << later.out << later.err;
  const std::vector<json> l = States(later);
  ASSERT_EQ(l.size(), third > 0 ? 3u : 1u);
  EXPECT_EQ(l[0]["stageSelect"]["unlocked"], (json{4, 3, 2, 1}));
  EXPECT_EQ(l[0]["stageSelect"]["points"], "21 pt");
  if (third == 0) {
    std::cout << "[ note ] no stage of 1 to 3 has a third answer in this term\n";
    return;
  }
  const json& found = l[1];
  EXPECT_EQ(found["solo"]["lastNew"], true);
  EXPECT_EQ(found["solo"]["lastFound"], 3);
  EXPECT_EQ(found["solo"]["point"], 21);
  const json texts = dialog(found);
  EXPECT_NE(std::find(texts.begin(), texts.end(), json("New Answer!!")), texts.end()) << texts.dump();
  EXPECT_NE(std::find(texts.begin(), texts.end(), json("Continue")), texts.end()) << texts.dump();
  const json stored = StoredRecord("/record/soloProgress/point", "21");
  ASSERT_TRUE(stored.is_object());
  EXPECT_EQ(stored["soloProgress"]["soloModeStageRecordList"][third - 1]["serializableAnswerMapList"].size(), 3u);
}

// --- A bot match, its result, review and play again -------------------------------

using e2e::SolveAtOnce;

TEST_F(SinglePlayer, BotMatchEndsOnTheResultWhoseReviewAndPlayAgainWork) {
  StartServer();
  TutorialDone();
  auto run = Play(ToTitle() +
                  // A first match: the matching dialog, then a very weak bot.
                  "tap \"Random Match\"\nuntil-state /mode BotMatchMode 20\nuntil-view Main 30\n" + SolveAtOnce() +
                  SolveAtOnce() + SolveAtOnce() +
                  "until-state /match/decided true 60\nuntil-view Result 30\n"
                  "until-state /record/stats/matchCount 1 20\nstate\n"
                  // The EXP page after the winner page.
                  "until \"Play Again\" 10\nuntil-state /result/counted 6 10\nstate\n"
                  "tap Review\n" + e2e::PastTheInterstitial() + "until-view Main 10\nstate\n"
                  "tap Q.4\nstate\n"
                  "tap Q.2\ntap ReviewAnswerButton\nwait 1.5\nstate\nscreenshot main_review_tabs.png\n"
                  "tap Leave\nuntil 退室しますか？ 5\nstate\n",
                  11);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  KeepScreenshot("main_review_tabs.png");
  const std::vector<json> s = States(run);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0]["view"], "Result");
  EXPECT_EQ(s[0]["result"]["win"], true);
  EXPECT_EQ(s[0]["match"]["myProgress"], (json{"Clear", "Clear", "Clear", "NotYet", "NotYet"}));
  EXPECT_EQ(s[1]["result"]["nextPage"], true);
  // The review after 3-0: five tabs, the last two without a result.
  const json& review = s[2]["review"];
  EXPECT_EQ(s[2]["mode"], "RandomReviewMode");
  ASSERT_EQ(review["tabs"].size(), 5u) << review.dump();
  const char* marks[] = {"○", "○", "○", "-", "-"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(review["tabs"][i]["label"], "Q." + std::to_string(i + 1));
    EXPECT_EQ(review["tabs"][i]["mark"], marks[i]) << i;
  }
  EXPECT_EQ(review["selected"], 0);
  const std::string mine = review["mine"];
  const std::string nickname = s[0]["record"]["nickname"];
  EXPECT_EQ(mine.rfind(nickname + ": ○（", 0), 0u) << mine;
  EXPECT_EQ(mine.substr(mine.size() - std::string("s）").size()), "s）") << mine;
  EXPECT_EQ(s[3]["review"]["selected"], 3);
  EXPECT_EQ(s[3]["review"]["mine"], nickname + ": -");
  EXPECT_EQ(s[3]["review"]["opponent"].get<std::string>().substr(s[3]["review"]["opponent"].get<std::string>().size() - 3), ": -");
  // The answer button lays the second puzzle out in its answer.
  EXPECT_EQ(s[4]["review"]["selected"], 1);
  EXPECT_EQ(s[4]["puzzle"]["cleared"], true) << s[4]["puzzle"].dump();
  // Leaving the review asks first.
  EXPECT_EQ(s[5]["dialogs"].at(0)["name"], "ConfirmModal");
}

TEST_F(SinglePlayer, PlayAgainAfterABotMatchSearchesAndAloneMeetsABot) {
  StartServer();
  TutorialDone();
  auto run = Play(ToTitle() +
                  "tap \"Random Match\"\nuntil-state /mode BotMatchMode 20\nuntil-view Main 30\n" + SolveAtOnce() +
                  SolveAtOnce() + SolveAtOnce() +
                  "until-view Result 90\nuntil-state /record/stats/matchCount 1 20\n"
                  "until \"Play Again\" 10\ntap \"Play Again\"\n" + e2e::PastTheInterstitial() +
                  // A new search for a person on the relay: alone, a bot after the wait.
                  "until-state /mode RandomMatchMode 5\nuntil-state /online/inRoom true 10\nstate\n"
                  "until-state /mode BotMatchMode 20\nuntil-view Main 30\nuntil-state /match/myProgress/0 NotYet 10\n"
                  "state\n",
                  12);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<json> s = States(run);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0]["dialogs"].at(0)["name"], "RandomMatchingModal");
  EXPECT_EQ(s[1]["view"], "Main");
  EXPECT_EQ(s[1]["mode"], "BotMatchMode");
  EXPECT_FALSE(s[1]["opponent"].is_null());
  EXPECT_EQ(s[1]["online"]["connected"], false);
}

}  // namespace

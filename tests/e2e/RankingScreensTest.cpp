// The ranking, profile and settings screens through the real client and a
// real brickfield-server: the rankings of a service seeded with a thousand
// players (brickfield-seed), an empty ranking, and every button of the
// profile, its choice dialogs and the settings doing what it is for.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Scenario.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The macro is optional: a build without it still compiles and hands over a null path. Both users
// of the result assert that the file exists before they run it.
std::string SeedBinary() {
#ifdef BF_SEED_BINARY
  return test::BinaryPath("BF_SEED_BINARY", BF_SEED_BINARY);
#else
  return test::BinaryPath("BF_SEED_BINARY", nullptr);
#endif
}

// The seeding tool and the server share a folder: Seed fills "server/data", and StartServer later
// runs the service in "server". ASSERT_ macros return from the function they stand in, so Seed has
// to be void.
struct RankingScreens : e2e::Scenario {
  // Made-up players in the service's database, before it starts.
  void Seed(int players) {
    ASSERT_TRUE(fs::exists(SeedBinary())) << SeedBinary();
    fs::create_directories(Folder() / "server" / "data");
    test::ProcessOptions p;
    p.args = {SeedBinary(), "--data-dir", (Folder() / "server" / "data").string(), "--players",
              std::to_string(players), "--seed", "7"};
    p.stdoutFile = Folder() / "seed.out";
    p.stderrFile = Folder() / "seed.err";
    ASSERT_EQ(test::RunProcess(p), 0) << test::ReadFile(p.stderrFile);
  }
  // How many "select_content" events name `item` in the analytics file.
  int Selected(const std::string& item) const {
    // An event counts only when item_id and content_type both equal the item, as the title's
    // buttons report them. A missing file gives 0, because the first getline already fails.
    int n = 0;
    std::ifstream in(ClientData() / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
      // Parsing without exceptions turns a broken line into a discarded value. It is no object, so
      // the test below drops it before value(), which throws on anything else.
      auto j = json::parse(line, nullptr, false);
      if (j.is_object() && j.value("event", "") == "select_content" && j["parameters"].value("item_id", "") == item &&
          j["parameters"].value("content_type", "") == item)
        ++n;
    }
    return n;
  }
};

// The last number of each until line is its limit in seconds. The closing newline matters, since
// callers append their own commands directly.
constexpr const char* kToTitle = "until-state /record/level 1 20\nuntil-state /dialogs [] 5\ntap Title\n"
                                 "until-view Title 10\nwait 1.2\n";

// One ranking tab: tapped, fetched, looked at.
std::string Tab(const std::string& label, const std::string& type) {
  // Waiting for the type alone is not enough: the dialogs must be gone too before the state is
  // taken. Each call prints exactly one state, so the tests find a tab's result by its position in
  // the script. Tab("Weekly", "Weekly") leaves ranking_seeded_Weekly.png in the client's data
  // folder.
  return "tap " + label + "\nuntil-state /ranking/type \"" + type + "\" 10\nuntil-state /dialogs [] 10\nwait 0.5\n" +
         "state\nscreenshot ranking_seeded_" + type + ".png\n";
}

// Seeding comes before the server's start, and the tutorial flag before the client's. The script
// prints five states: one for each of the four tabs, in the order tapped, and one back on the
// title.
TEST_F(RankingScreens, SeededRankingsShowTheBest200AndTheOwnPlaceBeyondThem) {
  Seed(1000);
  StartServer();
  TutorialDone();
  // The screen opens on the rating; then each tab, the rating again last.
  std::string script = std::string(kToTitle) +
                       "tap Ranking\nuntil-view Ranking 10\nuntil-state /ranking/shown true 10\n"
                       "until-state /dialogs [] 10\n";
  // This order must match tabs[] below, which is read with the same index. Rating comes last
  // because the screen opens on it: tapped first, its wait for the type would hold already and
  // prove no switch.
  for (const auto& [label, type] : {std::pair{"Level", "Level"}, {"Weekly", "Weekly"}, {"Total", "Total"},
                                    {"Rating", "Rating"}})
    script += Tab(label, type);
  script += "tap Back\nuntil-view Title 10\nstate\n";
  auto run = RunScript(script, {"--language", "en"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  auto states = States(run);
  ASSERT_EQ(states.size(), 5u);
  const std::string week = states[0]["record"]["soloProgress"]["rankingTerm"];
  const struct {
    const char* type;
    bool termShown;
  } tabs[] = {{"Level", false}, {"Weekly", true}, {"Total", false}, {"Rating", true}};
  // Stops at 4, because states[4] belongs to the title and is checked after the loop.
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(tabs[i].type);
    const json& r = states[i]["ranking"];
    EXPECT_EQ(r["type"], tabs[i].type);
    // The service may deliver more than 200 entries, but the list must build exactly 200 rows from
    // them.
    EXPECT_GE(r["entries"].get<int>(), 200);
    EXPECT_EQ(r["rows"], 200) << "the best 200 only";
    // A new player is far below a thousand seeded ones.
    EXPECT_EQ(r["selfRank"], "200+");
    EXPECT_EQ(r["maintenance"], false);
    // Compares two booleans, so it fails both when a term is missing on Weekly or Rating and when
    // one appears on Level or Total.
    EXPECT_EQ(!r["term"].get<std::string>().empty(), tabs[i].termShown) << r.dump();
    // The rows on screen are the seeded players.
    const json& texts = states[i]["texts"];
    // rfind with position 0 can match only at the very start, which makes it a prefix test. At
    // least six such texts are required.
    EXPECT_GT(std::count_if(texts.begin(), texts.end(),
                            [](const json& t) { return t.is_string() && t.get<std::string>().rfind("Seeded ", 0) == 0; }),
              5)
        << texts.dump();
    KeepScreenshot(std::string("ranking_seeded_") + tabs[i].type + ".png");
  }
  // Position 0 means that the displayed term starts with the first four characters of the term in
  // the player's record; the rest is not compared.
  EXPECT_EQ(states[1]["ranking"]["term"].get<std::string>().find(week.substr(0, 4)), 0u) << states[1]["ranking"].dump();
  EXPECT_EQ(states[4]["view"], "Title");
  // Four tabs were tapped on the ranking screen as well, so a count of 1 also shows that those
  // taps add no such event.
  EXPECT_EQ(Selected("ranking"), 1) << "the title's ranking button is reported once";
}

// Runs the tool alone, without a server. The data folder is shared by the cases, so a database
// left by one would also fail those after it.
TEST_F(RankingScreens, TheSeedingToolRefusesWhatItCannotDoAndTouchesNothing) {
  ASSERT_TRUE(fs::exists(SeedBinary())) << SeedBinary();
  const fs::path data = Folder() / "seed-data";
  // In turn: a count of zero, one that is no number, one too large, a refused environment, a
  // negative seed, an unknown option, an option without its value, and a call without the data
  // folder.
  const std::vector<std::vector<std::string>> refused = {
      {"--data-dir", data.string(), "--players", "0"},
      {"--data-dir", data.string(), "--players", "many"},
      {"--data-dir", data.string(), "--players", "2000000"},
      {"--data-dir", data.string(), "--env", "dev"},
      {"--data-dir", data.string(), "--seed", "-1"},
      {"--data-dir", data.string(), "--colour", "red"},
      {"--data-dir"},
      {"--players", "10"},
  };
  for (const auto& args : refused) {
    // The last argument is enough to tell the cases apart in a failure message.
    SCOPED_TRACE(args.back());
    test::ProcessOptions p;
    p.args = {SeedBinary()};
    p.args.insert(p.args.end(), args.begin(), args.end());
    p.stdoutFile = Folder() / "seed.out";
    p.stderrFile = Folder() / "seed.err";
    EXPECT_EQ(test::RunProcess(p), 2);
    EXPECT_NE(test::ReadFile(p.stderrFile).find("brickfield-seed:"), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "brickfield.sqlite3"));
  }
}

// Without Seed the only player is the one this client registers. States come in tapping order:
// Weekly is states[0], Level is states[1].
TEST_F(RankingScreens, AnEmptyRankingShowsTheMaintenanceNotice) {
  StartServer();
  TutorialDone();
  // Nobody has solo points on a new service: the weekly ranking is empty.
  auto run = RunScript(std::string(kToTitle) +
                           "tap Ranking\nuntil-view Ranking 10\nuntil-state /ranking/shown true 10\n"
                           "until-state /dialogs [] 10\n" + Tab("Weekly", "Weekly") + Tab("Level", "Level"),
                       {"--language", "en"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  auto states = States(run);
  ASSERT_EQ(states.size(), 2u);
  const json& weekly = states[0]["ranking"];
  EXPECT_EQ(weekly["entries"], 0);
  EXPECT_EQ(weekly["rows"], 0);
  EXPECT_EQ(weekly["maintenance"], true);
  const json& texts = states[0]["texts"];
  // Leaving out the first letter matches the word whether or not it is capitalised.
  EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                         [](const json& t) { return t.is_string() && t.get<std::string>().find("aintenance") != std::string::npos; }),
            texts.end())
      << texts.dump();
  // The player alone on the level ranking: first, no notice.
  const json& level = states[1]["ranking"];
  EXPECT_EQ(level["entries"], 1);
  EXPECT_EQ(level["maintenance"], false);
  EXPECT_EQ(level["selfRank"], "");  // place 1 shows the medal, no number
  // Tab names its picture "seeded" in this test too. Under that name the kept copy would replace
  // the one from the seeded test, as KeepScreenshot overwrites. A missing picture makes rename
  // throw, which fails the test.
  fs::rename(ClientData() / "ranking_seeded_Weekly.png", ClientData() / "ranking_empty_Weekly.png");
  KeepScreenshot("ranking_empty_Weekly.png");
}

// Most checks sit in the script itself: an until or expect-state that fails ends the run with
// status 1, so the status assertion covers them. The four states are the edited profile, the open
// settings, the tutorial question and the started tutorial.
TEST_F(RankingScreens, EveryButtonOfTheProfileItsDialogsAndTheSettingsDoesSomething) {
  StartServer();
  TutorialDone();
  // Dialogs are addressed by their place in the stack. The settings are dialog 0 and whatever they
  // open is dialog 1, so after each Close the script checks that ConfigModal is still at 0. In the
  // text fields the Backspaces must clear the old text, because the following check wants exactly
  // the typed words.
  auto run = RunScript(std::string(kToTitle) + R"(tap Profile
until-view Profile 10
wait 1
screenshot journey_profile.png
tap "Choose a character"
until-state /dialogs/0/name "CharacterSelectModal" 5
wait 0.6
tap Chara_Hazel/Button
until-state /profile/icon_id "Hazel" 5
wait 1
screenshot journey_character_choice.png
tap Close
until-state /dialogs [] 5
expect Hazel
tap "Choose a board"
until-state /dialogs/0/name "BoardSelectModal" 5
wait 0.6
tap Garnet
until-state /profile/boardID 2 5
wait 1
screenshot journey_board_choice.png
tap Close
until-state /dialogs [] 5
expect Garnet
tap Statistics
until-state /dialogs/0/name "StatsModal" 5
wait 0.6
tap Close
until-state /dialogs [] 5
tap ?
until-state /dialogs/0/name "MessageModal" 5
wait 0.6
tap OK
until-state /dialogs [] 5
tap Loop
until-state /profile/seMode 1 5
tap Zoom
until-state /profile/seMode 0 5
tap Profile/NameRow/Field
key End
key Backspace
key Backspace
key Backspace
type Rika
key Return
until-state /profile/nickname "Rika" 5
tap Profile/ShoutRow/Field
key End
key Backspace
key Backspace
key Backspace
key Backspace
type いくよ
key Return
until-state /profile/seText "いくよ" 5
state
tap Back
until-view Title 10
wait 1.2
tap Settings
until-state /dialogs/0/name "ConfigModal" 5
wait 0.6
screenshot journey_settings.png
state
tap "Terms of Service"
until-state /dialogs/1/name "TermsOfServiceModal" 5
wait 0.6
tap Close
wait 0.8
expect-state /dialogs/0/name "ConfigModal"
tap "Privacy Policy"
until-state /dialogs/1/name "PrivacyModal" 5
wait 0.6
tap Close
wait 0.8
expect-state /dialogs/0/name "ConfigModal"
tap Licenses
until-state /dialogs/1/name "LicenseModal" 5
wait 0.6
tap Close
wait 0.8
expect-state /dialogs/0/name "ConfigModal"
tap FAQ
until-state /dialogs/1/name "FAQModal" 5
wait 0.6
tap Close
wait 0.8
expect-state /dialogs/0/name "ConfigModal"
tap Contact
tap "Official account"
tap Debug
until-state /dialogs/1/name "DebugModal" 5
wait 0.6
tap Close
wait 0.8
expect-state /dialogs/0/name "ConfigModal"
tap Tutorial
until-state /dialogs/1/name "ConfirmModal" 5
wait 0.6
state
tap No
wait 0.8
expect-state /dialogs/0/name "ConfigModal"
tap Tutorial
until-state /dialogs/1/name "ConfirmModal" 5
wait 0.6
tap Yes
until-view Main 10
until-state /dialogs [] 5
state
)",
                       {"--language", "en"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  auto states = States(run);
  ASSERT_EQ(states.size(), 4u);
  const json& profile = states[0]["profile"];
  EXPECT_EQ(profile["icon_id"], "Hazel");
  EXPECT_EQ(profile["character"], "Hazel");
  EXPECT_EQ(profile["boardID"], 2);
  EXPECT_EQ(profile["board"], "Garnet");
  EXPECT_EQ(profile["nickname"], "Rika");
  EXPECT_EQ(profile["name"], "Rika");
  // Loop had set this to 1 and Zoom set it back, so the 0 here is the result of two taps.
  EXPECT_EQ(profile["seMode"], 0);
  EXPECT_EQ(profile["seText"], "いくよ");
  // The nickname and board must have reached the player's record too, not just the profile screen.
  EXPECT_EQ(states[0]["record"]["nickname"], "Rika");
  EXPECT_EQ(states[0]["record"]["boardID"], 2);
  // The settings show the player's id and the version.
  const json& config = states[1]["dialogs"].at(0)["texts"];
  // Searches all texts of the dialog for the id saved in settings.json, so the check does not
  // depend on the layout.
  EXPECT_NE(std::find(config.begin(), config.end(), json(StoredId(ClientData()))), config.end()) << config.dump();
  // The mail and the social account went to the system's handler.
  EXPECT_NE(run.err.find("open mailto:"), std::string::npos) << run.err;
  // These two buttons open no dialog to wait for; the line in the error output is the evidence
  // that they worked.
  EXPECT_NE(run.err.find("open https://"), std::string::npos) << run.err;
  EXPECT_EQ(Selected("profile"), 1) << "the title's profile button is reported once";
  // The tutorial asks first; accepted, it starts.
  EXPECT_EQ(states[2]["dialogs"].at(1)["texts"].at(1), "チュートリアルを開始しますか？");
  EXPECT_EQ(states[3]["mode"], "TutorialMode");
  EXPECT_EQ(states[3]["view"], "Main");
  for (const char* name : {"journey_profile.png", "journey_character_choice.png", "journey_board_choice.png",
                           "journey_settings.png"})
    KeepScreenshot(name);
}

}  // namespace

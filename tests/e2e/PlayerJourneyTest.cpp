// A player's evening through the real client and a real brickfield-server:
// the title, a solo stage cleared, a random match that becomes a bot match,
// its result shared, the interstitial on the way home; then the analytics
// file the client wrote, read line by line: every event at its moment, in
// order, with exactly its parameters and the player's id.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Scenario.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct PlayerJourney : e2e::Scenario {
  // A returning player's device: the tutorial was played before (the first
  // title opening would start it otherwise).
  std::vector<json> AnalyticsLines() const {
    std::vector<json> out;
    std::ifstream in(ClientData() / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line, nullptr, false));
    return out;
  }
};

constexpr const char* kJourney = R"(until-state /record/level 1 20
until-state /dialogs [] 5
tap Title
until-view Title 10
wait 1.2
screenshot journey_title.png
tap Challenge
until "New Season has Started!" 10
tap OK
until-state /dialogs [] 10
wait 1.2
screenshot journey_stage_select.png
tap "Stage 1"
until-view Main 10
wait 2
solve
until "Stage Clear" 10
state
tap Stages
until-view StageSelect 10
until-state /dialogs [] 10
wait 1.2
tap Back
until-view Title 10
wait 1.2
tap "Random Match"
until-view Main 90
until-state /match/interval false 30
solve
until-state /match/interval false 30
solve
until-state /match/interval false 30
solve
until-view Result 60
wait 6
screenshot journey_result.png
tap Share
until "Open folder" 5
state
screenshot journey_share_notice.png
tap "Open folder"
wait 1
tap Title
until "Close (" 5
screenshot journey_interstitial.png
state
until-state /dialogs [] 5
wait 3.2
tap Close
until-view Title 10
state
)";

TEST_F(PlayerJourney, TitleStageBotMatchResultShareAndTheAnalyticsOfEachMoment) {
  StartServer();
  TutorialDone();
  auto run = RunScript(kJourney, {"--seed", "7", "--language", "en"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string id = StoredId(ClientData());
  ASSERT_FALSE(id.empty());

  // Where the run went.
  std::vector<json> states;
  for (const auto& line : run.lines)
    if (line.is_object() && line.value("command", "") == "state") states.push_back(line["state"]);
  ASSERT_EQ(states.size(), 4u) << run.out;
  const std::string term = states[0]["record"]["soloProgress"]["rankingTerm"];
  ASSERT_FALSE(term.empty());
  EXPECT_EQ(states[0]["solo"]["stage"], 1);
  EXPECT_EQ(states[0]["solo"]["lastFound"], 1);
  // The share notice names the saved picture (the data folder: this HOME has no Pictures).
  const json& notice = states[1]["dialogs"].at(0);
  EXPECT_EQ(notice["texts"].at(0), "Picture saved");
  const std::string body = notice["texts"].at(1);
  const auto png = body.find(".png");
  ASSERT_NE(png, std::string::npos) << body;
  const auto start = body.rfind('\n', png);
  const fs::path picture = body.substr(start + 1, png + 4 - start - 1);
  EXPECT_EQ(picture.parent_path(), ClientData());
  EXPECT_EQ(test::PngSize(picture), (std::pair<int, int>{1419, 800}));
  if (fs::exists(picture)) {
    fs::copy_file(picture, ClientData() / "journey_share_result.png", fs::copy_options::overwrite_existing);
    KeepScreenshot("journey_share_result.png", "journey_share_result.png");
  }
  // The folder went to the system's handler (logged by a headless run).
  EXPECT_NE(run.err.find("open file://" + ClientData().string()), std::string::npos) << run.err;
  // The title button passed the interstitial first, still on the result screen.
  EXPECT_EQ(states[2]["view"], "Result");
  EXPECT_EQ(states[3]["view"], "Title");
  KeepScreenshot("journey_share_notice.png", "journey_share_notice.png");
  KeepScreenshot("journey_interstitial.png", "journey_interstitial.png");
  // The bottom banner on the title, the stage select and the result.
  for (const char* shot : {"journey_title.png", "journey_stage_select.png", "journey_result.png"}) KeepScreenshot(shot, shot);

  // The adverts' account: the stage's time counted, no reservation left.
  json settings = StoredSettings(ClientData());
  EXPECT_GT(settings["ints"].value("challengeTime", 0), 0) << settings.dump();
  EXPECT_EQ(settings["ints"].value("interstitialReserve", -1), 0) << settings.dump();

  // Every event of the evening at its moment, in order, with exactly its parameters.
  const std::string stage = "1-" + term;
  const std::vector<std::pair<std::string, json>> expected = {
      {"sign_up", json::object()},
      {"login", json::object()},
      {"select_content", {{"content_type", "challenge"}, {"item_id", "challenge"}}},
      {"level_start", {{"level_name", stage}}},
      {"level_end", {{"level_name", stage}, {"success", "1"}}},
      {"select_content", {{"content_type", "random_match"}, {"item_id", "random_match"}}},
      {"level_start", {{"level_name", "bot_match"}}},
      {"level_end", {{"level_name", "bot_match"}, {"success", "win"}}},
      {"share", {{"content_type", "match_result"}, {"item_id", "match_result"}}},
  };
  const std::vector<json> lines = AnalyticsLines();
  ASSERT_EQ(lines.size(), expected.size()) << [&] {
    std::string all;
    for (const auto& l : lines) all += l.dump() + "\n";
    return all;
  }();
  long long previous = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("analytics line " + std::to_string(i + 1) + ": " + lines[i].dump());
    ASSERT_TRUE(lines[i].is_object());
    EXPECT_EQ(lines[i]["event"], expected[i].first);
    json parameters = expected[i].second;
    parameters["user_id"] = id;
    EXPECT_EQ(lines[i]["parameters"], parameters);
    const long long at = lines[i].value("utc_ms", 0LL);
    EXPECT_GE(at, previous) << "written in the order they happened";
    previous = at;
  }

  // The next start loads the account: a login alone, no second sign-up.
  auto again = RunScript("until-state /record/id \"" + id + "\" 20\nuntil-state /dialogs [] 5\nstate\n",
                         {"--language", "en"});
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  const std::vector<json> after = AnalyticsLines();
  ASSERT_EQ(after.size(), expected.size() + 1);
  EXPECT_EQ(after.back()["event"], "login");
  EXPECT_EQ(after.back()["parameters"], (json{{"user_id", id}}));
}

}  // namespace

// The web service contract, spoken over loopback the way the game's request
// runner speaks it, against each store.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestClient.h"
#include "server/http/AppProof.h"
#include "TestServer.h"
#include "TestStores.h"
#include "server/http/UserRecord.h"

namespace {

using server::Json;
using server::http::verb;
using test::StoreKind;
using test::TestClient;
using test::TestServer;
using test::Utc;

class ContractTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    std::string reason;
    store_ = test::MakeStore(GetParam(), reason);
    if (!store_) GTEST_SKIP() << reason;
    Start({});
  }
  void Start(server::WebServiceOptions options, std::size_t bodyLimit = 256 * 1024) {
    server_.reset();
    server_ = std::make_unique<TestServer>(store_, std::move(options), bodyLimit);
  }
  TestClient Device() {
    TestClient c(server_->Port(), TestServer::kAppKey);
    c.clock = [this] { return server_->Now(); };
    return c;
  }
  // A new record through the service; the device keeps its token headers.
  Json Create(TestClient& c, const std::string& env = "stg") {
    auto r = c.Send(verb::post, "/" + env + "/user");
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["user"];
  }
  test::HttpResult Patch(TestClient& c, const Json& user, const std::string& env = "stg") {
    return c.Send(verb::patch, "/" + env + "/user", user.dump());
  }
  Json Fetch(TestClient& c, const std::string& id, const std::string& env = "stg") {
    auto r = c.Get("/" + env + "/user?id=" + id);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["user"];
  }

  std::shared_ptr<server::Store> store_;
  std::unique_ptr<TestServer> server_;
};

TEST_P(ContractTest, CreateIssuesRecordAndTokensThatSurviveARestart) {
  server_->SetNow(Utc(2026, 12, 23, 10));  // a Wednesday
  TestClient device = Device();
  auto r = device.Send(verb::post, "/stg/user");
  ASSERT_EQ(r.status, 200) << r.body;
  for (const char* h : {"access-token", "client", "uid"}) EXPECT_FALSE(r.headers[h].empty()) << h;
  Json user = r.Json()["user"];
  EXPECT_EQ(user["id"], r.headers["uid"]);
  EXPECT_FALSE(user["salt"].get<std::string>().empty());
  EXPECT_EQ(user["nickname"], "ななし");
  EXPECT_EQ(user["seText"], "ゴゴゴゴ");
  EXPECT_EQ(user["level"], 1);
  EXPECT_EQ(user["rating"]["rating"], 1500);
  EXPECT_EQ(user["rating"]["rankingTerm"], "2026-12");
  EXPECT_EQ(user["stats"]["soloModeProgress"]["rankingTerm"], "2026-12-21");
  EXPECT_EQ(user["isCVMember"], false);
  // The token itself is never stored, only its hash.
  auto row = store_->Find("stg", user["id"].get<std::string>());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->record.find(r.headers["access-token"]), std::string::npos);
  EXPECT_NE(row->tokenHash, r.headers["access-token"]);

  // The app restarts with the stored id and token headers.
  server_.reset();
  Start({});
  server_->SetNow(Utc(2026, 12, 23, 11));
  TestClient restarted = Device();
  restarted.customHeaders = device.customHeaders;
  Json again = Fetch(restarted, user["id"]);
  EXPECT_EQ(again, user);

  again["nickname"] = "ぶろっく";
  auto p = Patch(restarted, again);
  EXPECT_EQ(p.status, 200) << p.body;
}

TEST_P(ContractTest, PatchStoresTheOwnersRecordButKeepsServiceFields) {
  TestClient device = Device();
  Json user = Create(device);
  Json sent = user;
  sent["nickname"] = "Player 1";
  sent["icon_id"] = "Kestrel";
  sent["exp"] = 450;
  sent["level"] = 3;
  sent["seMode"] = 1;
  sent["seText"] = "ドドドド";
  sent["boardID"] = 2;
  sent["rating"]["rating"] = 1516;
  sent["stats"]["matchCount"] = 1;
  sent["stats"]["winCount"] = 1;
  sent["stats"]["pointInTotal"] = 10;
  sent["stats"]["hasGotCharacter_kestrel"] = true;
  sent["stats"]["matchLogs"] = Json::parse(R"([{"puzzleDataLogs":[{"pieceCount":4,"result":0,"time":1200}]}])");
  sent["stats"]["soloModeProgress"]["point"] = 10;
  sent["stats"]["soloModeProgress"]["soloModeStageRecordList"] = Json::parse(
      R"([{"level":1,"serializableAnswerMapList":[{"colCount":2,"linerAnswerMap":[0,0,1,-1]}]}])");
  // Fields that belong to the service: a client cannot change them.
  sent["salt"] = "forged";
  sent["rank"] = 1;
  sent["isCVMember"] = true;
  sent["rating"]["rankingTerm"] = "2099-01";
  sent["unknownField"] = "dropped";

  auto r = Patch(device, sent);
  ASSERT_EQ(r.status, 200) << r.body;
  Json stored = r.Json()["user"];
  Json expected = sent;
  expected.erase("unknownField");
  expected["salt"] = user["salt"];
  expected["rank"] = 0;
  expected["isCVMember"] = false;
  expected["rating"]["rankingTerm"] = user["rating"]["rankingTerm"];
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(Fetch(device, user["id"]), expected);
}

// Nodes that share one store: what one of them stored is what another then
// answers the owner, though it kept the owner's record from before.
TEST_P(ContractTest, AWriteThroughAnotherNodeIsWhatTheOwnerReadsNext) {
  TestServer other(store_);
  other.SetNow(server_->Now());
  TestClient here = Device();
  Json user = Create(here);
  ASSERT_EQ(Fetch(here, user["id"]), user);  // now kept by this node
  TestClient there(other.Port(), TestServer::kAppKey);
  there.customHeaders = here.customHeaders;
  there.clock = here.clock;
  for (int round = 1; round <= 3; ++round) {
    Json sent = user;
    sent["nickname"] = "Round " + std::to_string(round);
    auto r = there.Send(verb::patch, "/stg/user", sent.dump());
    ASSERT_EQ(r.status, 200) << r.body;
    user = r.Json()["user"];
    EXPECT_EQ(Fetch(here, user["id"]), user) << round;
    EXPECT_EQ(Fetch(here, user["id"]), user) << round;  // and from what it keeps again
  }
}

TEST_P(ContractTest, AnotherPlayersRecordIsReadableWithoutSaltAndNotWritable) {
  TestClient alice = Device();
  TestClient bob = Device();
  Json a = Create(alice);
  Json b = Create(bob);
  Json seen = Fetch(bob, a["id"]);
  EXPECT_FALSE(seen.contains("salt"));
  EXPECT_EQ(seen["nickname"], a["nickname"]);
  EXPECT_EQ(seen["stats"], a["stats"]);
  EXPECT_TRUE(Fetch(alice, a["id"]).contains("salt"));
  // Without any token headers the record is public, as for an opponent.
  EXPECT_FALSE(Fetch(*std::make_unique<TestClient>(Device()), a["id"]).contains("salt"));

  Json forged = a;
  forged["nickname"] = "taken over";
  auto r = Patch(bob, forged);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(Fetch(alice, a["id"])["nickname"], "ななし");
  EXPECT_EQ(Fetch(bob, b["id"])["nickname"], "ななし");
}

TEST_P(ContractTest, PatchWithoutValidTokensIsRefused) {
  TestClient alice = Device();
  TestClient bob = Device();
  Json a = Create(alice);
  Create(bob);
  Json sent = a;
  sent["nickname"] = "changed";
  auto good = alice.customHeaders;
  struct Case {
    const char* name;
    std::map<std::string, std::string> headers;
  };
  auto without = [&](const char* h) {
    auto m = good;
    m.erase(h);
    return m;
  };
  auto with = [&](const char* h, const std::string& v) {
    auto m = good;
    m[h] = v;
    return m;
  };
  std::vector<Case> cases = {
      {"no headers", {}},
      {"no token", without("access-token")},
      {"no client", without("client")},
      {"no uid", without("uid")},
      {"wrong token", with("access-token", good["access-token"] + "x")},
      {"wrong client", with("client", bob.customHeaders["client"])},
      {"other player's token", bob.customHeaders},
      {"unknown uid", with("uid", "00000000-0000-4000-8000-000000000000")},
  };
  for (const auto& c : cases) {
    TestClient device = Device();
    device.customHeaders = c.headers;
    auto r = Patch(device, sent);
    EXPECT_EQ(r.status, 401) << c.name << ": " << r.body;
    EXPECT_TRUE(r.Json().contains("error")) << c.name;
  }
  EXPECT_EQ(Fetch(alice, a["id"])["nickname"], "ななし");
}

TEST_P(ContractTest, RequestsWithABodyMustCarryAValidAppProof) {
  TestClient device = Device();
  Json user = Create(device);
  user["nickname"] = "proved";
  std::string body = user.dump();
  auto signedFor = [&](verb m, const std::string& target, const std::string& b) {
    auto h = device.customHeaders;
    for (auto& [k, v] : device.ProofHeaders(m, target, b)) h[k] = v;
    return h;
  };
  struct Case {
    const char* name;
    std::map<std::string, std::string> headers;
  };
  auto wrongKey = [&] {
    TestClient other(server_->Port(), "some-other-key-0123456789");
    other.clock = device.clock;
    auto h = device.customHeaders;
    for (auto& [k, v] : other.ProofHeaders(verb::patch, "/stg/user", body)) h[k] = v;
    return h;
  };
  auto stale = [&](std::chrono::seconds offset) {
    TestClient skewed = Device();
    skewed.clock = [this, offset] { return server_->Now() + offset; };
    auto h = device.customHeaders;
    for (auto& [k, v] : skewed.ProofHeaders(verb::patch, "/stg/user", body)) h[k] = v;
    return h;
  };
  std::vector<Case> refused = {
      {"no proof", device.customHeaders},
      {"other key", wrongKey()},
      {"six minutes old", stale(std::chrono::seconds(-360))},
      {"six minutes ahead", stale(std::chrono::seconds(360))},
      {"signed for another body", signedFor(verb::patch, "/stg/user", body + " ")},
      {"signed for another path", signedFor(verb::patch, "/prod/user", body)},
      {"signed for another method", signedFor(verb::post, "/stg/user", body)},
  };
  for (const auto& c : refused) {
    auto r = device.Raw(verb::patch, "/stg/user", body, c.headers);
    EXPECT_EQ(r.status, 401) << c.name << ": " << r.body;
  }
  EXPECT_EQ(Fetch(device, user["id"])["nickname"], "ななし");
  // Clocks four minutes apart still agree.
  auto r = device.Raw(verb::patch, "/stg/user", body, stale(std::chrono::seconds(-240)));
  EXPECT_EQ(r.status, 200) << r.body;
  // A nonce that is changed after signing, or is no hex, fails the proof.
  auto tampered = signedFor(verb::patch, "/stg/user", body);
  tampered[server::AppProof::kNonceHeader][0] = tampered[server::AppProof::kNonceHeader][0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(device.Raw(verb::patch, "/stg/user", body, tampered).status, 401);
  auto notHex = signedFor(verb::patch, "/stg/user", body);
  notHex[server::AppProof::kNonceHeader] = "not-hex-at-all-but-long";
  EXPECT_EQ(device.Raw(verb::patch, "/stg/user", body, notHex).status, 401);
}

TEST_P(ContractTest, MakingARecordNeedsAProofAndBodylessRequestsOfOneSecondEachHaveTheirOwn) {
  TestClient device = Device();
  // No proof, or a proof without its timestamp: refused, nothing made.
  auto plain = device.Raw(verb::post, "/stg/user", std::nullopt, {});
  EXPECT_EQ(plain.status, 401) << plain.body;
  EXPECT_TRUE(plain.Json().contains("error"));
  // Two devices make their records in the same second: each request has a
  // nonce of its own, so neither proof is taken for a repeat of the other.
  const auto second = server_->Now();
  TestClient one = Device(), two = Device();
  one.clock = two.clock = [second] { return second; };
  two.localAddress = "127.0.0.2";
  auto a = one.Send(verb::post, "/stg/user");
  auto b = two.Send(verb::post, "/stg/user");
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(b.status, 200) << b.body;
  EXPECT_NE(a.Json()["user"]["id"], b.Json()["user"]["id"]);
  // The same signed creation sent again is a replay.
  auto signedOnce = one.ProofHeaders(verb::post, "/stg/user", "");
  EXPECT_EQ(one.Raw(verb::post, "/stg/user", std::nullopt, signedOnce).status, 200);
  auto replay = one.Raw(verb::post, "/stg/user", std::nullopt, signedOnce);
  EXPECT_EQ(replay.status, 401);
  EXPECT_EQ(replay.Json()["error"], "app proof already used");
}

TEST_P(ContractTest, BadBodiesGetAClearErrorAndChangeNothing) {
  Start({}, 64 * 1024);
  TestClient device = Device();
  Json user = Create(device);
  auto changed = [&](auto edit) {
    Json u = user;
    edit(u);
    return u.dump();
  };
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  std::vector<Case> cases = {
      {"not JSON", "{nickname: 1", 400},
      {"empty object", "{}", 400},
      {"a list", "[1,2]", 400},
      {"a string", "\"user\"", 400},
      {"nickname a number", changed([](Json& u) { u["nickname"] = 5; }), 400},
      {"level a string", changed([](Json& u) { u["level"] = "3"; }), 400},
      {"level a fraction", changed([](Json& u) { u["level"] = 2.5; }), 400},
      {"rating below 1", changed([](Json& u) { u["rating"]["rating"] = 0; }), 400},
      {"rating above 99999", changed([](Json& u) { u["rating"]["rating"] = 100000; }), 400},
      {"exp negative", changed([](Json& u) { u["exp"] = -1; }), 400},
      {"exp beyond 32 bits", changed([](Json& u) { u["exp"] = 4294967296LL; }), 400},
      {"stats missing", changed([](Json& u) { u.erase("stats"); }), 400},
      {"stats field missing", changed([](Json& u) { u["stats"].erase("winCount"); }), 400},
      {"flag a number", changed([](Json& u) { u["stats"]["hasGotCharacter_kestrel"] = 1; }), 400},
      {"nickname too long", changed([](Json& u) { u["nickname"] = std::string(21 * 3, 'a'); }), 400},
      {"nickname 21 characters", changed([](Json& u) {
         std::string s;
         for (int i = 0; i < 21; ++i) s += "あ";
         u["nickname"] = s;
       }), 400},
      {"phrase too long", changed([](Json& u) { u["seText"] = std::string(21, 'g'); }), 400},
      {"control character", changed([](Json& u) { u["nickname"] = "a\nb"; }), 400},
      {"answer map of broken rows", changed([](Json& u) {
         u["stats"]["soloModeProgress"]["soloModeStageRecordList"] =
             Json::parse(R"([{"level":1,"serializableAnswerMapList":[{"colCount":3,"linerAnswerMap":[0,1]}]}])");
       }), 400},
      {"deeply nested", std::string(30000, '[') + std::string(30000, ']'), 400},
      {"too large", "{\"nickname\":\"" + std::string(70 * 1024, 'x') + "\"}", 413},
      // Larger than what the sockets buffer: the answer must still arrive.
      {"far too large", "{\"nickname\":\"" + std::string(3 * 1024 * 1024, 'x') + "\"}", 413},
  };
  for (const auto& c : cases) {
    auto r = device.Send(verb::patch, "/stg/user", c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_TRUE(r.Json()["error"].is_string()) << c.name;
  }
  // A nickname of 20 characters is fine.
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "ブ";
  auto ok = device.Send(verb::patch, "/stg/user", changed([&](Json& u) { u["nickname"] = twenty; }));
  EXPECT_EQ(ok.status, 200) << ok.body;
  Json now = Fetch(device, user["id"]);
  EXPECT_EQ(now["nickname"], twenty);
  EXPECT_EQ(now["level"], 1);
}

TEST_P(ContractTest, SqlLookingTextIsStoredAsPlainText) {
  TestClient device = Device();
  Json user = Create(device);
  TestClient other = Device();
  Json bystander = Create(other);
  user["nickname"] = "'; DROP TABLE users;";
  user["seText"] = "\" OR 1=1 --";
  user["icon_id"] = "a%_\\";
  auto r = Patch(device, user);
  ASSERT_EQ(r.status, 200) << r.body;
  Json stored = Fetch(device, user["id"]);
  EXPECT_EQ(stored["nickname"], "'; DROP TABLE users;");
  EXPECT_EQ(stored["seText"], "\" OR 1=1 --");
  EXPECT_EQ(stored["icon_id"], "a%_\\");
  EXPECT_EQ(Fetch(other, bystander["id"])["id"], bystander["id"]);
  EXPECT_EQ(device.Get("/stg/user?id=%27%20OR%20%271%27%3D%271").status, 404);
  EXPECT_EQ(device.Get("/stg/match/rating?term=%27%20OR%201%3D1--").Json()["users"].size(), 0u);
  auto level = device.Get("/stg/match/level").Json()["users"];
  ASSERT_EQ(level.size(), 2u);
}

// The expected ranks of values sorted best first: equal values share a place.
std::vector<int> CompetitionRanks(const std::vector<int>& values) {
  std::vector<int> ranks;
  for (std::size_t i = 0; i < values.size(); ++i) {
    ranks.push_back(i > 0 && values[i] == values[i - 1] ? ranks.back() : static_cast<int>(i) + 1);
  }
  return ranks;
}

TEST_P(ContractTest, RankingsListTheTop200WithSharedRanksInAFixedOrder) {
  server_->SetNow(Utc(2026, 12, 23, 12));
  // 320 players, seeded straight into the store, with many ties.
  std::vector<server::UserRow> rows;
  for (int i = 0; i < 320; ++i) {
    server::UserRow row;
    row.id = "player-" + std::to_string(1000 + (i * 37) % 320);
    row.client = "c";
    row.tokenHash = "h";
    Json rec = server::UserRecord::Create(row.id, "salt", "2026-12", "2026-12-21");
    rec["nickname"] = "n" + std::to_string(i);
    rec["level"] = 1 + i % 40;
    rec["rating"]["rating"] = 1400 + i % 25;
    rec["stats"]["soloModeProgress"]["point"] = i % 3 == 0 ? 0 : 1 + i % 17;
    rec["stats"]["pointInTotal"] = i % 50;
    if (i % 10 == 0) rec["rating"]["rankingTerm"] = "2026-11";
    server::UserRecord::FillRow(rec, row);
    rows.push_back(row);
  }
  store_->InsertMany("stg", rows);
  TestClient device = Device();

  struct Case {
    std::string target;
    std::function<bool(const server::UserRow&)> listed;
    std::function<int(const server::UserRow&)> value;
    const char* field;
  };
  std::vector<Case> cases = {
      {"/stg/match/level", [](auto&) { return true; }, [](auto& r) { return r.level; }, "level"},
      {"/stg/match/rating?term=2026-12", [](auto& r) { return r.ratingTerm == "2026-12"; },
       [](auto& r) { return r.rating; }, "rating"},
      {"/stg/challenge/weekly?term=2026-12-21", [](auto& r) { return r.soloPoint > 0; },
       [](auto& r) { return r.soloPoint; }, "point"},
      {"/stg/challenge/total", [](auto& r) { return r.pointInTotal > 0; }, [](auto& r) { return r.pointInTotal; },
       "pointInTotal"},
  };
  for (const auto& c : cases) {
    std::vector<server::UserRow> expected;
    for (const auto& r : rows)
      if (c.listed(r)) expected.push_back(r);
    std::sort(expected.begin(), expected.end(), [&](auto& a, auto& b) {
      return c.value(a) != c.value(b) ? c.value(a) > c.value(b) : a.id < b.id;
    });
    ASSERT_GT(expected.size(), 200u) << c.target;
    expected.resize(200);
    std::vector<int> values;
    for (auto& r : expected) values.push_back(c.value(r));
    auto ranks = CompetitionRanks(values);

    auto r = device.Get(c.target);
    ASSERT_EQ(r.status, 200) << c.target;
    Json users = r.Json()["users"];
    ASSERT_EQ(users.size(), 200u) << c.target;
    for (std::size_t i = 0; i < 200; ++i) {
      ASSERT_EQ(users[i]["id"], expected[i].id) << c.target << " #" << i;
      ASSERT_EQ(users[i][c.field], values[i]) << c.target << " #" << i;
      ASSERT_EQ(users[i]["rank"], ranks[i]) << c.target << " #" << i;
    }
    for (const char* f : {"id", "icon_id", "nickname", "rating", "level", "point", "pointInTotal", "rank"}) {
      EXPECT_TRUE(users[0].contains(f)) << f;
    }
    EXPECT_FALSE(users[0].contains("salt"));
    EXPECT_EQ(r.body, device.Get(c.target).body) << "the same data gives the same answer";
  }
  // Another environment has its own (empty) rankings.
  EXPECT_EQ(device.Get("/prod/match/level").Json()["users"].size(), 0u);
}

TEST_P(ContractTest, NewWeekStartsSoloProgressAfreshAndNewMonthKeepsTheRating) {
  server_->SetNow(Utc(2026, 12, 27, 23, 59));  // Sunday night
  TestClient device = Device();
  Json user = Create(device);
  EXPECT_EQ(user["stats"]["soloModeProgress"]["rankingTerm"], "2026-12-21");
  user["rating"]["rating"] = 1620;
  user["stats"]["pointInTotal"] = 25;
  user["stats"]["soloModeProgress"]["point"] = 10;
  user["stats"]["soloModeProgress"]["soloModeStageRecordList"] = Json::parse(
      R"([{"level":1,"serializableAnswerMapList":[{"colCount":2,"linerAnswerMap":[0,0,1,1]},{"colCount":2,"linerAnswerMap":[1,1,0,0]}]}])");
  ASSERT_EQ(Patch(device, user).status, 200);
  EXPECT_EQ(device.Get("/stg/challenge/weekly?term=2026-12-21").Json()["users"].size(), 1u);

  server_->SetNow(Utc(2026, 12, 28, 0, 0));  // Monday 0:00 UTC
  Json monday = Fetch(device, user["id"]);
  Json progress = monday["stats"]["soloModeProgress"];
  EXPECT_EQ(progress["rankingTerm"], "2026-12-28");
  EXPECT_EQ(progress["point"], 0);
  EXPECT_TRUE(progress["soloModeStageRecordList"].empty());
  EXPECT_EQ(monday["stats"]["pointInTotal"], 25);
  EXPECT_EQ(monday["rating"]["rankingTerm"], "2026-12");
  EXPECT_EQ(monday["rating"]["rating"], 1620);
  EXPECT_EQ(device.Get("/stg/challenge/weekly?term=2026-12-28").Json()["users"].size(), 0u);
  EXPECT_EQ(device.Get("/stg/challenge/total").Json()["users"][0]["pointInTotal"], 25);

  // A copy read last week sends last week's progress: the new week ignores it.
  auto late = Patch(device, user);
  ASSERT_EQ(late.status, 200) << late.body;
  EXPECT_EQ(late.Json()["user"]["stats"]["soloModeProgress"], progress);
  // Progress made in the new week counts.
  monday["stats"]["soloModeProgress"]["point"] = 1;
  EXPECT_EQ(Patch(device, monday).Json()["user"]["stats"]["soloModeProgress"]["point"], 1);

  server_->SetNow(Utc(2027, 1, 1, 0, 0));  // a Friday, and a new month
  Json january = Fetch(device, user["id"]);
  EXPECT_EQ(january["rating"]["rankingTerm"], "2027-01");
  EXPECT_EQ(january["rating"]["rating"], 1620);
  EXPECT_EQ(january["stats"]["soloModeProgress"]["rankingTerm"], "2026-12-28");
  EXPECT_EQ(january["stats"]["soloModeProgress"]["point"], 1);
  auto rating = device.Get("/stg/match/rating?term=2027-01").Json()["users"];
  ASSERT_EQ(rating.size(), 1u);
  EXPECT_EQ(rating[0]["rating"], 1620);
}

TEST_P(ContractTest, RankingAnswersAreReusedOnlyForTheConfiguredAge) {
  server::WebServiceOptions options;
  options.rankingCacheAge = std::chrono::seconds(60);
  Start(options);
  TestClient device = Device();
  Json user = Create(device);
  EXPECT_EQ(device.Get("/stg/match/level").Json()["users"][0]["level"], 1);
  user["level"] = 9;
  ASSERT_EQ(Patch(device, user).status, 200);
  server_->Advance(std::chrono::seconds(59));
  EXPECT_EQ(device.Get("/stg/match/level").Json()["users"][0]["level"], 1);
  // Each list and environment is kept apart.
  EXPECT_EQ(device.Get("/prod/match/level").Json()["users"].size(), 0u);
  server_->Advance(std::chrono::seconds(1));
  EXPECT_EQ(device.Get("/stg/match/level").Json()["users"][0]["level"], 9);
}

TEST_P(ContractTest, RecordCreationIsLimitedPerAddress) {
  server::WebServiceOptions options;
  options.createBurst = 3;
  options.createPerMinute = 2;
  Start(options);
  TestClient device = Device();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device.Send(verb::post, "/stg/user").status, 200);
  auto refused = device.Send(verb::post, "/stg/user");
  EXPECT_EQ(refused.status, 429);
  EXPECT_TRUE(refused.Json()["error"].is_string());
  // Another address is counted on its own.
  TestClient elsewhere = Device();
  elsewhere.localAddress = "127.0.0.2";
  EXPECT_EQ(elsewhere.Send(verb::post, "/stg/user").status, 200);
  server_->Advance(std::chrono::seconds(30));
  EXPECT_EQ(device.Send(verb::post, "/stg/user").status, 200);
  EXPECT_EQ(device.Send(verb::post, "/stg/user").status, 429);
}

TEST_P(ContractTest, BehindATrustedProxyTheForwardedAddressIsCounted) {
  server::WebServiceOptions options;
  options.createBurst = 1;
  options.createPerMinute = 1;
  options.trustedProxies = {"127.0.0.1"};
  Start(options);
  TestClient proxy = Device();
  auto from = [&](const std::string& forwarded) {
    auto headers = proxy.ProofHeaders(verb::post, "/stg/user", "");
    headers["X-Forwarded-For"] = forwarded;
    return proxy.Raw(verb::post, "/stg/user", std::nullopt, headers).status;
  };
  EXPECT_EQ(from("203.0.113.7"), 200);
  EXPECT_EQ(from("203.0.113.7"), 429);
  EXPECT_EQ(from("203.0.113.8"), 200);
  // Only the entry the proxy added counts; what the client wrote before it does not.
  EXPECT_EQ(from("198.51.100.1, 203.0.113.7"), 429);
  // A peer that is not a trusted proxy is counted by its own address.
  TestClient direct = Device();
  direct.localAddress = "127.0.0.3";
  auto forwardedBy = [&](const char* address) {
    auto headers = direct.ProofHeaders(verb::post, "/stg/user", "");
    headers["X-Forwarded-For"] = address;
    return direct.Raw(verb::post, "/stg/user", std::nullopt, headers).status;
  };
  EXPECT_EQ(forwardedBy("192.0.2.1"), 200);
  EXPECT_EQ(forwardedBy("192.0.2.2"), 429);
}

TEST_P(ContractTest, EnvironmentsHaveSeparateRecordsAndVersions) {
  TestClient device = Device();
  Json user = Create(device, "stg");
  EXPECT_EQ(device.Get("/prod/user?id=" + user["id"].get<std::string>()).status, 404);
  auto stg = device.Get("/stg/info/version?id=brick-field");
  ASSERT_EQ(stg.status, 200);
  EXPECT_EQ(stg.body,
            R"({"latest_app_version_ios":"1.4","latest_app_version_android":"1.4.1","updated_date":"2026-12-01","relay_matching":"7"})");
  EXPECT_EQ(device.Get("/prod/info/version?id=brick-field").Json()["relay_matching"], "6");
}

TEST_P(ContractTest, UnknownThingsGetJsonErrors) {
  TestClient device = Device();
  struct Case {
    verb method;
    std::string target;
    int status;
  };
  std::vector<Case> cases = {
      {verb::get, "/stg/user?id=nobody", 404},
      {verb::get, "/stg/user", 400},
      {verb::get, "/stg/user?id=" + std::string(100, 'a'), 404},
      {verb::get, "/dev/user?id=x", 404},
      {verb::get, "/stg/nothing", 404},
      {verb::get, "/stg/info/version?id=other-game", 404},
      {verb::get, "/stg/info/version", 400},
      {verb::delete_, "/stg/user", 405},
      {verb::post, "/stg/match/level", 405},
  };
  for (const auto& c : cases) {
    auto r = device.Send(c.method, c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_TRUE(r.Json()["error"].is_string()) << c.target;
  }
  EXPECT_EQ(device.Get("/health").Json()["status"], "ok");
}

INSTANTIATE_TEST_SUITE_P(Stores, ContractTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return test::StoreName(info.param); });

}  // namespace

namespace {

// A store whose every call fails, as when the database is gone.
class BrokenStore : public server::Store {
 public:
  [[noreturn]] static void Fail() { throw std::runtime_error("disk I/O error at /var/secret/path.sqlite3"); }
  bool Insert(const std::string&, const server::UserRow&) override { Fail(); }
  void InsertMany(const std::string&, const std::vector<server::UserRow>&) override { Fail(); }
  std::optional<server::UserRow> Find(const std::string&, const std::string&) override { Fail(); }
  bool Update(const std::string&, const server::UserRow&, std::int64_t) override { Fail(); }
  std::vector<server::RankingRow> Top(const std::string&, server::RankingKind, const std::string&, int) override {
    Fail();
  }
  std::string Describe() const override { return "broken"; }
};

TEST(ContractFailures, StoreFailuresAnswer500AndRevealNothing) {
  TestServer srv(std::make_shared<BrokenStore>());
  TestClient device(srv.Port(), TestServer::kAppKey);
  for (const std::string target : {"/stg/user?id=x", "/stg/match/level", "/prod/challenge/total"}) {
    auto r = device.Get(target);
    EXPECT_EQ(r.status, 500) << target;
    EXPECT_EQ(r.body, R"({"error":"internal error"})") << target;
  }
  EXPECT_EQ(device.Send(verb::post, "/stg/user").status, 500);
  // The version record does not need the store.
  EXPECT_EQ(device.Get("/stg/info/version?id=brick-field").status, 200);
}

}  // namespace

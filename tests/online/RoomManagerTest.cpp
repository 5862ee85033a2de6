// The room manager over a real relay on loopback: the lobby from the
// version record, random rooms by level band, friend room numbers, the
// room-full notification on both sides, a refused join, and the start time
// of a puzzle that two devices publish at once (the first one stands).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "RelayFixture.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "online/RoomManager.h"
#include "services/User.h"
#include "services/Version.h"

namespace {

TEST(FriendRoomNumber, EightDigitsEachEquallyLikelyAndNothingFromTheClock) {
  auto from = [](std::vector<std::uint32_t> words) {
    std::size_t i = 0;
    return RoomManager::FriendRoomNumber([&] { return words.at(i++); });
  };
  EXPECT_EQ(from({0}), "00000000");  // leading zeros kept
  EXPECT_EQ(from({99999999}), "99999999");
  EXPECT_EQ(from({100000042}), "00000042");
  // The last incomplete run of 10^8 below 2^32 is drawn again.
  EXPECT_EQ(from({4200000000u, 4294967295u, 12345678}), "12345678");
  // From the system's source: eight digits, and numbers made at once differ.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string n = RoomManager::FriendRoomNumber(&RoomManager::SecureRandomWord);
    ASSERT_EQ(n.size(), 8u);
    EXPECT_TRUE(std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }));
    seen.insert(n);
  }
  EXPECT_GT(seen.size(), 195u);
  // Every digit place takes every value over many draws (the clock would pin some).
  std::array<std::set<char>, 8> places;
  for (int i = 0; i < 2000; ++i) {
    std::string n = RoomManager::FriendRoomNumber(&RoomManager::SecureRandomWord);
    for (int k = 0; k < 8; ++k) places[static_cast<std::size_t>(k)].insert(n[static_cast<std::size_t>(k)]);
  }
  for (const auto& p : places) EXPECT_EQ(p.size(), 10u);
}

class RoomManagerRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomManager::ResetForTests();
    User::ResetForTests();
    Version v;
    v.relay_matching = "7";
    Version::instance = v;
    auto client = std::make_unique<RelayClient>();
    client->Settings().Port = server.port;
    client->Settings().PingIntervalMs = 100;
    RoomManager::UseClient(std::move(client));
    RoomManager::showJoinFailed = [this](const std::string& h, const std::string& b) { failures.push_back(h + "/" + b); };
    engine = std::make_unique<Engine>(backend);
    auto node = std::make_unique<Node>("Rooms");
    manager = node->AddComponent<RoomManager>();
    engine->Root()->AddChild(std::move(node));
    RoomManager::OnRoomFull += [this] { ++roomFull; };
  }
  void TearDown() override {
    engine.reset();
    RoomManager::ResetForTests();
    Version::ResetForTests();
    User::ResetForTests();
  }
  // Frames of the scene (which services the room manager's client) and the
  // other device, until `done`.
  bool Until(const std::function<bool()>& done, std::vector<TestClient*> others = {}, int limitMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
      backend.RunFrames(*engine, 1);
      for (auto* o : others) o->client.Service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void ConnectManager() {
    RoomManager::Client().SetAppVersion(RoomManager::AppVersionString());
    ASSERT_TRUE(RoomManager::Client().Connect());
    ASSERT_TRUE(Until([] { return RoomManager::IsConnectedToMaster; }));
  }
  static std::string Lobby() { return RoomManager::AppVersionString(); }

  RelayServer server;
  HeadlessBackend backend;
  std::unique_ptr<Engine> engine;
  RoomManager* manager = nullptr;
  int roomFull = 0;
  std::vector<std::string> failures;
};

TEST_F(RoomManagerRelay, TheLobbyIsTheEnvironmentAndTheMatchingVersion) {
  const std::string lobby = Lobby();
  ASSERT_FALSE(lobby.empty());
  EXPECT_EQ(lobby.substr(lobby.size() - 2), "-7");
  Version::instance.reset();
  EXPECT_EQ(RoomManager::AppVersionString(), "");
}

TEST_F(RoomManagerRelay, RandomJoinMakesARoomOfTheBandAndTheNextPlayerOfTheBandFillsIt) {
  User self;
  self.level = 20;  // intermediate
  User::Self = self;
  ConnectManager();
  RoomManager::JoinRandomRoom(20);
  ASSERT_TRUE(Until([] { return RoomManager::InRoom(); }));
  EXPECT_EQ(RoomManager::CurrentRoom()->CustomProperties()["matchingKey"], "intermediate");
  EXPECT_TRUE(RoomManager::IsMasterClient());

  // A player of another band does not find it.
  TestClient other(server.port, Lobby());
  TestClient same(server.port, Lobby());
  other.client.Connect();
  same.client.Connect();
  ASSERT_TRUE(Until([&] { return other.rec.Has("connected") && same.rec.Has("connected"); }, {&other, &same}));
  other.client.JoinRandomRoom({{"matchingKey", "advanced"}}, RoomManager::maxPlayer);
  ASSERT_TRUE(Until([&] { return other.rec.Has("randomFailed 32760"); }, {&other, &same}));
  same.client.JoinRandomRoom({{"matchingKey", "intermediate"}}, RoomManager::maxPlayer);
  ASSERT_TRUE(Until([&] { return roomFull == 1; }, {&other, &same}));
  EXPECT_EQ(RoomManager::GetPlayerCount(), 2);
  EXPECT_TRUE(same.rec.Has("joined"));
}

TEST_F(RoomManagerRelay, AFriendRoomIsHiddenAndJoinedByItsNumberWhichIsRoomFullOnBothSides) {
  ConnectManager();
  const std::string number = RoomManager::CreateFriendRoom();
  ASSERT_EQ(number.size(), 8u);
  ASSERT_TRUE(Until([] { return RoomManager::InRoom(); }));
  EXPECT_FALSE(RoomManager::CurrentRoom()->IsVisible());
  EXPECT_EQ(RoomManager::CurrentRoom()->MaxPlayers(), 2);

  TestClient friendDevice(server.port, Lobby());
  friendDevice.client.Connect();
  ASSERT_TRUE(Until([&] { return friendDevice.rec.Has("connected"); }, {&friendDevice}));
  friendDevice.client.JoinRandomRoom({}, 0);  // hidden: not found at random
  ASSERT_TRUE(Until([&] { return friendDevice.rec.Has("randomFailed 32760"); }, {&friendDevice}));
  friendDevice.client.JoinRoom(number);
  ASSERT_TRUE(Until([&] { return roomFull == 1 && friendDevice.rec.Has("joined"); }, {&friendDevice}));
  // Closed after the package: nobody else gets in.
  RoomManager::CloseRoom();
  TestClient third(server.port, Lobby());
  third.client.Connect();
  ASSERT_TRUE(Until([&] { return third.rec.Has("connected") && !RoomManager::CurrentRoom()->IsOpen(); },
                    {&friendDevice, &third}));
  third.client.JoinRoom(number);
  ASSERT_TRUE(Until([&] { return third.rec.Has("joinFailed 32764"); }, {&friendDevice, &third}));
}

TEST_F(RoomManagerRelay, ATakenFriendNumberIsDrawnAgain) {
  ConnectManager();
  TestClient other(server.port, Lobby());
  other.client.Connect();
  ASSERT_TRUE(Until([&] { return other.rec.Has("connected"); }, {&other}));
  // The number this device will draw next is taken.
  std::uint32_t next = 40516273;
  RoomManager::roomNumberWords = [&next] { return next++; };
  const std::string taken = "40516273";
  RoomOptions hidden;
  hidden.MaxPlayers = 2;
  hidden.IsVisible = false;
  other.client.CreateRoom(taken, hidden);
  ASSERT_TRUE(PumpUntil({&other}, [&] { return other.client.InRoom(); }));
  EXPECT_EQ(RoomManager::CreateFriendRoom(), taken);
  ASSERT_TRUE(Until([] { return RoomManager::InRoom(); }, {&other}));
  EXPECT_EQ(RoomManager::CurrentRoom()->Name(), "40516274");  // drawn again
}

TEST(RoomManagerFullRelay, AFullServerEndsTheConnectionInsteadOfRetrying) {
  RoomManager::ResetForTests();
  server::RelayOptions options;
  options.maxRooms = 0;
  RelayServer full(options);
  Version v;
  v.relay_matching = "7";
  Version::instance = v;
  auto client = std::make_unique<RelayClient>();
  client->Settings().Port = full.port;
  RoomManager::UseClient(std::move(client));
  HeadlessBackend backend;
  Engine engine(backend);
  auto node = std::make_unique<Node>("Rooms");
  node->AddComponent<RoomManager>();
  engine.Root()->AddChild(std::move(node));
  RoomManager::Client().SetAppVersion(RoomManager::AppVersionString());
  RoomManager::Client().Connect();
  auto pump = [&](const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end && !done()) {
      backend.RunFrames(engine, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(pump([] { return RoomManager::IsConnectedToMaster; }));
  RoomManager::CreateFriendRoom();
  EXPECT_TRUE(pump([] { return !RoomManager::IsConnected(); }));
  RoomManager::ResetForTests();
  Version::ResetForTests();
}

TEST_F(RoomManagerRelay, AJoinRefusedForAMissingRoomSaysRoomNotFoundAndDisconnects) {
  ConnectManager();
  RoomManager::JoinRoom("00000000");
  ASSERT_TRUE(Until([this] { return !failures.empty() && !RoomManager::IsConnected(); }));
  EXPECT_EQ(failures, (std::vector<std::string>{"Matching Failed/Room Not Found"}));
}

TEST_F(RoomManagerRelay, TwoDevicesPublishingTheNextStartAtOnceBothReadTheFirstValue) {
  ConnectManager();
  const std::string number = RoomManager::CreateFriendRoom();
  ASSERT_TRUE(Until([] { return RoomManager::InRoom(); }));
  TestClient other(server.port, Lobby());
  other.client.Connect();
  ASSERT_TRUE(Until([&] { return other.rec.Has("connected"); }, {&other}));
  other.client.JoinRoom(number);
  ASSERT_TRUE(Until([&] { return other.client.InRoom() && RoomManager::GetPlayerCount() == 2; }, {&other}));

  // Never published: reads as the clock now.
  EXPECT_FALSE(RoomManager::IsAllPlayerAnsweredAt(1));
  // The other device writes first (its own "first writer" request) and this
  // one has seen it land before it writes its own: two connections give no
  // order between their requests otherwise.
  other.client.CurrentRoom()->SetCustomProperties({{"startingTime1", 4242}}, {{"startingTime1", nullptr}});
  other.client.Service();
  ASSERT_TRUE(Until([] { return RoomManager::IsAllPlayerAnsweredAt(1); }, {&other}));
  RoomManager::SendNextStartingTimeToServer(0);
  ASSERT_TRUE(Until([&] {
    return RoomManager::IsAllPlayerAnsweredAt(1) && other.client.CurrentRoom()->CustomProperties().contains("startingTime1");
  }, {&other}));
  // Let any second write land, then both read the same value.
  Until([] { return false; }, {&other}, 300);
  EXPECT_EQ(RoomManager::GetStartingTimeAt(1), 4242);
  EXPECT_EQ(other.client.CurrentRoom()->CustomProperties()["startingTime1"], 4242);
  // Before a rematch every property goes.
  RoomManager::RemoveAllCustomProperties();
  ASSERT_TRUE(Until([] { return !RoomManager::IsAllPlayerAnsweredAt(1); }, {&other}));
}

}  // namespace

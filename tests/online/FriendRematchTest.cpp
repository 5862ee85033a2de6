// Waiting for a friend's rematch in the same room, over a real relay on
// loopback with the shell's dialog layer: the ready event reaches the
// friend, "待機中" waits, and when the friend leaves (or this device loses
// the room) the "接続切れ" notice with the matching body sends the player to
// the title with the room left and both flags cleared. Closing the waiting
// dialog takes the readiness back.
#include <gtest/gtest.h>

#include "RelayFixture.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/headless/HeadlessBackend.h"
#include "match/core/GameMode.h"
#include "online/FriendRematch.h"
#include "online/MatchEventManager.h"
#include "online/RoomManager.h"
#include "platform/AppManager.h"
#include "platform/Const.h"
#include "services/User.h"
#include "services/Version.h"
#include "shell/ModalManager.h"
#include "shell/ModalTemplates.h"
#include "shell/Modals.h"

namespace {

class FriendRematchRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomManager::ResetForTests();
    MatchEventManager::ResetForTests();
    ModalManager::ResetForTests();
    User::ResetForTests();
    Version v;
    v.relay_matching = "7";
    Version::instance = v;
    auto client = std::make_unique<RelayClient>();
    client->Settings().Port = server.port;
    client->Settings().PingIntervalMs = 100;
    RoomManager::UseClient(std::move(client));
    engine = std::make_unique<Engine>(backend);
    Node* managers = engine->Root()->CreateChild("Managers");
    managers->AddComponent<RoomManager>();
    managers->AddComponent<MatchEventManager>();
    host = engine->Root()->CreateChild("Result")->AddComponent<Component>();
    Node* modals = engine->Root()->CreateChild("ModalManager");
    modals->Stretch();
    modals->AddComponent<ModalManager>()->modalTemplates = ModalTemplates::All();
    GameMode::ChangeGameMode(GameMode::Mode::FriendMatchMode);
  }
  void TearDown() override {
    engine.reset();
    ModalManager::ResetForTests();
    MatchEventManager::ResetForTests();
    RoomManager::ResetForTests();
    Version::ResetForTests();
    User::ResetForTests();
    GameMode::ResetForTests();
  }
  bool Until(const std::function<bool()>& done, int limitMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
      backend.RunFrames(*engine, 1);
      friendDevice.client.Service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // This device makes a friend room and the friend joins it.
  void InARoomWithTheFriend() {
    RoomManager::Client().SetAppVersion(RoomManager::AppVersionString());
    ASSERT_TRUE(RoomManager::Client().Connect());
    ASSERT_TRUE(Until([] { return RoomManager::IsConnectedToMaster; }));
    const std::string number = RoomManager::CreateFriendRoom();
    ASSERT_TRUE(Until([] { return RoomManager::InRoom(); }));
    friendDevice.client.Connect();
    ASSERT_TRUE(Until([&] { return friendDevice.rec.Has("connected"); }));
    friendDevice.client.JoinRoom(number);
    ASSERT_TRUE(Until([] { return RoomManager::GetPlayerCount() == 2; }));
  }
  // The friend's copies of this device's readiness events.
  std::vector<bool> ReadinessSeenByFriend() const {
    std::vector<bool> list;
    for (const auto& e : friendDevice.rec.events)
      if (e.Code == MatchEventManager::ReadyForRematchCode) list.push_back(e.CustomData[0].get<bool>());
    return list;
  }
  static MessageModal* TopMessage() {
    if (ModalManager::openedModals.empty()) return nullptr;
    return dynamic_cast<MessageModal*>(ModalManager::openedModals.back().Get());
  }
  static bool TopMessageIs(const char* header, const char* body) {
    MessageModal* m = TopMessage();
    return m && m->headerLabel->text == header && m->bodyLabel->text == body;
  }

  RelayServer server;
  TestClient friendDevice{server.port, Const::EnvironmentName(AppManager::Environment()) + "-7"};
  HeadlessBackend backend;
  std::unique_ptr<Engine> engine;
  Component* host = nullptr;
  FriendRematch rematch;
  int titles = 0;
};

TEST_F(FriendRematchRelay, TheFriendLeavingWhileThisDeviceWaitsSendsItToTheTitle) {
  InARoomWithTheFriend();
  ASSERT_TRUE(rematch.StartWaitingFriend(*host, 0.5, [this] { ++titles; }));
  EXPECT_FALSE(rematch.StartWaitingFriend(*host, 0.5, [this] { ++titles; }));  // once at a time
  EXPECT_TRUE(TopMessageIs(FriendRematch::WaitingHeader, FriendRematch::WaitingBody));
  ASSERT_TRUE(Until([&] { return ReadinessSeenByFriend() == std::vector<bool>{true}; }));
  ASSERT_TRUE(Until([] { return MatchEventManager::isReadyForRematch; }));

  friendDevice.client.Disconnect();
  ASSERT_TRUE(Until([] { return TopMessageIs(FriendRematch::LostHeader, FriendRematch::FriendLeftBody); }));
  EXPECT_TRUE(RoomManager::InRoom());  // the notice comes first; leaving follows its close
  EXPECT_EQ(titles, 0);
  TopMessage()->Close();
  ASSERT_TRUE(Until([&] { return titles == 1 && ModalManager::openedModals.empty(); }));
  EXPECT_FALSE(RoomManager::InRoom());
  EXPECT_FALSE(MatchEventManager::isReadyForRematch);
  EXPECT_FALSE(MatchEventManager::isOppReadyForRematch);
  EXPECT_FALSE(rematch.IsWaiting());
}

TEST_F(FriendRematchRelay, ThisDeviceLosingTheRoomIsToldSoAndClosingTheWaitWithdraws) {
  InARoomWithTheFriend();
  // Withdrawn by the player's own close of the waiting dialog.
  ASSERT_TRUE(rematch.StartWaitingFriend(*host, 0.5, [this] { ++titles; }));
  ASSERT_TRUE(Until([] { return MatchEventManager::isReadyForRematch; }));
  MessageModal* waiting = TopMessage();
  ASSERT_NE(waiting, nullptr);
  waiting->closeButton->Press();
  ASSERT_TRUE(Until([&] { return ReadinessSeenByFriend() == std::vector<bool>{true, false}; }));
  ASSERT_TRUE(Until([] { return !MatchEventManager::isReadyForRematch && ModalManager::openedModals.empty(); }));
  EXPECT_FALSE(rematch.IsWaiting());

  // Waiting again, then this device's own connection goes.
  ASSERT_TRUE(rematch.StartWaitingFriend(*host, 0.5, [this] { ++titles; }));
  RoomManager::Disconnect();
  ASSERT_TRUE(Until([] { return TopMessageIs(FriendRematch::LostHeader, FriendRematch::SelfLostBody); }));
  TopMessage()->Close();
  ASSERT_TRUE(Until([&] { return titles == 1 && ModalManager::openedModals.empty(); }));
}

}  // namespace

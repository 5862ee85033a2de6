// The matching dialogs without any network (the platform's reachability
// says so): random matching says "No internet connection found" and closes
// without reaching for the relay; the friend dialog says "No Internet
// Connection" once, its buttons do nothing, and closing the notice closes
// every dialog. With a network nothing is said.
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "engine/Button.h"
#include "engine/DeviceInfo.h"
#include "engine/Text.h"
#include "match/core/GameMode.h"
#include "online/RoomManager.h"
#include "platform/Reachability.h"
#include "screens/matching/MatchingModals.h"
#include "services/User.h"
#include "shell/ModalManager.h"
#include "shell/ModalTemplates.h"
#include "shell/Modals.h"

namespace {

struct MatchingDialogsTest : ShellFixture {
  SilentAudioOutput output;
  bool network = false;
  void SetUp() override {
    ShellFixture::SetUp();
    ModalManager::ResetForTests();
    RoomManager::ResetForTests();
    User::ResetForTests();
    DeviceInfo::ResetForTests();
    Reachability::ResetForTests();
    Reachability::SetProbe([this] { return network; });
    SetAudioOutput(&output);
    AudioManager::RegisterSilentClips();
    engine->Root()->CreateChild("Audio")->AddComponent<AudioManager>();
    Node* n = engine->Root()->CreateChild("ModalManager");
    n->Stretch();
    auto* modals = n->AddComponent<ModalManager>();
    modals->modalTemplates = ModalTemplates::All();
    for (auto& t : MatchingDialogs::Templates()) modals->modalTemplates.push_back(t);
    User self;
    self.stats.matchCount = 3;  // matching looks for a person, not the first-match bot
    User::Self = self;
    Frames(1);
  }
  void TearDown() override {
    engine.reset();
    ModalManager::ResetForTests();
    RoomManager::ResetForTests();
    User::ResetForTests();
    GameMode::ResetForTests();
    Reachability::ResetForTests();
    SetAudioOutput(nullptr);
    ShellFixture::TearDown();
  }
  // Header and body of each open message dialog, oldest first.
  static std::vector<std::pair<std::string, std::string>> Messages() {
    std::vector<std::pair<std::string, std::string>> list;
    for (auto& m : ModalManager::openedModals)
      if (auto* message = dynamic_cast<MessageModal*>(m.Get()))
        list.emplace_back(message->headerLabel->text, message->bodyLabel->text);
    return list;
  }
  template <typename T>
  static int Count() {
    int n = 0;
    for (auto& m : ModalManager::openedModals)
      if (dynamic_cast<T*>(m.Get())) ++n;
    return n;
  }
  static bool RelayTouched() {
    RelayClient* c = RoomManager::ClientIfAny();
    return c && c->State() != ClientState::Disconnected;
  }
};

using Texts = std::vector<std::pair<std::string, std::string>>;

TEST_F(MatchingDialogsTest, RandomMatchingWithoutNetworkSaysSoAndNeverReachesTheRelay) {
  MatchingDialogs::OpenRandomMatch();
  Frames(2);
  EXPECT_EQ(Messages(), (Texts{{"ERROR", "No internet connection found"}}));
  EXPECT_FALSE(RelayTouched());
  Seconds(1);
  EXPECT_EQ(Count<RandomMatchingModal>(), 0);  // closed
  // Still no bot match: nothing was found, the player was told why.
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::RandomMatchMode));
}

TEST_F(MatchingDialogsTest, FriendDialogWithoutNetworkTellsOnceAndClosingTheNoticeClosesAll) {
  MatchingDialogs::OpenFriendMatch();
  Seconds(0.5);
  EXPECT_EQ(Messages(), (Texts{{"Error", "No Internet Connection"}}));
  auto* friendDialog = dynamic_cast<FriendMatchModal*>(ModalManager::openedModals.front().Get());
  ASSERT_NE(friendDialog, nullptr);
  friendDialog->CreateRoom();
  friendDialog->inputField->SetText("12345678");
  friendDialog->EnterRoom();
  Seconds(0.5);
  EXPECT_FALSE(friendDialog->isConnecting);
  EXPECT_EQ(Count<LoadingModal>(), 0);
  EXPECT_FALSE(RelayTouched());
  EXPECT_EQ(Messages().size(), 1u);  // told once only

  auto* notice = dynamic_cast<MessageModal*>(ModalManager::openedModals.back().Get());
  ASSERT_NE(notice, nullptr);
  notice->closeButton->Press();
  Seconds(1.5);
  EXPECT_TRUE(ModalManager::openedModals.empty());
}

TEST_F(MatchingDialogsTest, WithANetworkTheDialogsSayNothing) {
  network = true;
  MatchingDialogs::OpenFriendMatch();
  Seconds(1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Count<FriendMatchModal>(), 1);
}

}  // namespace

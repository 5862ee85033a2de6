#include "app/GameScreens.h"

#include "app/script/StateProviders.h"

#include <string>

#include "engine/Node.h"
#include "engine/headless/ScriptState.h"
#include "app/NetworkPacing.h"
#include "match/bot/BotMatchStart.h"
#include "online/MatchEventManager.h"
#include "online/RoomManager.h"
#include "online/UnExpectedRecorder.h"
#include "playfield/Block.h"
#include "screens/matching/MatchingModals.h"
#include "services/User.h"
#include "platform/AppManager.h"
#include "screens/main/MainView.h"
#include "screens/practice/PracticeView.h"
#include "shell/Strings.h"
#include "shell/ViewCatalog.h"
#include "shell/ViewManager.h"

namespace {
void StartBotMatch(BotLevel level) {
  BotMatchStart::StartBotMatch(level, [] { ViewManager::ChangeView<MainView>(); });
}
}  // namespace

void GameScreens::Register() {
  ViewCatalog::AddScreen<PracticeView>("Practice", &PracticeView::Build);
  ViewCatalog::AddView(NodeTemplate("Main", &MainView::Build));
  ViewCatalog::AddEntry(Str::BotMatch.Get(), [] { StartBotMatch(BotMatchStart::ChooseBotLevel()); });
  // Development builds choose the bot's strength.
  if (AppManager::Environment() != Const::Environment::Production) {
    const std::pair<const char*, BotLevel> levels[] = {{"Bot insane", BotLevel::insane},
                                                       {"Bot strong", BotLevel::strong},
                                                       {"Bot normal", BotLevel::normal},
                                                       {"Bot week", BotLevel::week},
                                                       {"Bot veryWeek", BotLevel::veryWeek}};
    for (const auto& [label, level] : levels) ViewCatalog::AddEntry(label, [level = level] { StartBotMatch(level); });
  }
  // Online matches: until the title screen has its buttons, the launcher opens the dialogs.
  ViewCatalog::AddEntry("Random match", [] { MatchingDialogs::OpenRandomMatch(); });
  ViewCatalog::AddEntry("Friend match", [] { MatchingDialogs::OpenFriendMatch(); });
  MatchingDialogs::changeToMainView = [] { ViewManager::ChangeView<MainView>(); };
  MatchEventManager::openMatchView = [] { ViewManager::OpenView<MainView>(); };
  Block::sendUsedBlocks = [](const std::vector<int>&) { MatchEventManager::SendUsedBlocksList(); };
  User::interruptedMatchNotice = [] { UnExpectedRecorder::ShowUnexpectedFinish(); };
  // A headless run keeps real time while the relay is connected: the other
  // device and the server clock do.
  NetworkPacing::keepRealTime = [] { return RoomManager::IsConnected() || RoomManager::IsConnecting(); };
  ScriptState::Set("online", [] {
    RelayRoom* room = RoomManager::InRoom() ? RoomManager::CurrentRoom() : nullptr;
    return nlohmann::json{{"connected", RoomManager::IsConnected()},
                          {"inRoom", room != nullptr},
                          {"room", room ? nlohmann::json(room->Name()) : nlohmann::json()},
                          {"players", room ? room->PlayerCount() : 0},
                          {"master", RoomManager::IsMasterClient()}};
  });
  // Leaving a match goes home until the title screen is the home.
  MainView::openTitle = [] { ViewManager::ChangeToFirstView(); };
  StateProviders::InstallMatchKeys();
}

void GameScreens::AddManagers(Node* managers) {
  managers->AddComponent<RoomManager>();
  managers->AddComponent<MatchEventManager>();
}

#include "app/GameScreens.h"

#include <SDL.h>

#include <string>

#include "app/NetworkPacing.h"
#include "app/SinglePlayerScreens.h"
#include "app/script/StateProviders.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/headless/ScriptState.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "match/Progress.h"
#include "match/bot/BotMatchStart.h"
#include "match/bot/CustomBotMatching.h"
#include "match/tutorial/Tutorial.h"
#include "online/MatchEventManager.h"
#include "online/RoomManager.h"
#include "online/UnExpectedRecorder.h"
#include "playfield/Block.h"
#include "screens/matching/MatchingModals.h"
#include "services/User.h"
#include "platform/AppManager.h"
#include "platform/Reachability.h"
#include "platform/SharePlatform.h"
#include "screens/ads/HouseAdClient.h"
#include "screens/launcher/ShellView.h"
#include "screens/main/MainView.h"
#include "screens/main/RareBotModal.h"
#include "screens/practice/PracticeView.h"
#include "screens/profile/ChoiceModals.h"
#include "screens/profile/ProfileView.h"
#include "screens/ranking/RankingView.h"
#include "screens/result/ResultView.h"
#include "services/AdScheduler.h"
#include "screens/settings/ConfigModal.h"
#include "screens/share/ShareImages.h"
#include "screens/stageselect/StageSelectView.h"
#include "screens/title/TitleView.h"
#include "shell/ModalManager.h"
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
  ViewCatalog::AddDialog(NodeTemplate("RareBotModal", &RareBotModal::Build));
  for (NodeTemplate t : MatchingDialogs::Templates()) ViewCatalog::AddDialog(std::move(t));
  CustomBotMatching::showRareBotModal = [](const std::string& header, const std::string& body, const std::string& button,
                                           std::function<void()> onClose) {
    if (auto* m = ModalManager::Open<RareBotModal>()) m->SetValue(header, body, button, std::move(onClose));
  };
  // Online matches: until the title screen has its buttons, the launcher opens the dialogs.
  ViewCatalog::AddEntry("Random match", [] { MatchingDialogs::OpenRandomMatch(); });
  ViewCatalog::AddEntry("Friend match", [] { MatchingDialogs::OpenFriendMatch(); });
  MatchingDialogs::changeToMainView = [] { ViewManager::ChangeView<MainView>(); };
  MatchEventManager::openMatchView = [] { ViewManager::OpenView<MainView>(); };
  Block::sendUsedBlocks = [](const std::vector<int>&) { MatchEventManager::SendUsedBlocksList(); };
  User::interruptedMatchNotice = [] { UnExpectedRecorder::ShowUnexpectedFinish(); };
  UnExpectedRecorder::sendRecord = [] { User::UpdateMatchRecord(); };
  // The notice of an interrupted match is for the home screen (the title, or
  // the launcher of a development build), never the middle of a new match.
  UnExpectedRecorder::isAtHome = [] {
    IView* view = ViewManager::CurrentView();
    return !view || dynamic_cast<TitleView*>(view) || dynamic_cast<ShellView*>(view);
  };
  ViewManager::OnChangeView = [] {
    if (User::Self) UnExpectedRecorder::ShowUnexpectedFinish();
  };
  // A headless run keeps real time while the relay is connected: the other
  // device and the server clock do.
  NetworkPacing::keepRealTime = [] { return RoomManager::IsConnected() || RoomManager::IsConnecting(); };
  ScriptState::Set("online", [] {
    RelayRoom* room = RoomManager::InRoom() ? RoomManager::CurrentRoom() : nullptr;
    return nlohmann::json{{"connected", RoomManager::IsConnected()},
                          {"inRoom", room != nullptr},
                          {"room", room ? nlohmann::json(room->Name()) : nlohmann::json()},
                          {"players", room ? room->PlayerCount() : 0},
                          {"master", RoomManager::IsMasterClient()},
                          {"lobby", RoomManager::AppVersionString()}};
  });
  StateProviders::InstallMatchKeys();
  for (NodeTemplate t : {NodeTemplate("CharacterSelectModal", &CharacterSelectModal::Build),
                         NodeTemplate("BoardSelectModal", &BoardSelectModal::Build),
                         NodeTemplate("StatsModal", &StatsModal::Build), NodeTemplate("ConfigModal", &ConfigModal::Build),
                         NodeTemplate("DebugModal", &DebugModal::Build)})
    ViewCatalog::AddDialog(std::move(t));
  ViewCatalog::AddView(NodeTemplate("Profile", &ProfileView::Build));
  ViewCatalog::AddView(NodeTemplate("Ranking", &RankingView::Build));
  ViewCatalog::AddEntry(Str::Profile.Get(), &ProfileView::Open);
  ViewCatalog::AddEntry(Str::Ranking.Get(), &RankingView::Open);
  ViewCatalog::AddEntry(Str::Settings.Get(), [] { ConfigModal::Open(); });
  ViewCatalog::AddEntry("Share: match result", [] { ShareImages::ShareMatchResult(Progress::IsWin()); });
  ViewCatalog::AddEntry("Share: challenge", [] { ShareImages::ShareChallenge(); });

  // The share pictures are made by the off-screen renderer; the clipboard is
  // SDL's (none in a headless run: the text is then saved beside the picture).
  SharePlatform::renderToPng = [](const Node* node, int w, int h, const std::string& path) {
    return RenderToPng(node, w, h, path);
  };
  SharePlatform::setClipboardText = [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; };

  // The title is the home: the single-player screens, then the title's and
  // result's ways to the other screens.
  SinglePlayerScreens::Register();
  // The title reports the ranking and profile choices itself (once).
  TitleView::openRanking = [] { ViewManager::ChangeView<RankingView>(); };
  // A match start shows the interstitial a finished match reserved, first.
  TitleView::openRandomMatch = [] { AdScheduler::RunReservedInterstitial([] { MatchingDialogs::OpenRandomMatch(); }); };
  TitleView::openFriendMatch = [] { AdScheduler::RunReservedInterstitial([] { MatchingDialogs::OpenFriendMatch(); }); };
  ResultAnimationManager::requestStoreReview = [] {
    if (Review::ShouldAsk()) Review::RequestReview();
  };
  TitleView::openProfile = [] { ViewManager::ChangeView<ProfileView>(); };
  TitleView::openSettings = [] { ConfigModal::Open(); };
  // Their back buttons lead to the title, also in a development build
  // (whose first view is the launcher).
  auto toTitle = [] { ViewManager::ChangeView<TitleView>(); };
  ProfileView::openTitle = toTitle;
  RankingView::openTitle = toTitle;
  ConfigModal::playTutorial = [] { Tutorial::PlayTutorial(false, [] { ViewManager::ChangeView<MainView>(); }); };
  ResultView::share = [] { ShareImages::ShareMatchResult(Progress::IsWin()); };
  StageSelectView::shareChallenge = [] { ShareImages::ShareChallenge(); };
  // Play again after a random or bot match searches for a person again.
  ResultView::openRandomMatching = [] { MatchingDialogs::OpenRandomMatch(); };
}

void GameScreens::CheckVersionAtStartUp() {
  if (!AppManager::DevelopmentAidsShown()) return;
  RoomManager::fetchVersionAtStart = true;
  TitleView::openFirstTime = false;
}

void GameScreens::AddToScene(Node* managers) {
  HouseAdClient::Install(managers);
  if (Node* root = managers->Parent() ? managers->Parent()->Parent() : nullptr) ScreenShotCanvas::Install(root);
}

void GameScreens::AddManagers(Node* managers) {
  managers->AddComponent<RoomManager>();
  managers->AddComponent<MatchEventManager>();
  // A service on this machine needs no network (the relay has its host).
  Reachability::SetServiceHost(RoomManager::Client().Settings().Host);
}

#include "app/GameScreens.h"

#include "app/script/StateProviders.h"

#include <string>

#include "match/bot/BotMatchStart.h"
#include "platform/AppManager.h"
#include "screens/main/MainView.h"
#include "screens/practice/PracticeView.h"
#include "screens/ads/HouseAdClient.h"
#include "screens/profile/ChoiceModals.h"
#include "screens/profile/ProfileView.h"
#include "screens/ranking/RankingView.h"
#include "shell/ModalManager.h"
#include "screens/settings/ConfigModal.h"
#include "screens/share/ShareImages.h"
#include "engine/Engine.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "match/Progress.h"
#include "platform/SharePlatform.h"
#include <SDL.h>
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
  // Leaving a match goes home until the title screen is the home.
  MainView::openTitle = [] { ViewManager::ChangeToFirstView(); };
  StateProviders::InstallMatchKeys();
  // Until the title screen is the home, the launcher reaches these.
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
}

void GameScreens::AddToScene(Node* managers, Node* modals) {
  HouseAdClient::Install(managers);
  if (auto* m = modals->GetComponent<ModalManager>()) {
    m->modalTemplates.push_back(NodeTemplate("CharacterSelectModal", &CharacterSelectModal::Build));
    m->modalTemplates.push_back(NodeTemplate("BoardSelectModal", &BoardSelectModal::Build));
    m->modalTemplates.push_back(NodeTemplate("StatsModal", &StatsModal::Build));
    m->modalTemplates.push_back(NodeTemplate("ConfigModal", &ConfigModal::Build));
    m->modalTemplates.push_back(NodeTemplate("DebugModal", &DebugModal::Build));
  }
  if (Node* root = managers->Parent() ? managers->Parent()->Parent() : nullptr) ScreenShotCanvas::Install(root);
}

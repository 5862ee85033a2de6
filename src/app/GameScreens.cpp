#include "app/GameScreens.h"

#include "app/script/StateProviders.h"

#include <string>

#include "match/bot/BotMatchStart.h"
#include "match/bot/CustomBotMatching.h"
#include "screens/main/RareBotModal.h"
#include "shell/ModalManager.h"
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
  // Leaving a match goes home until the title screen is the home.
  MainView::openTitle = [] { ViewManager::ChangeToFirstView(); };
  ViewCatalog::AddDialog(NodeTemplate("RareBotModal", &RareBotModal::Build));
  CustomBotMatching::showRareBotModal = [](const std::string& header, const std::string& body, const std::string& button,
                                           std::function<void()> onClose) {
    if (auto* m = ModalManager::Open<RareBotModal>()) m->SetValue(header, body, button, std::move(onClose));
  };
  StateProviders::InstallMatchKeys();
}

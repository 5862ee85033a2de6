#include "app/SinglePlayerScreens.h"

#include "screens/main/MainView.h"
#include "screens/result/ResultView.h"
#include "screens/stageselect/StageSelectView.h"
#include "screens/title/TitleView.h"
#include "shell/ViewManager.h"

namespace {
void ToTitle() { ViewManager::ChangeView<TitleView>(); }
// Leaving a match goes home, the first view: the title in a player's build,
// the launcher (where the match was started) in development builds.
void ToHome() { ViewManager::ChangeToFirstView(); }
void ToMain() { ViewManager::ChangeView<MainView>(); }
void ToStageSelect() { ViewManager::ChangeView<StageSelectView>(); }
}  // namespace

void SinglePlayerScreens::Register() {
  RegisterTitleScreen();
  RegisterStageSelectScreen();
  RegisterResultScreen();
  TitleView::openMainView = &ToMain;
  TitleView::openStageSelect = &ToStageSelect;
  StageSelectView::openTitle = &ToTitle;
  StageSelectView::openMainView = &ToMain;
  MainView::openStageSelect = &ToStageSelect;
  ResultView::openTitle = &ToTitle;
  ResultView::openMainView = &ToMain;
  MainView::openTitle = &ToHome;
  MainView::onMatchFinished = [](const MatchEnding::Outcome& outcome) {
    ViewManager::ChangeView<ResultView>([outcome](ResultView& v) { v.SetOutcome(outcome); });
  };
}

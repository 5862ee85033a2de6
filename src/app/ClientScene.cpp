/*
 * Assembles the client's node tree in one pass and hands it to the engine. Build installs the
 * service hooks, then hangs managers, views, dialogs and the tap effect as sibling branches under
 * one detached "Client" node, and attaches that node to the root last. The view and dialog lists
 * are copied from ViewCatalog while it runs, so GameScreens::Register has to fill the catalog
 * beforehand.
 */
#include "app/ClientScene.h"

#include "app/GameScreens.h"
#include "app/ServiceWiring.h"
#include "screens/launcher/ShellView.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "online/UnExpectedRecorder.h"
#include "platform/AnalyticsManager.h"
#include "platform/AppManager.h"
#include "platform/CanvasScalerManager.h"
#include "platform/Dev.h"
#include "platform/Initializer.h"
#include "shell/ScreenHelpers.h"
#include "shell/AudioManager.h"
#include "shell/ModalManager.h"
#include "shell/ModalTemplates.h"
#include "shell/ViewCatalog.h"
#include "shell/ViewManager.h"
#include "shell/ViewTransition.h"
#include "shell/ScreenBuilder.h"
#include "app/GameScreens.h"

namespace ClientScene {

Node* Build(Engine& engine) {
  // Before any manager wakes: the request runner reads its stored tokens and
  // the start-up reads the configuration when they do.
  ServiceWiring::Install(engine);

  auto client = std::make_unique<Node>("Client");
  client->Stretch();

  Node* managers = client->CreateChild("Managers");
  managers->Stretch();
  managers->AddComponent<AppManager>();
  managers->AddComponent<AudioManager>();
  ServiceWiring::AddManagers(engine, managers);
  GameScreens::AddManagers(managers);
  // The User::Initialize hook this component uses was set by ServiceWiring::Install above.
  managers->AddComponent<Initializer>();

  Node* viewRoot = client->CreateChild("ViewManager");
  viewRoot->Stretch();
  Node* wrapper = viewRoot->CreateChild("MainWrapper");
  wrapper->Stretch();
  Node* cover = Ui::Add(viewRoot, Ui::Image("Fade", Color::FromRgb(0x14161C)));
  auto* coverGroup = cover->AddComponent<AlphaGroup>();
  coverGroup->alpha = 0;
  // At rest the cover is fully transparent and lets touches through to the views beneath it;
  // ViewTransition gets this group to fade.
  coverGroup->blocksRaycasts = false;
  auto* transition = viewRoot->AddComponent<ViewTransition>();
  transition->fadeImage = coverGroup;
  auto* views = viewRoot->AddComponent<ViewManager>();
  views->mainWrapper = wrapper;
  // The first view is home: the title in a player's build, the launcher (with
  // an entry per screen) in development builds.
  if (!AppManager::DevelopmentAidsShown())
    for (const auto& t : ViewCatalog::Views())
      if (t.Name() == "Title") views->viewTemplates.push_back(t);
  views->viewTemplates.push_back(NodeTemplate("ShellView", &ShellView::Build));
  views->viewTemplates.push_back(NodeTemplate("ShellSecondView", &ShellSecondView::Build));
  // Order matters, as the first template is home. A player's build gets Title, ShellView,
  // ShellSecondView, then the whole catalog with Title in it again; a development build starts at
  // ShellView.
  for (const auto& t : ViewCatalog::Views()) views->viewTemplates.push_back(t);

  Node* modals = client->CreateChild("ModalManager");
  modals->Stretch();
  auto* dialogs = modals->AddComponent<ModalManager>();
  dialogs->modalTemplates = ModalTemplates::All();
  for (const auto& t : ViewCatalog::Dialogs()) dialogs->modalTemplates.push_back(t);
  // The game's own dialogs and the advert networks.
  GameScreens::AddToScene(managers);

  // Above everything: the tap ripple.
  Node* effects = client->CreateChild("TapEffect");
  effects->Stretch();
  // The ripple lies over the whole scene, so it must pass touches on or it would take taps meant
  // for the views and dialogs.
  Node* ripple = Ui::Add(effects, Ui::Image("Ripple", Color{1, 1, 1, 0.8f}).PassTouches().Size({140, 140}));
  effects->AddComponent<TapEffect>()->particleSystem = ripple;

  auto* scaler = client->AddComponent<CanvasScaler>();
  auto* scalerManager = client->AddComponent<CanvasScalerManager>();
  scalerManager->canvasScaler = scaler;
  scalerManager->mainWrapper = wrapper;

  // Ownership moves to the root here; the raw node and component pointers wired above stay valid
  // because the nodes themselves do not move.
  return engine.Root()->AddChild(std::move(client));
}

void ResetForTests() {
  ViewManager::ResetForTests();
  ModalManager::ResetForTests();
  AudioManager::ResetForTests();
  AppManager::ResetForTests();
  // This also clears the start options, so a test that needs them calls SetStartOptions again
  // before its next Build.
  ServiceWiring::ResetForTests();
  UnExpectedRecorder::ResetForTests();
}

}  // namespace ClientScene

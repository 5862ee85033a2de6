#include "app/ClientScene.h"

#include "app/ShellView.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "platform/AnalyticsManager.h"
#include "platform/AppManager.h"
#include "platform/CanvasScalerManager.h"
#include "platform/Dev.h"
#include "platform/Initializer.h"
#include "ui/ScreenHelpers.h"
#include "ui/AudioManager.h"
#include "ui/ModalManager.h"
#include "ui/ModalTemplates.h"
#include "ui/ViewCatalog.h"
#include "ui/ViewManager.h"
#include "ui/ViewTransition.h"
#include "ui/Widgets.h"

namespace ClientScene {

Node* Build(Engine& engine) {
  auto client = std::make_unique<Node>("Client");
  client->Stretch();

  Node* managers = client->CreateChild("Managers");
  managers->Stretch();
  managers->AddComponent<AppManager>();
  managers->AddComponent<AudioManager>();
  managers->AddComponent<Initializer>();

  Node* viewRoot = client->CreateChild("ViewManager");
  viewRoot->Stretch();
  Node* wrapper = viewRoot->CreateChild("MainWrapper");
  wrapper->Stretch();
  Image* cover = Widgets::Panel(viewRoot, "Fade", Color::FromRgb(0x14161C));
  auto* coverGroup = cover->GetNode()->AddComponent<AlphaGroup>();
  coverGroup->alpha = 0;
  coverGroup->blocksRaycasts = false;
  auto* transition = viewRoot->AddComponent<ViewTransition>();
  transition->fadeImage = coverGroup;
  auto* views = viewRoot->AddComponent<ViewManager>();
  views->mainWrapper = wrapper;
  views->viewTemplates.push_back(NodeTemplate("ShellView", &ShellView::Build));
  views->viewTemplates.push_back(NodeTemplate("ShellSecondView", &ShellSecondView::Build));
  for (const auto& t : ViewCatalog::Views()) views->viewTemplates.push_back(t);

  Node* modals = client->CreateChild("ModalManager");
  modals->Stretch();
  modals->AddComponent<ModalManager>()->modalTemplates = ModalTemplates::All();

  // Above everything: the tap ripple.
  Node* effects = client->CreateChild("TapEffect");
  effects->Stretch();
  Image* ripple = Widgets::Box(effects, "Ripple", {140, 140}, {0, 0}, Color{1, 1, 1, 0.8f});
  ripple->raycastTarget = false;
  effects->AddComponent<TapEffect>()->particleSystem = ripple->GetNode();

  auto* scaler = client->AddComponent<CanvasScaler>();
  auto* scalerManager = client->AddComponent<CanvasScalerManager>();
  scalerManager->canvasScaler = scaler;
  scalerManager->mainWrapper = wrapper;

  return engine.Root()->AddChild(std::move(client));
}

void ResetForTests() {
  ViewManager::ResetForTests();
  ModalManager::ResetForTests();
  AudioManager::ResetForTests();
  AppManager::ResetForTests();
}

}  // namespace ClientScene

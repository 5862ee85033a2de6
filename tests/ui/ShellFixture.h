#pragma once
// A headless engine with the shell's managers: a view manager with its
// cover and content area, a dialog layer, and an audio manager. Views and
// dialogs under test are registered by the test before Build().

#include <gtest/gtest.h>

#include <memory>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Time.h"
#include "engine/headless/HeadlessBackend.h"
#include "platform/AppManager.h"
#include "ui/AudioClipRegistry.h"
#include "ui/AudioManager.h"
#include "ui/UiSettings.h"
#include "ui/ViewManager.h"
#include "ui/ViewTransition.h"

struct ShellFixture : ::testing::Test {
  HeadlessBackend backend{60};
  std::unique_ptr<Engine> engine;
  ViewManager* views = nullptr;
  ViewTransition* transition = nullptr;
  AlphaGroup* cover = nullptr;
  Node* wrapper = nullptr;
  Node* viewRoot = nullptr;

  void SetUp() override {
    ViewManager::ResetForTests();
    AudioManager::ResetForTests();
    AppManager::ResetForTests();
    UiSettings::ResetForTests();
    AudioClipRegistry::ResetForTests();
    Debug::ResetForTests();
    engine = std::make_unique<Engine>(backend);
  }
  void TearDown() override {
    engine.reset();
    ViewManager::ResetForTests();
    AudioManager::ResetForTests();
    AppManager::ResetForTests();
  }

  // The view manager tree, with templates given; Start runs on the first frame.
  void BuildViews(std::vector<NodeTemplate> templates) {
    auto root = std::make_unique<Node>("ViewManager");
    root->Stretch();
    wrapper = root->CreateChild("MainWrapper");
    wrapper->Stretch();
    Node* fade = root->CreateChild("Fade");
    fade->Stretch();
    fade->AddComponent<Image>();
    cover = fade->AddComponent<AlphaGroup>();
    cover->alpha = 0;
    cover->blocksRaycasts = false;
    transition = root->AddComponent<ViewTransition>();
    transition->fadeImage = cover;
    views = root->AddComponent<ViewManager>();
    views->mainWrapper = wrapper;
    views->viewTemplates = std::move(templates);
    viewRoot = engine->Root()->AddChild(std::move(root));
  }

  void Frames(int n) { backend.RunFrames(*engine, n); }
  void Seconds(double s) { backend.RunSeconds(*engine, s); }
};

#pragma once
// A headless engine with the shell's managers: a view manager with its
// cover and content area, a dialog layer, and an audio manager. Views and
// dialogs under test are registered by the test before Build().

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Time.h"
#include "engine/headless/HeadlessBackend.h"
#include "platform/AppManager.h"
#include "engine/DataFolder.h"
#include "engine/Resources.h"
#include "engine/StoredSettings.h"
#include "shell/AudioManager.h"
#include "shell/ViewManager.h"
#include "shell/ViewTransition.h"

struct ShellFixture : ::testing::Test {
  HeadlessBackend backend{60};
  std::unique_ptr<Engine> engine;
  std::string dataFolder;
  ViewManager* views = nullptr;
  ViewTransition* transition = nullptr;
  AlphaGroup* cover = nullptr;
  Node* wrapper = nullptr;
  Node* viewRoot = nullptr;

  void SetUp() override {
    ViewManager::ResetForTests();
    AudioManager::ResetForTests();
    AppManager::ResetForTests();
    // Settings and data in a folder of this test's own.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dataFolder = ::testing::TempDir() + "bf-shell-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                 info->name();
    std::filesystem::remove_all(dataFolder);
    std::filesystem::create_directories(dataFolder);
    DataFolder::SetPath(dataFolder);
    StoredSettings::ResetForTests();
    StoredSettings::SetFilePath(dataFolder + "/settings.json");
    Resources::ResetForTests();
    Debug::ResetForTests();
    engine = std::make_unique<Engine>(backend);
  }
  void TearDown() override {
    engine.reset();
    ViewManager::ResetForTests();
    AudioManager::ResetForTests();
    AppManager::ResetForTests();
    StoredSettings::ResetForTests();
    DataFolder::ResetForTests();
    std::filesystem::remove_all(dataFolder);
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

// The client scene headless: the launcher opens every dialog kind and
// changes views with every transition kind.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/ClientScene.h"
#include "app/ShellView.h"
#include "engine/DataFolder.h"
#include "engine/Engine.h"
#include "engine/StoredSettings.h"
#include "engine/headless/HeadlessBackend.h"
#include "platform/AnalyticsManager.h"
#include "ui/AudioManager.h"
#include "ui/ModalManager.h"
#include "ui/ViewCatalog.h"
#include "ui/ViewManager.h"

namespace {
class ExtraView : public BaseView {
 public:
  void Initialize() override {}
  static std::unique_ptr<Node> Build() {
    auto n = std::make_unique<Node>("ExtraView");
    n->Stretch();
    n->AddComponent<ExtraView>();
    return n;
  }
};

struct ClientFixture : ::testing::Test {
  std::string folder = ::testing::TempDir() + "bf-client-test";
  HeadlessBackend backend;
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    std::filesystem::remove_all(folder);
    DataFolder::SetPath(folder);
    StoredSettings::ResetForTests();
    StoredSettings::SetFilePath(folder + "/settings.json");
    AnalyticsManager::SetOutputPath(folder + "/analytics.jsonl");
    ClientScene::ResetForTests();
    ViewCatalog::ResetForTests();
    AudioManager::RegisterSilentClips();
    ViewCatalog::AddScreen<ExtraView>("Practice", &ExtraView::Build);  // a screen's one-line registration
    engine = std::make_unique<Engine>(backend);
    ClientScene::Build(*engine);
    backend.RunSeconds(*engine, 1);
  }
  void TearDown() override {
    engine.reset();
    ClientScene::ResetForTests();
    ViewCatalog::ResetForTests();
    StoredSettings::ResetForTests();
    DataFolder::ResetForTests();
    AnalyticsManager::ResetForTests();
    std::filesystem::remove_all(folder);
  }
  bool Tap(const std::string& path) { return backend.Tap(*engine, "Client/ViewManager/MainWrapper/" + path); }
};
}  // namespace

TEST_F(ClientFixture, EveryDialogButtonOpensADialogThatCloses) {
  const char* buttons[] = {"Message", "Confirm", "Loading", "Simple",       "FAQ",
                           "License", "Privacy", "Terms",   "FirstMessage", "Rules"};
  for (const char* b : buttons) {
    SCOPED_TRACE(b);
    ASSERT_TRUE(Tap(std::string("ShellView/Dialogs/") + b));
    backend.RunSeconds(*engine, 0.4);
    ASSERT_TRUE(ModalManager::IsOpened());
    ModalManager::CloseAll();
    backend.RunSeconds(*engine, 2.5);  // the loading dialog closes by itself too
    EXPECT_FALSE(ModalManager::IsOpened());
  }
}

TEST_F(ClientFixture, EveryTransitionButtonChangesViewAndBack) {
  const char* kinds[] = {"DiffuseAndContract", "NomalsFade", "SlideToLeft", "SlideToRight", "SlideToFront",
                         "SlideToBack"};
  for (const char* k : kinds) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(Tap(std::string("ShellView/Transitions/") + k));
    backend.RunSeconds(*engine, 1);
    EXPECT_EQ(ViewManager::CurrentView()->Origin()->Name(), "ShellSecondView");
    ASSERT_TRUE(Tap("ShellSecondView/Back"));
    backend.RunSeconds(*engine, 1);
    EXPECT_EQ(ViewManager::CurrentView()->Origin()->Name(), "ShellView");
  }
  ASSERT_TRUE(Tap("ShellView/Screens/Practice"));
  backend.RunSeconds(*engine, 1);
  EXPECT_EQ(ViewManager::CurrentView()->Origin()->Name(), "ExtraView");
}

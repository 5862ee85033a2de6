// The client scene headless: the launcher opens every dialog kind and
// changes views with every transition kind.

#include "ClientSceneFixture.h"
#include "screens/launcher/ShellView.h"
#include "shell/ViewManager.h"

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

// The launcher once the player's record has arrived (the first start
// creates it behind the waiting dialog).
struct ClientFixture : apptest::ClientScene {
  void SetUp() override {
    ViewCatalog::ResetForTests();
    ViewCatalog::AddScreen<ExtraView>("Practice", &ExtraView::Build);  // a screen's one-line registration
    apptest::ClientScene::SetUp();
    Run(0.1);
    transport.Answer(200, apptest::Envelope("launcher-user"));
    Run(0.9);
    ASSERT_TRUE(User::Self);
    ASSERT_FALSE(ModalManager::IsOpened());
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

/*
 * Gives each test its own engine on a headless backend of 60 frames a second, where time moves
 * only when a helper runs frames. SetUp clears the managers' static state, points files, service
 * dialogs, HTTP and audio at the fixture, then builds the view layer and the dialog layer. A test
 * adds its view template, opens it, taps and runs time on, then reads the view, the captured
 * effects or the recorded messages. TearDown destroys the engine before it clears the same
 * statics, so the nodes end while that state still stands.
 */
#pragma once
// The single-player screens in a headless scene: view manager with its
// cover and transitions, the dialog layer with the shell's and the stage
// select's dialogs, the audio manager (effects captured), the request
// runner over a transport the test answers, and settings in a folder of the
// test's own. Views are opened over a blank first view.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AudioCapture.h"
#include "PlayfieldFixture.h"
#include "ServiceTestSupport.h"
#include "engine/Button.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Text.h"
#include "engine/headless/ScriptState.h"
#include "match/AnimationManager.h"
#include "platform/AnalyticsManager.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "match/bot/Bot.h"
#include "match/solo/SoloRecords.h"
#include "screens/stageselect/StageSelectView.h"
#include "shell/BaseView.h"
#include "shell/Const.h"
#include "shell/ModalManager.h"
#include "shell/ModalTemplates.h"
#include "shell/Modals.h"
#include "shell/ScreenBuilder.h"
#include "shell/ViewCatalog.h"
#include "shell/ViewManager.h"
#include "shell/ViewTransition.h"

namespace single {

class BlankView : public BaseView {
 public:
  void Initialize() override {}
  static std::unique_ptr<Node> Build() {
    BlankView* view = nullptr;
    return Ui::Screen("Blank", view);
  }
};

inline std::string Clip(Const::SE se) { return Const::SEdictionary.at(se); }

struct SingleFixture : ::testing::Test {
  HeadlessBackend backend{60};
  std::unique_ptr<Engine> engine;
  test::FakeTransport transport;
  std::filesystem::path dir;
  ViewManager* views = nullptr;
  std::vector<test::ShownMessage> serviceMessages;
  std::vector<std::string> openedUrls;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep test processes running side by side out of each
    // other's folder.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("bf-single-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DataFolder::SetPath(dir.string());
    StoredSettings::ResetForTests();
    StoredSettings::SetFilePath((dir / "settings.json").string());
    ResetAll();
    // Comes after ResetAll, which resets AnalyticsManager too.
    AnalyticsManager::SetOutputPath((dir / "analytics.jsonl").string());
    ServicePresenter presenter;
    presenter.showMessage = [this](const std::string& h, const std::string& b, std::function<void()> onClose) {
      // The message is only recorded and its onClose kept; a test that needs the close to happen
      // calls it itself.
      serviceMessages.push_back({h, b, std::move(onClose)});
    };
    presenter.openURL = [this](const std::string& url) { openedUrls.push_back(url); };
    presenter.closeAllModals = [] { ModalManager::CloseAll(); };
    ServiceDialogs::SetPresenter(presenter);
    Http::SetTransport(&transport);
    InstallAudioCapture();
    engine = std::make_unique<Engine>(backend);
    InstallAudioManager(*engine);
    Node* managers = engine->Root()->CreateChild("Managers");
    managers->AddComponent<ApiManager>();
    BuildViews();
    // Added after the view manager, so the dialogs lie over the views. PlayHost moves its nodes
    // below this one for the same reason.
    Node* modals = engine->Root()->CreateChild("ModalManager");
    modals->Stretch();
    auto* mm = modals->AddComponent<ModalManager>();
    mm->modalTemplates = ModalTemplates::All();
    for (auto& t : StageSelectModalTemplates()) mm->modalTemplates.push_back(t);
    Frames(2);
  }
  void TearDown() override {
    engine.reset();
    RemoveAudioCapture();
    ResetAll();
    StoredSettings::ResetForTests();
    DataFolder::ResetForTests();
    std::filesystem::remove_all(dir);
  }
  // Runs at both ends of a test, so state left by some other fixture does no harm either.
  // StoredSettings and DataFolder are not in the list, because SetUp has already pointed them at
  // dir when it calls this; TearDown resets them separately.
  void ResetAll() {
    ResetPlayfieldStatics();
    ViewManager::ResetForTests();
    ModalManager::ResetForTests();
    ViewCatalog::ResetForTests();
    ApiManager::ResetForTests();
    User::ResetForTests();
    Version::ResetForTests();
    ServiceDialogs::ResetForTests();
    ServiceConfig::ResetForTests();
    AppEnvironment::ResetForTests();
    DeviceInfo::ResetForTests();
    Application::ResetForTests();
    Http::ResetForTests();
    PushTimer::ResetForTests();
    Progress::ResetForTests();
    Timer::ResetForTests();
    Bot::ResetForTests();
    AnimationManager::ResetForTests();
    SoloRecords::ResetForTests();
    AnalyticsManager::ResetForTests();
    ScriptState::ResetForTests();
  }
  void BuildViews() {
    auto root = std::make_unique<Node>("ViewManager");
    root->Stretch();
    Node* wrapper = root->CreateChild("MainWrapper");
    wrapper->Stretch();
    // A later sibling than the wrapper, so the cover lies over the views. It starts invisible and
    // lets taps through.
    Node* fade = root->CreateChild("Fade");
    fade->Stretch();
    fade->AddComponent<Image>();
    auto* cover = fade->AddComponent<AlphaGroup>();
    cover->alpha = 0;
    cover->blocksRaycasts = false;
    auto* transition = root->AddComponent<ViewTransition>();
    transition->fadeImage = cover;
    views = root->AddComponent<ViewManager>();
    views->mainWrapper = wrapper;
    views->viewTemplates = {NodeTemplate("Blank", &BlankView::Build)};
    engine->Root()->AddChild(std::move(root));
  }
  void AddView(const NodeTemplate& t) { views->viewTemplates.push_back(t); }

  // The view's template must have been added before. The wait outlasts the transition, so 0.8 s of
  // game time have gone by on return. Gives null when no view of type T came up.
  template <typename T>
  T* Open(std::function<void(T&)> setup = nullptr) {
    IView* v = ViewManager::OpenView<T>(&ViewTransition::DiffuseAndContract, std::move(setup));
    Seconds(0.8);
    return dynamic_cast<T*>(v);
  }

  void Frames(int n) { backend.RunFrames(*engine, n); }
  void Seconds(double s) { backend.RunSeconds(*engine, s); }
  // Frames until `done` holds, for at most `seconds` of game time.
  template <typename F>
  bool RunUntil(F done, double seconds) {
    // The condition is asked before the first frame, so one that already holds costs no time.
    for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) Frames(1);
    return done();
  }
  // A real tap on the button's centre, then a few frames.
  void Tap(Button* b) {
    // A null button fails the test but leaves only this helper; the test's next lines still run.
    ASSERT_NE(b, nullptr);
    backend.TapAt(*engine, b->GetNode()->WorldPosition());
    Frames(2);
  }
  // The next tap the one-second guard accepts.
  void Tap2(Button* b) {
    // These 1.1 s pass for everything on the screen, so running timers and animations move on
    // before the tap.
    Seconds(1.1);
    Tap(b);
  }
  // Counts since the captured effects were last cleared, which is left to the test.
  int Played(Const::SE se) {
    int n = 0;
    for (const auto& e : CapturedEffects())
      if (e == Clip(se)) ++n;
    return n;
  }
  // The dialog opened last, or null when none is open, when it is already gone, or when it is not
  // a T.
  template <typename T>
  T* Top() {
    if (ModalManager::openedModals.empty()) return nullptr;
    BaseModal* m = ModalManager::openedModals.back().Get();
    return m ? dynamic_cast<T*>(m) : nullptr;
  }
  // Screenshot folder: BF_SCREENSHOT_DIR, else "screenshots" here.
  static std::filesystem::path ShotDir() {
    const char* wanted = std::getenv("BF_SCREENSHOT_DIR");
    auto d = wanted && *wanted ? std::filesystem::path(wanted) : std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(d);
    return d;
  }
};

}  // namespace single

// Views: the single-instance rule, placement, the change timeline with the
// cover, each transition kind's start and end state, margins.

#include <string>
#include <vector>

#include "ShellFixture.h"
#include "engine/Button.h"
#include "shell/BaseView.h"
#include "shell/ModalManager.h"
#include "shell/ModalTemplates.h"
#include "shell/Modals.h"
#include "shell/ComponentExtensions.h"
#include "shell/InterfaceUtils.h"
#include "shell/SetParentWithReset.h"

namespace {
std::vector<std::string> g_log;

// The stamp is engine time with three decimals. That rounding to a millisecond is why the tests
// compare times with a tolerance rather than for equality.
void Note(const std::string& what) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "@%.3f", Time::realtimeSinceStartup);
  g_log.push_back(what + buf);
}

// One view class per N. View1 and View2 are distinct types, so ChangeView and OpenView can name
// them as template arguments, and each has its own initialized counter.
template <int N>
class TestView : public BaseView {
 public:
  static inline int initialized = 0;
  // Counts and logs the call, then hooks the four open and close callbacks. The lambdas copy name
  // because they run long after this local string is gone.
  void Initialize() override {
    ++initialized;
    std::string name = "V" + std::to_string(N);
    Note(name + ".Initialize");
    OnStartOpen = [name] { Note(name + ".StartOpen"); };
    OnFinishOpen = [name] { Note(name + ".FinishOpen"); };
    OnStartClose = [name] { Note(name + ".StartClose"); };
    OnFinishClose = [name] { Note(name + ".FinishClose"); };
  }
  static std::unique_ptr<Node> Build() {
    auto n = std::make_unique<Node>("View" + std::to_string(N));
    n->SetAnchors({0, 0}, {1, 1});
    n->SetOffsetMin({13, 17});  // placement must reset these to fill the wrapper
    n->AddComponent<TestView<N>>();
    n->AddComponent<Image>();
    return n;
  }
};
using View1 = TestView<1>;
using View2 = TestView<2>;
class Unregistered : public BaseView {
 public:
  void Initialize() override {}
};

// The order matters: the first template is the view that opens by itself at start.
std::vector<NodeTemplate> Templates() {
  return {NodeTemplate("View1", &View1::Build), NodeTemplate("View2", &View2::Build)};
}

struct ViewFixture : ShellFixture {
  void SetUp() override {
    ShellFixture::SetUp();
    g_log.clear();
    // The counters are static and would otherwise carry over from the test before.
    View1::initialized = View2::initialized = 0;
  }
};

// Prefix match, so an entry can be looked up without knowing its time stamp.
bool Contains(const std::string& entry) {
  for (auto& e : g_log)
    if (e.rfind(entry, 0) == 0) return true;
  return false;
}
double At(const std::string& entry) {
  for (auto& e : g_log)
    if (e.rfind(entry + "@", 0) == 0) return std::stod(e.substr(entry.size() + 1));
  return -1;
}
}  // namespace

// The first view does not exist right after BuildViews; it takes one frame to appear. Build gave
// the view offsets of 13 and 17, so OffsetMin of zero shows that placement reset them.
TEST_F(ViewFixture, FirstTemplateOpensAtStartFillingTheWrapper) {
  BuildViews(Templates());
  EXPECT_EQ(ViewManager::CurrentView(), nullptr);
  Frames(1);
  ASSERT_NE(ViewManager::CurrentView(), nullptr);
  Node* v = ViewManager::CurrentView()->Origin();
  EXPECT_EQ(v->Name(), "View1");
  EXPECT_EQ(v->Parent(), wrapper);
  EXPECT_EQ(v->OffsetMin(), Vec2(0, 0));
  EXPECT_EQ(v->Size(), wrapper->Size());
  EXPECT_EQ(View1::initialized, 1);
  EXPECT_EQ(transition->Body(), v);
}

// With no templates the start logs an error instead of opening a view. A later ChangeView has
// nothing to close, so it must not build its target either, which View2's counter of 0 shows.
TEST_F(ViewFixture, EmptyTemplateListLogsAndOpensNothing) {
  BuildViews({});
  Frames(2);
  EXPECT_EQ(ViewManager::CurrentView(), nullptr);
  EXPECT_GE(Debug::ErrorCount(), 1);
  // Changing with no current view does nothing.
  ViewManager::ChangeView<View2>();
  Seconds(1);
  EXPECT_EQ(ViewManager::CurrentView(), nullptr);
  EXPECT_EQ(View2::initialized, 0);
}

// Timeline from the call: the cover fades in for 0.3 s, the views are swapped, OnStartOpen follows
// one frame later, and OnFinishOpen 0.4 s after that. The whole change takes about 0.3 + 0.017 +
// 0.4 = 0.72 s, inside the 0.85 s this test runs.
TEST_F(ViewFixture, ChangeViewFollowsTheCoverTimeline) {
  BuildViews(Templates());
  Seconds(1);  // first view fully open
  EXPECT_FLOAT_EQ(cover->alpha, 0);
  EXPECT_FALSE(cover->blocksRaycasts);
  // Drops the entries from View1's own opening; the order check at the end compares the whole log.
  g_log.clear();
  double t0 = Time::realtimeSinceStartup;
  Node* old = ViewManager::CurrentView()->Origin();

  ViewManager::ChangeView<View2>();
  EXPECT_TRUE(Contains("V1.StartClose"));
  EXPECT_TRUE(cover->blocksRaycasts);
  // Half of the 0.3 s fade, so alpha should be near 0.5; the wide bounds leave room for easing and
  // frame steps.
  Seconds(0.15);
  EXPECT_GT(cover->alpha, 0.2f);
  EXPECT_LT(cover->alpha, 0.8f);
  EXPECT_EQ(ViewManager::CurrentView()->Origin(), old);  // still the closing view
  Seconds(0.2);
  // At 0.3 s: old view closed and removed, new one built under the opaque cover.
  EXPECT_NEAR(At("V1.FinishClose") - t0, 0.3, 0.02);
  // The new view is built only when the old one has finished closing, so both entries carry nearly
  // the same time.
  EXPECT_NEAR(At("V2.Initialize") - t0, 0.3, 0.02);
  EXPECT_LT(At("V1.FinishClose"), 1e9);
  EXPECT_EQ(ViewManager::CurrentView()->Origin()->Name(), "View2");
  EXPECT_EQ(engine->Find("ViewManager/MainWrapper/View1"), nullptr);
  // One frame after the open starts: OnStartOpen; the fade starts 0.1 s later.
  EXPECT_NEAR(At("V2.StartOpen") - At("V2.Initialize"), 1.0 / 60, 0.002);
  // Only 0.35 s have passed. The fade out starts at about 0.3 + 0.017 + 0.1 = 0.42 s, so the cover
  // must still block.
  EXPECT_TRUE(cover->blocksRaycasts);
  Seconds(0.5);
  EXPECT_NEAR(At("V2.FinishOpen") - At("V2.StartOpen"), 0.4, 0.02);
  EXPECT_FLOAT_EQ(cover->alpha, 0);
  EXPECT_FALSE(cover->blocksRaycasts);
  // Order of the whole change.
  std::vector<std::string> order;
  // Cuts each entry at "@", so only the names and their order are compared.
  for (auto& e : g_log) order.push_back(e.substr(0, e.find('@')));
  EXPECT_EQ(order, (std::vector<std::string>{"V1.StartClose", "V1.FinishClose", "V2.Initialize", "V2.StartOpen",
                                             "V2.FinishOpen"}));
}

// The first tap proves that the button can be reached at this point. Only then does an unchanged
// count after ChangeView show that the cover took the second tap.
TEST_F(ViewFixture, CoverBlocksTouchesDuringTheChange) {
  BuildViews(Templates());
  Seconds(1);
  Node* v = ViewManager::CurrentView()->Origin();
  int taps = 0;
  v->AddComponent<Button>()->onClick += [&] { ++taps; };
  backend.TapAt(*engine, {0, 0});
  EXPECT_EQ(taps, 1);
  ViewManager::ChangeView<View2>();
  backend.TapAt(*engine, {0, 0});
  EXPECT_EQ(taps, 1);
}

// The second change arrives three frames, 0.05 s, into the first one's 0.3 s close. The first
// target is still built once, and View1 is built twice: at start and for the second change. A
// single child in the wrapper shows that no replaced view stays behind.
TEST_F(ViewFixture, TwoQuickChangesEachOpenTheirTargetAndTheLastWins) {
  BuildViews(Templates());
  Seconds(1);
  ViewManager::ChangeView<View2>();
  Frames(3);
  ViewManager::ChangeView<View1>();
  Seconds(1.5);
  EXPECT_EQ(View2::initialized, 1);
  EXPECT_EQ(View1::initialized, 2);
  EXPECT_EQ(ViewManager::CurrentView()->Origin()->Name(), "View1");
  EXPECT_EQ(wrapper->ChildCount(), 1);
  EXPECT_FALSE(cover->blocksRaycasts);
  EXPECT_FLOAT_EQ(cover->alpha, 0);
}

// OpenView skips the close phase: the new view is current when the call returns. The old node is
// inactive and out of the tree at once, but its memory lasts until the frame ends, so the Ref can
// still be read before Frames(1) and is empty after it.
TEST_F(ViewFixture, OpenViewReplacesAtOnceAndUnknownTypesAreReported) {
  BuildViews(Templates());
  Seconds(1);
  Ref<Node> old(ViewManager::CurrentView()->Origin());
  ViewManager::OpenView<View2>();
  EXPECT_EQ(ViewManager::CurrentView()->Origin()->Name(), "View2");
  EXPECT_FALSE(old->ActiveSelf());  // hidden at once, freed with the frame
  EXPECT_EQ(engine->Find("ViewManager/MainWrapper/View1"), nullptr);
  Frames(1);
  EXPECT_FALSE(old);
  // The error count is cumulative, so the check compares against the value just before the call.
  int errors = Debug::ErrorCount();
  EXPECT_EQ(ViewManager::OpenView<Unregistered>(), nullptr);
  EXPECT_EQ(Debug::ErrorCount(), errors + 1);
  EXPECT_EQ(ViewManager::CurrentView()->Origin()->Name(), "View2");
}

// One transition kind with the state expected on the first frame of its opening and at the end of
// its closing. An opening ends at position 0 and scale 1 for every kind, so that state needs no
// field.
struct KindCase {
  const char* name;
  ViewTransition::OpenKind open;
  ViewTransition::CloseKind close;
  Vec2 openStartPos, openStartScale;
  Vec2 closeEndPos, closeEndScale;
};

// Only x is compared: every y position in the table is 0, and every scale is the same on both
// axes.
TEST_F(ViewFixture, EachTransitionKindStartsAndEndsWhereItShould) {
  const KindCase cases[] = {
      {"DiffuseAndContract", &ViewTransition::DiffuseAndContract, &ViewTransition::DiffuseAndContract, {0, 0},
       {1, 1}, {0, 0}, {1, 1}},
      {"NomalsFade", &ViewTransition::NomalsFade, &ViewTransition::NomalsFade, {0, 0}, {1, 1}, {0, 0}, {1, 1}},
      {"SlideToLeft", &ViewTransition::SlideToLeft, &ViewTransition::SlideToLeft, {-60, 0}, {1, 1}, {60, 0}, {1, 1}},
      {"SlideToRight", &ViewTransition::SlideToRight, &ViewTransition::SlideToRight, {60, 0}, {1, 1}, {-60, 0},
       {1, 1}},
      {"SlideToFront", &ViewTransition::SlideToFront, &ViewTransition::SlideToFront, {0, 0}, {0.8f, 0.8f}, {0, 0},
       {1.2f, 1.2f}},
      {"SlideToBack", &ViewTransition::SlideToBack, &ViewTransition::SlideToBack, {0, 0}, {1.2f, 1.2f}, {0, 0},
       {0.8f, 0.8f}},
  };
  BuildViews(Templates());
  Seconds(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds a fresh View1 each round, so the end state left by the previous kind's close cannot
    // leak into this one.
    ViewManager::OpenView<View1>(c.open);
    Node* v = ViewManager::CurrentView()->Origin();
    Frames(1);  // the kind runs one frame after the open starts
    EXPECT_NEAR(v->LocalPosition().x, c.openStartPos.x, 0.01);
    EXPECT_NEAR(v->LocalScale().x, c.openStartScale.x, 0.01);
    // Just over the 0.4 s an opening takes.
    Seconds(0.45);
    EXPECT_NEAR(v->LocalPosition().x, 0, 0.01);
    EXPECT_NEAR(v->LocalScale().x, 1, 0.01);
    EXPECT_FALSE(cover->blocksRaycasts);

    // Close: the view ends at the kind's end state under the opaque cover.
    bool finished = false;
    // Calls the transition directly rather than ChangeView, so no new view replaces this one and v
    // can still be read after the close has finished.
    transition->CloseStart(ViewManager::CurrentView(), c.close, [&] { finished = true; });
    Seconds(0.31);
    EXPECT_TRUE(finished);
    EXPECT_NEAR(v->LocalPosition().x, c.closeEndPos.x, 0.01);
    EXPECT_NEAR(v->LocalScale().x, c.closeEndScale.x, 0.01);
    EXPECT_FLOAT_EQ(cover->alpha, 1);
  }
}

// Samples the opening at 0.1 s of delay plus 0.15 s, halfway through the 0.3 s fade. Scale and
// alpha must both be strictly between their end values, which shows that the view grows during the
// fade and not before or after it.
TEST_F(ViewFixture, SlideToFrontOpensAtFourFifthsAndGrowsWhileTheCoverClears) {
  BuildViews(Templates());
  Seconds(1);
  ViewManager::OpenView<View2>(&ViewTransition::SlideToFront);
  Node* v = ViewManager::CurrentView()->Origin();
  Frames(1);
  EXPECT_NEAR(v->LocalScale().x, 0.8, 1e-4);
  Seconds(0.1 + 0.15);
  EXPECT_GT(v->LocalScale().x, 0.85f);
  EXPECT_LT(v->LocalScale().x, 1.0f);
  EXPECT_GT(cover->alpha, 0.0f);
  EXPECT_LT(cover->alpha, 1.0f);
}

// The side margin depends on height over width: 1500 / 1000 = 1.5 gets none, while 2048 / 1536 =
// 1.33 gets 100. The top and bottom margins come from the banner flags, which have to be set
// before SetMargin is called.
TEST_F(ViewFixture, MarginsFollowScreenShapeAndBanners) {
  BuildViews(Templates());
  struct Case {
    Vec2 screen;
    bool top, bottom;
    float side, topMargin, bottomMargin;
  } cases[] = {
      {{1080, 1920}, false, false, 0, 0, 0},
      {{1000, 1500}, false, false, 0, 0, 0},    // exactly 1.5: not squat
      {{1536, 2048}, false, false, 100, 0, 0},  // tablet
      {{1080, 2400}, true, true, 0, 180, 100},  // not iOS: no notch inset
  };
  for (const auto& c : cases) {
    AppManager::SetScreenSizeOverride(c.screen);
    ViewManager::TopBannerIsOn = c.top;
    ViewManager::BottomBannerIsOn = c.bottom;
    ViewManager::SetMargin();
    EXPECT_FLOAT_EQ(ViewManager::SideMargin(), c.side);
    EXPECT_FLOAT_EQ(ViewManager::TopMargin(), c.topMargin);
    EXPECT_EQ(wrapper->OffsetMin(), Vec2(c.side, c.bottomMargin));
    // OffsetMax is measured from the top right corner, so insets on those sides are negative: a
    // top margin of 180 gives y = -180.
    EXPECT_EQ(wrapper->OffsetMax(), Vec2(-c.side, -c.topMargin));
  }
  // The last case left a 1080 x 2400 screen; the canvas size is expected to stay 1080 x 1920 all
  // the same.
  EXPECT_EQ(ViewManager::CanvasSize(), Vec2(1080, 1920));
}

namespace {
class Probe : public Component {};
class Solo : public SingletonComponent<Solo> {};
// Not a Component itself, so a search for it has to go through the components that also implement
// it.
struct IMarker {
  virtual ~IMarker() = default;
};
class Marked : public Component, public IMarker {};
}  // namespace

// A second instance does not replace the first: it is marked for destruction and leaves its node
// on the next frame. After ResetForTests, Instance falls back to searching the scene; with no
// instance there, it returns null and logs one error.
TEST_F(ViewFixture, SingletonKeepsTheFirstAndFindsOneInTheScene) {
  Node* a = engine->Root()->CreateChild("A");
  Solo* first = a->AddComponent<Solo>();
  Solo* second = engine->Root()->CreateChild("B")->AddComponent<Solo>();
  EXPECT_EQ(Solo::Instance(), first);
  EXPECT_TRUE(second->IsDestroyPending());
  Frames(1);
  EXPECT_TRUE(engine->Find("B")->Components().empty());  // only the component went
  Solo::ResetForTests();
  EXPECT_EQ(Solo::Instance(), first);  // found by searching the scene
  a->DestroyImmediate();
  int errors = Debug::ErrorCount();
  EXPECT_EQ(Solo::Instance(), nullptr);
  EXPECT_EQ(Debug::ErrorCount(), errors + 1);
  // Leaves no static state behind for the next test.
  Solo::ResetForTests();
}

// The child starts with a position, scale and rotation of its own, so the zeros and ones
// afterwards prove a reset. The parent sits at 50, 50 to show that the child is placed relative to
// it and does not keep its old place in the scene.
TEST_F(ViewFixture, UtilitiesReparentAndFindByInterface) {
  Node* parent = engine->Root()->CreateChild("Parent");
  parent->SetLocalPosition({50, 50});
  Node* child = engine->Root()->CreateChild("Child");
  child->SetLocalPosition({7, 9});
  child->SetLocalScale(3);
  child->SetLocalRotation(45);
  EXPECT_EQ(SetParentWithReset(child, parent), child);
  EXPECT_EQ(child->Parent(), parent);
  EXPECT_EQ(child->LocalPosition(), Vec2(0, 0));
  EXPECT_EQ(child->LocalScale(), Vec2(1, 1));
  EXPECT_EQ(child->LocalRotation(), 0);

  auto* probe = child->AddComponent<Probe>();
  EXPECT_FALSE(ComponentExtensions::HasComponent<Marked>(probe));
  Marked* m = ComponentExtensions::GetOrAddComponent<Marked>(probe);
  // A second call must return the component already there instead of adding another.
  EXPECT_EQ(ComponentExtensions::GetOrAddComponent<Marked>(probe), m);
  EXPECT_TRUE(ComponentExtensions::HasComponent<Marked>(probe));
  Node* hidden = engine->Root()->CreateChild("Hidden");
  hidden->AddComponent<Marked>();
  // An inactive node's component is not reported, so the search finds only the one on child.
  hidden->SetActive(false);
  auto found = InterfaceUtils::FindObjectOfInterfaces<IMarker>();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], static_cast<IMarker*>(m));
}

namespace {
// A view that takes input before it opens and answers the back action.
class InputView : public BaseView {
 public:
  // Static because ChangeView builds the view itself; the test can read what Initialize saw
  // without holding the instance.
  static inline std::vector<std::string> seen;
  std::string input;
  int backs = 0;
  void Initialize() override { seen.push_back("Initialize with " + input); }
  // Returning true reports the back action as handled.
  bool OnBack() override {
    ++backs;
    return true;
  }
  static std::unique_ptr<Node> Build() {
    auto n = std::make_unique<Node>("InputView");
    n->AddComponent<InputView>();
    return n;
  }
};
}  // namespace

// The setup function runs on the new view before its Initialize, so the recorded text already
// contains "record 42". Comparing the whole vector also shows that Initialize ran just once.
TEST_F(ViewFixture, ChangeViewHandsItsInputToTheNewViewBeforeItOpens) {
  InputView::seen.clear();
  BuildViews({NodeTemplate("View1", &View1::Build), NodeTemplate("InputView", &InputView::Build)});
  Frames(1);
  ViewManager::ChangeView<InputView>([](InputView& v) { v.input = "record 42"; });
  Seconds(1.5);
  ASSERT_EQ(InputView::seen, std::vector<std::string>{"Initialize with record 42"});
  auto* shown = dynamic_cast<InputView*>(ViewManager::CurrentView());
  ASSERT_TRUE(shown);
  // Without a setup function the view opens as before.
  ViewManager::OpenView<InputView>();
  Frames(1);
  // The second InputView is a new object with an empty input; nothing is carried over from the
  // first.
  EXPECT_EQ(InputView::seen.back(), "Initialize with ");
}

// Back is offered to an open dialog first and reaches the view only when none is open. The three
// dialogs react differently: the message closes, the loading dialog stays, and the confirmation
// runs its second callback.
TEST_F(ViewFixture, BackGoesToTheNewestDialogFirstThenToTheView) {
  BuildViews({NodeTemplate("InputView", &InputView::Build)});
  auto modals = std::make_unique<Node>("ModalManager");
  modals->Stretch();
  auto* manager = modals->AddComponent<ModalManager>();
  manager->modalTemplates = ModalTemplates::All();
  engine->Root()->AddChild(std::move(modals));
  Frames(1);
  auto* view = dynamic_cast<InputView*>(ViewManager::CurrentView());
  ASSERT_TRUE(view);

  // Escape with a message open closes the message, not the view.
  ModalManager::Open<MessageModal>()->SetValue(ModalMessage("Error", "x"));
  Seconds(0.4);
  backend.PressKey(*engine, Key::Escape);
  Seconds(0.4);
  EXPECT_FALSE(ModalManager::IsOpened());
  EXPECT_EQ(view->backs, 0);
  // A waiting dialog keeps the back action to itself and stays.
  ModalManager::Open<LoadingModal>();
  Seconds(0.4);
  // True although the dialog stays open: the action counts as handled, so it is not passed on to
  // the view.
  EXPECT_TRUE(ViewManager::Back());
  Seconds(0.4);
  EXPECT_TRUE(ModalManager::IsModalOpened<LoadingModal>());
  EXPECT_EQ(view->backs, 0);
  ModalManager::CloseAll();
  Seconds(0.4);
  // A confirmation answers "no".
  bool denied = false;
  ModalManager::Open<ConfirmModal>()->SetValue(ModalMessage("Q", "?"), [] {}, [&] { denied = true; });
  Seconds(0.4);
  ViewManager::Back();
  Seconds(0.4);
  EXPECT_TRUE(denied);
  // With no dialog the view handles it.
  backend.PressKey(*engine, Key::Escape);
  // Exactly one call in the whole test, so none of the earlier back actions reached the view.
  EXPECT_EQ(view->backs, 1);
}

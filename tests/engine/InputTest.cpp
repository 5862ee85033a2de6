// Pointer routing: hit-testing topmost first, alpha groups, inactive nodes,
// raycast filters, clipping, drag events and their order; keys and text entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/ScrollView.h"
#include "engine/Toggle.h"
#include "engine/headless/HeadlessBackend.h"

namespace {
// Drives the engine with injected touches, keys and text through a headless backend, then checks
// the outcome. Probe components append "Node.event" strings to this shared list, so its order is
// the order in which handlers ran across all nodes; other tests read hit-test results or component
// state directly. The list outlives a single test, so the fixture empties it in SetUp, and tests
// with several phases clear it again before the input they want to judge. Injected events take
// effect when frames are run.
std::vector<std::string> g_events;

// Implements the whole set of pointer and drag handlers, so a node carrying it records each stage
// of a gesture. lastDelta keeps the delta of the latest begin or drag event.
class Probe : public Component,
              public IPointerDownHandler,
              public IPointerUpHandler,
              public IPointerClickHandler,
              public IBeginDragHandler,
              public IDragHandler,
              public IEndDragHandler {
 public:
  Vec2 lastDelta;
  void OnPointerDown(PointerEventData&) override { g_events.push_back(GetNode()->Name() + ".down"); }
  void OnPointerUp(PointerEventData&) override { g_events.push_back(GetNode()->Name() + ".up"); }
  void OnPointerClick(PointerEventData&) override { g_events.push_back(GetNode()->Name() + ".click"); }
  void OnBeginDrag(PointerEventData& e) override {
    g_events.push_back(GetNode()->Name() + ".begin");
    lastDelta = e.delta;
  }
  void OnDrag(PointerEventData& e) override {
    g_events.push_back(GetNode()->Name() + ".drag");
    lastDelta = e.delta;
    // Without this the node would stay at its start, and a release after a long drag would miss it
    // and give no click.
    GetNode()->SetWorldPosition(e.position);  // follows the pointer
  }
  void OnEndDrag(PointerEventData&) override { g_events.push_back(GetNode()->Name() + ".end"); }
};

// The engine holds on to the backend it is built with, so backend must stay declared before it.
struct InputFixture : ::testing::Test {
  HeadlessBackend backend;
  Engine engine{backend};
  void SetUp() override { g_events.clear(); }
  Node* Box(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
    Node* n = parent->CreateChild(name);
    n->SetSize(size);
    n->SetLocalPosition(pos);
    // The Image is what makes the box a target for touches; nodes made with CreateChild alone have
    // none. The position is relative to the parent.
    n->AddComponent<Image>();
    return n;
  }
};
}  // namespace

TEST_F(InputFixture, TopmostTargetTakesTheTouchAndBlockedOrInactiveOnesAreSkipped) {
  Node* back = Box(engine.Root(), "Back", {0, 0}, {400, 400});
  back->AddComponent<Probe>();
  Node* front = Box(engine.Root(), "Front", {100, 0}, {400, 400});
  front->AddComponent<Probe>();

  // Back spans x from -200 to 200 and Front from -100 to 300, so x = 150 lies in both.
  backend.TapAt(engine, {150, 0});  // overlap: the later sibling is on top
  EXPECT_EQ(g_events, (std::vector<std::string>{"Front.down", "Front.up", "Front.click"}));

  struct Case {
    const char* what;
    std::function<void()> change;
    std::string expected;
  };
  auto* group = front->AddComponent<AlphaGroup>();
  // The cases build on each other: each change applies to the state left by the one before, so
  // reordering them alters the expected results.
  const Case cases[] = {
      {"sibling order", [&] { front->SetAsFirstSibling(); }, "Back.click"},
      {"back on top again", [&] { front->SetAsLastSibling(); }, "Front.click"},
      {"group lets touches through", [&] { group->blocksRaycasts = false; }, "Back.click"},
      {"group blocks again", [&] { group->blocksRaycasts = true; }, "Front.click"},
      {"inactive", [&] { front->SetActive(false); }, "Back.click"},
      {"active", [&] { front->SetActive(true); }, "Front.click"},
      {"not a raycast target", [&] { front->GetComponent<Image>()->raycastTarget = false; }, "Back.click"},
  };
  for (const Case& c : cases) {
    c.change();
    g_events.clear();
    backend.TapAt(engine, {150, 0});
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(g_events.empty()) << c.what;
    // The click comes last in a tap, so the last entry names the node that took the whole gesture.
    EXPECT_EQ(g_events.back(), c.expected) << c.what;
  }
}

TEST_F(InputFixture, AGroupAboveBlocksEverythingBelowItAndCoversSwallowTouches) {
  Node* panel = engine.Root()->CreateChild("Panel");
  panel->Stretch();
  auto* group = panel->AddComponent<AlphaGroup>();
  Node* b = Box(panel, "Button", {0, 0}, {200, 100});
  auto* button = b->AddComponent<Button>();
  int clicks = 0;
  button->onClick += [&] { ++clicks; };

  group->interactable = false;  // touches hit, the button refuses
  backend.Tap(engine, "Panel/Button");
  EXPECT_EQ(clicks, 0);
  group->interactable = true;
  backend.Tap(engine, "Panel/Button");
  EXPECT_EQ(clicks, 1);

  // A full-screen cover without handlers above swallows the tap.
  Node* cover = Box(engine.Root(), "Cover", {0, 0}, {1080, 1920});
  // A group with its default settings still blocks, so the count stays at 1 until blocksRaycasts
  // is turned off.
  auto* coverGroup = cover->AddComponent<AlphaGroup>();
  backend.Tap(engine, "Panel/Button");
  EXPECT_EQ(clicks, 1);
  coverGroup->blocksRaycasts = false;
  backend.Tap(engine, "Panel/Button");
  EXPECT_EQ(clicks, 2);
}

TEST_F(InputFixture, HitTestingFollowsScaleRotationAndClipping) {
  Node* n = Box(engine.Root(), "Rotated", {0, 0}, {400, 100});
  n->SetLocalRotation(90);  // now 100 wide, 400 tall
  auto& events = engine.Events();
  // Unrotated, the box reaches only 50 up and 200 sideways, so both this hit and the miss below
  // would be reversed if rotation were ignored.
  EXPECT_EQ(events.RaycastTop({0, 150}), n);
  EXPECT_EQ(events.RaycastTop({150, 0}), nullptr);
  n->SetLocalRotation(0);
  // Half of 400 is 200 wide, so the edge lies at x = 100, between the two points tried.
  n->SetLocalScale(0.5f);
  EXPECT_EQ(events.RaycastTop({90, 0}), n);
  EXPECT_EQ(events.RaycastTop({110, 0}), nullptr);

  Node* clip = engine.Root()->CreateChild("Clip");
  clip->SetSize({100, 100});
  clip->SetLocalPosition({300, 300});
  // The mask leaves x and y from 250 to 350 open to touches, while Inner itself spans 100 to 500.
  clip->AddComponent<RectMask>();
  Node* inner = Box(clip, "Inner", {0, 0}, {400, 400});
  EXPECT_EQ(events.RaycastTop({300, 300}), inner);
  EXPECT_EQ(events.RaycastTop({380, 300}), nullptr);  // inside Inner, outside the mask
}

TEST_F(InputFixture, DragEventsInOrderAndClickOnlyWhenReleasedOnTheSameHandler) {
  Node* piece = Box(engine.Root(), "Piece", {0, 0}, {100, 100});
  auto* probe = piece->AddComponent<Probe>();
  // Three steps over 300 units move 100 each, which is the lastDelta expected below. The first
  // step gives both begin and drag.
  backend.DragFromTo(engine, {0, 0}, {0, 300}, 3);
  // Released over the piece (it follows the pointer): up, click, end.
  EXPECT_EQ(g_events, (std::vector<std::string>{"Piece.down", "Piece.begin", "Piece.drag", "Piece.drag",
                                                "Piece.drag", "Piece.up", "Piece.click", "Piece.end"}));
  EXPECT_EQ(probe->lastDelta, (Vec2{0, 100}));
  EXPECT_NEAR(piece->WorldPosition().y, 300, 1e-3);

  // A small movement below the threshold is a tap, not a drag.
  g_events.clear();
  // The piece now rests at y = 300, so the new gesture has to start there.
  backend.DragFromTo(engine, {0, 300}, {5, 300}, 1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Piece.down", "Piece.up", "Piece.click"}));
}

TEST_F(InputFixture, WithoutMultiTouchASecondFingerIsIgnoredUntilLifted) {
  Node* a = Box(engine.Root(), "A", {-200, 0}, {100, 100});
  a->AddComponent<Probe>();
  Node* b = Box(engine.Root(), "B", {200, 0}, {100, 100});
  b->AddComponent<Probe>();
  using P = InputEvent::Type;
  // Finger 0 drags A; finger 1 goes down on B and moves while 0 is held.
  auto twoFingers = [&] {
    // Probe moves its node while dragging, so both boxes go back to their start before each round.
    a->SetLocalPosition({-200, 0});
    b->SetLocalPosition({200, 0});
    g_events.clear();
    backend.Inject(InputEvent::Pointer(P::PointerDown, {-200, 0}, 0));
    backend.Inject(InputEvent::Pointer(P::PointerDown, {200, 0}, 1));
    // Runs a frame between the presses and the moves, so that both fingers are down before either
    // moves.
    backend.RunFrames(engine, 1);
    for (int i = 1; i <= 3; ++i) {
      backend.Inject(InputEvent::Pointer(P::PointerMove, {-200, 40.0f * i}, 0));
      backend.Inject(InputEvent::Pointer(P::PointerMove, {200, 40.0f * i}, 1));
      backend.RunFrames(engine, 1);
    }
    backend.Inject(InputEvent::Pointer(P::PointerUp, {-200, 120}, 0));
    backend.RunFrames(engine, 1);
    // Finger 1 is still down after 0 lifted: it stays ignored to its end.
    backend.Inject(InputEvent::Pointer(P::PointerMove, {200, 160}, 1));
    backend.Inject(InputEvent::Pointer(P::PointerUp, {200, 160}, 1));
    backend.RunFrames(engine, 1);
    // Returns B's events alone, while g_events keeps A's for the check after the second round.
    std::vector<std::string> b;
    for (const auto& e : g_events)
      if (e.rfind("B.", 0) == 0) b.push_back(e);
    return b;
  };
  ASSERT_TRUE(engine.Events().multiTouchEnabled);
  // Four drags: three moves while finger 0 is held, and the one to y = 160 after it lifted.
  EXPECT_EQ(twoFingers(), (std::vector<std::string>{"B.down", "B.begin", "B.drag", "B.drag", "B.drag", "B.drag",
                                                    "B.up", "B.click", "B.end"}));
  engine.Events().multiTouchEnabled = false;
  // B gets nothing at all, not even the up or click after finger 0 has gone, because its press was
  // ignored.
  EXPECT_EQ(twoFingers(), std::vector<std::string>{});
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "A.end"), g_events.end());
  // OnDrag would have moved B, so its unchanged position confirms that no drag reached it.
  EXPECT_EQ(b->WorldPosition(), (Vec2{200, 0}));
  // One finger at a time still works, whatever its number.
  g_events.clear();
  backend.Inject(InputEvent::Pointer(P::PointerDown, {200, 0}, 1));
  backend.Inject(InputEvent::Pointer(P::PointerUp, {200, 0}, 1));
  backend.RunFrames(engine, 1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"B.down", "B.up", "B.click"}));
}

TEST_F(InputFixture, DragStartingOnAButtonInsideAScrollViewScrollsAndCancelsTheClick) {
  Node* view = Box(engine.Root(), "View", {0, 0}, {400, 400});
  auto* scroll = view->AddComponent<ScrollView>();
  Node* content = view->CreateChild("Content");
  // Anchored and pivoted at the top edge, the content is as wide as the view and 1000 tall.
  // Anchored y = 0 therefore shows its top, and growing y scrolls towards its end.
  content->SetAnchors({0, 1}, {1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, 1000});
  content->SetAnchoredPosition({0, 0});
  scroll->content = content;
  // Inertia would let the content glide on after release and spoil the exact positions checked
  // below.
  scroll->inertia = false;
  Node* b = Box(content, "Button", {0, -100}, {200, 100});
  auto* button = b->AddComponent<Button>();
  int clicks = 0;
  button->onClick += [&] { ++clicks; };
  Vec2 start = HeadlessBackend::CenterOf(b);
  // The press lands on the button, but the drag belongs to the scroll view, which moves by the
  // full 200 and leaves the button unpressed and unclicked.
  backend.DragFromTo(engine, start, start + Vec2{0, 200}, 4);
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(content->AnchoredPosition().y, 200, 1e-3);
  EXPECT_FALSE(button->IsPressed());
  // Cannot scroll past the end of the content.
  backend.DragFromTo(engine, {0, 0}, {0, 1500}, 4);
  // The content is 1000 tall in a view of 400, so scrolling ends at 600, though 200 + 1500 was
  // asked for. Normalized y = 0 is that end.
  EXPECT_NEAR(content->AnchoredPosition().y, 600, 1e-3);
  EXPECT_NEAR(scroll->NormalizedPosition().y, 0, 1e-3);
  // Clipped: the part of the content outside the view takes no touches.
  EXPECT_EQ(engine.Events().RaycastTop(HeadlessBackend::CenterOf(b)), nullptr);
  // With clipping off, the same button at the same place outside the view can be hit again.
  scroll->SetClipping(false);
  EXPECT_EQ(engine.Events().RaycastTop(HeadlessBackend::CenterOf(b)), b);
}

TEST_F(InputFixture, InputFieldTakesTextUpToItsLimitAndEndsEditOnReturnOrTapElsewhere) {
  Node* f = Box(engine.Root(), "Field", {0, 0}, {400, 80});
  auto* field = f->AddComponent<InputField>();
  Node* label = f->CreateChild("Text");
  field->textComponent = label->AddComponent<Text>();
  field->characterLimit = 5;
  std::vector<std::string> ended;
  field->onEndEdit += [&](const std::string& s) { ended.push_back(s); };
  // Gives the later tap something to hit well away from the field, which reaches only 40 up from
  // the centre.
  Box(engine.Root(), "Elsewhere", {0, 500}, {100, 100});

  backend.Tap(engine, "Field");
  EXPECT_TRUE(field->IsFocused());
  EXPECT_TRUE(backend.TextInputActive());
  backend.TypeText(engine, "ab");
  backend.TypeText(engine, "かきくけこ");  // cut at 5 code points, never inside one
  // The limit counts code points, not bytes: two letters leave room for three kana, though each of
  // those takes three bytes in UTF-8.
  EXPECT_EQ(field->GetText(), "abかきく");
  EXPECT_EQ(backend.ReadText(engine, "Field/Text"), "abかきく");
  backend.PressKey(engine, Key::Backspace);
  // Backspace removes one whole code point, again not one byte.
  EXPECT_EQ(field->GetText(), "abかき");
  backend.PressKey(engine, Key::Return);
  // Return reports the text once and also closes text input.
  EXPECT_EQ(ended, std::vector<std::string>{"abかき"});
  EXPECT_FALSE(backend.TextInputActive());

  backend.Tap(engine, "Field");
  // Focusing again keeps the old text, so x is appended to it.
  backend.TypeText(engine, "x");
  backend.Tap(engine, "Elsewhere");
  // Losing focus to a tap ends the edit just as Return does.
  EXPECT_EQ(ended.back(), "abかきx");
  backend.TypeText(engine, "ignored");
  EXPECT_EQ(field->GetText(), "abかきx");
}

TEST_F(InputFixture, TogglesInAGroupAreExclusive) {
  Node* g = engine.Root()->CreateChild("Group");
  auto* group = g->AddComponent<ToggleGroup>();
  Toggle* a = Box(g, "A", {-200, 0}, {100, 100})->AddComponent<Toggle>();
  Toggle* b = Box(g, "B", {200, 0}, {100, 100})->AddComponent<Toggle>();
  // Membership comes from SetGroup; being children of the group's node only gives the toggles
  // their paths for Tap.
  a->SetGroup(group);
  b->SetGroup(group);
  std::vector<bool> bChanges;
  b->onValueChanged += [&](bool on) { bChanges.push_back(on); };
  backend.Tap(engine, "Group/A");
  EXPECT_TRUE(a->IsOn());
  backend.Tap(engine, "Group/B");
  EXPECT_TRUE(b->IsOn());
  EXPECT_FALSE(a->IsOn());
  backend.Tap(engine, "Group/B");  // the group keeps one on
  EXPECT_TRUE(b->IsOn());
  // The second tap on B changes nothing, so it must not raise the event again either.
  EXPECT_EQ(bChanges, std::vector<bool>{true});
}

TEST_F(InputFixture, KeysArePolledPerFrame) {
  // Counts frames, not events: downs grows in frames where the key went down, held in frames where
  // it is down.
  struct Poll : Component {
    int downs = 0, held = 0;
    void Update() override {
      if (Input::GetKeyDown(Key::C)) ++downs;
      if (Input::GetKey(Key::C)) ++held;
    }
  };
  auto* poll = engine.Root()->CreateChild("P")->AddComponent<Poll>();
  backend.Inject(InputEvent::KeyEvent(InputEvent::Type::KeyDown, Key::C));
  // The key goes down in the first of these three frames and stays held through them, giving downs
  // = 1 and held = 3.
  backend.RunFrames(engine, 3);
  backend.Inject(InputEvent::KeyEvent(InputEvent::Type::KeyUp, Key::C));
  // The release counts from the first of these frames, so held does not grow to 4.
  backend.RunFrames(engine, 2);
  EXPECT_EQ(poll->downs, 1);
  EXPECT_EQ(poll->held, 3);
}

// Component lifecycle order, deferred destruction, activation, focus/pause,
// and step sequences with their waits.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Time.h"
#include "engine/headless/HeadlessBackend.h"

namespace {
// Drives component callbacks, input and error handling through an engine on a headless backend,
// one or more frames at a time. Recorder components append their callbacks to this one global log,
// so the order across several nodes can be compared as a single list. Attaching a node to the live
// tree wakes its components at once, while Start and the update calls wait for a frame. The log
// outlives a test, so the fixture clears it before each one.
std::vector<std::string> g_log;

class Recorder : public Component {
 public:
  explicit Recorder(std::string n) : name(std::move(n)) {}
  std::string name;
  void Awake() override { g_log.push_back(name + ".Awake"); }
  void OnEnable() override { g_log.push_back(name + ".OnEnable"); }
  void Start() override { g_log.push_back(name + ".Start"); }
  void Update() override { g_log.push_back(name + ".Update"); }
  void LateUpdate() override { g_log.push_back(name + ".LateUpdate"); }
  void OnDisable() override { g_log.push_back(name + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(name + ".OnDestroy"); }
  void OnApplicationFocus(bool f) override { g_log.push_back(name + (f ? ".Focus" : ".Blur")); }
  void OnApplicationPause(bool p) override { g_log.push_back(name + (p ? ".Pause" : ".Resume")); }
};

class FixedCounter : public Component {
 public:
  int fixed = 0;
  void FixedUpdate() override { ++fixed; }
};

// The backend is declared before the engine that is built from it, so it is constructed first and
// destroyed last.
struct EngineFixture : ::testing::Test {
  HeadlessBackend backend;
  Engine engine{backend};
  void SetUp() override { g_log.clear(); }
};
}  // namespace

TEST_F(EngineFixture, LifecycleRunsInOrderAndDestroyIsDeferredToTheEndOfTheFrame) {
  auto built = std::make_unique<Node>("Panel");
  built->AddComponent<Recorder>("a");
  built->CreateChild("Child")->AddComponent<Recorder>("b");
  // Nothing runs while the subtree is detached (fields can be set first).
  EXPECT_TRUE(g_log.empty());
  // AddChild takes ownership and returns the raw pointer. It wakes the subtree before returning,
  // parent first, and finishes Awake and OnEnable on one node before going on to its child.
  Node* panel = engine.Root()->AddChild(std::move(built));
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));

  g_log.clear();
  backend.RunFrames(engine, 1);
  // Each phase covers the whole tree before the next begins, so both Starts come before the first
  // Update.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate",
                                             "b.LateUpdate"}));

  g_log.clear();
  class Killer : public Component {
   public:
    Node* victim = nullptr;
    void Update() override {
      // Destroy only schedules the removal, so the child can still be found later in the same
      // frame. OnDisable then reaches the whole subtree before the first OnDestroy.
      victim->Destroy();
      g_log.push_back(victim->Find("Child") ? "still there" : "gone");
    }
  };
  auto* killer = engine.Root()->CreateChild("Killer")->AddComponent<Killer>();
  killer->victim = panel;
  // One frame is the limit here: victim is a raw pointer, and a second Update would use it after
  // the panel is gone.
  backend.RunFrames(engine, 1);
  // Destroyed after the frame: the panel still updated and late-updated.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Update", "b.Update", "still there", "a.LateUpdate", "b.LateUpdate",
                                             "a.OnDisable", "b.OnDisable", "a.OnDestroy", "b.OnDestroy"}));
  EXPECT_EQ(engine.Find("Panel"), nullptr);
}

TEST_F(EngineFixture, InactiveNodesAwakeOnlyWhenActivated) {
  auto built = std::make_unique<Node>("Hidden");
  // The node must be inactive before it is attached, or AddChild would wake its component right
  // away.
  built->SetActive(false);
  built->AddComponent<Recorder>("h");
  Node* hidden = engine.Root()->AddChild(std::move(built));
  backend.RunFrames(engine, 2);
  EXPECT_TRUE(g_log.empty());
  hidden->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"h.Awake", "h.OnEnable"}));
  g_log.clear();
  hidden->SetActive(false);
  hidden->SetActive(true);
  // Awake runs once in a component's life; switching the node off and on again repeats only
  // OnDisable and OnEnable.
  EXPECT_EQ(g_log, (std::vector<std::string>{"h.OnDisable", "h.OnEnable"}));
  g_log.clear();
  // No frame has run while the node was active, so Start is still pending. A disabled component
  // gets neither Start nor Update in the next frame.
  hidden->GetComponent<Recorder>()->SetEnabled(false);
  backend.RunFrames(engine, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"h.OnDisable"}));
}

TEST_F(EngineFixture, FocusAndPauseReachActiveComponents) {
  engine.Root()->CreateChild("A")->AddComponent<Recorder>("a");
  Node* off = engine.Root()->CreateChild("B");
  off->AddComponent<Recorder>("b");
  off->SetActive(false);
  // Drops the Awake, OnEnable and OnDisable entries of the setup, so that index 0 below is the
  // first event delivered.
  g_log.clear();
  // Injected events are delivered during the next frame, ahead of that frame's Start and Update.
  // The last field carries the state: false means focus lost, and true on the next line means
  // paused.
  backend.Inject({InputEvent::Type::Focus, 0, {}, Key::Unknown, "", false});
  backend.Inject({InputEvent::Type::Pause, 0, {}, Key::Unknown, "", true});
  backend.RunFrames(engine, 1);
  EXPECT_EQ(g_log[0], "a.Blur");
  // A callback on the inactive b would have put "b.Blur" between these two entries.
  EXPECT_EQ(g_log[1], "a.Pause");
  EXPECT_FALSE(engine.HasFocus());
  EXPECT_TRUE(engine.IsPaused());
}

TEST_F(EngineFixture, FixedStepsFollowScaledTime) {
  auto* c = engine.Root()->CreateChild("F")->AddComponent<FixedCounter>();
  // Frames of 0.02 s match the fixed step, so one second at normal speed gives 50 steps. At half
  // speed one second adds 25, which makes 75, and at scale 0 none are added.
  backend.SetFrameRate(50);
  backend.RunSeconds(engine, 1.0);
  EXPECT_EQ(c->fixed, 50);
  Time::timeScale = 0.5f;
  backend.RunSeconds(engine, 1.0);
  EXPECT_EQ(c->fixed, 75);
  Time::timeScale = 0;
  backend.RunSeconds(engine, 1.0);
  EXPECT_EQ(c->fixed, 75);
}

TEST_F(EngineFixture, TapOnButtonFoundByPathRunsOnClick) {
  Node* b = engine.Root()->CreateChild("Button");
  b->SetSize({200, 100});
  b->AddComponent<Image>();
  auto* button = b->AddComponent<Button>();
  int clicks = 0;
  button->onClick += [&] { ++clicks; };
  EXPECT_TRUE(backend.Tap(engine, "Button"));
  EXPECT_EQ(clicks, 1);
  button->interactable = false;
  // The node is still there, but a button that is not interactable doesn't run its handlers, so
  // the count stays at 1.
  backend.Tap(engine, "Button");
  EXPECT_EQ(clicks, 1);
  // Tap returns false when no node has the given path.
  EXPECT_FALSE(backend.Tap(engine, "Nothing"));
}

TEST_F(EngineFixture, AnExceptionInAGameCallbackIsLoggedAndTheFrameGoesOn) {
  class Thrower : public Component {
   public:
    void Update() override { throw std::runtime_error("clip missing"); }
  };
  std::vector<std::string> errors;
  // The sink holds a reference to the local errors, so it has to be removed before the test
  // returns.
  Debug::SetSink([&](LogLevel level, const std::string& line) {
    if (level == LogLevel::Error) errors.push_back(line);
  });
  engine.Root()->CreateChild("Bad")->AddComponent<Thrower>();
  class ThrowsOnAwake : public Component {
   public:
    void Awake() override { throw std::runtime_error("bad editor data"); }
  };
  // Building a subtree whose component fails to wake still attaches it.
  auto built = std::make_unique<Node>("Built");
  // The node is still detached, so nothing is thrown here; Awake runs, and throws, inside AddChild
  // on the next line.
  built->AddComponent<ThrowsOnAwake>();
  EXPECT_NE(engine.Root()->AddChild(std::move(built)), nullptr);
  engine.Root()->CreateChild("Good")->AddComponent<Recorder>("good");
  // A button whose handler throws: the tap is logged, nothing else breaks.
  Node* buttonNode = engine.Root()->CreateChild("Button");
  buttonNode->SetSize({200, 200});
  buttonNode->AddComponent<Image>();
  auto* button = buttonNode->AddComponent<Button>();
  button->onClick += [] { throw std::runtime_error("handler failed"); };

  backend.RunFrames(engine, 2);
  EXPECT_TRUE(backend.Tap(engine, "Button"));
  backend.RunFrames(engine, 1);
  // Removed before the assertions, since a failing ASSERT returns from the test early and would
  // leave the sink in place.
  Debug::SetSink(nullptr);

  // Every frame still updated the healthy component.
  EXPECT_GE(std::count(g_log.begin(), g_log.end(), "good.Update"), 3);
  // The counts are lower bounds, as Tap may run frames of its own. The three explicit frames alone
  // log three Update errors, besides the one from Awake.
  ASSERT_GE(errors.size(), 4u);
  // Awake failed while the tree was being built, before any frame, so its error comes first. The
  // first Update error follows in the first frame.
  EXPECT_NE(errors[0].find("Awake: bad editor data"), std::string::npos);
  EXPECT_NE(errors[1].find("Update: clip missing"), std::string::npos);
  // Searched for instead of indexed, because Update errors from several frames surround it.
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                          [](const std::string& e) { return e.find("handler failed") != std::string::npos; }));
}

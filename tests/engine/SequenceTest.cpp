// Step sequences: scaled and real-time waits, frames, end of frame,
// wait-until, nesting, stopping, and ending with their component.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/headless/HeadlessBackend.h"

namespace {
// Exercises coroutine sequences that a component starts and the engine resumes frame by frame.
// StartSequence runs the body at once up to its first wait; later frames continue it when the wait
// is over. The sequences report through pointers to the test's locals, as frame numbers, strings
// or tick counts, and the tests compare these with exact frame arithmetic. A sequence ends when
// its body finishes or throws, when it is stopped by handle, or when its component's node is
// destroyed or deactivated.
struct Host : Component {
  std::vector<std::string> log;
  void Update() override { log.push_back("update"); }
};

// The members depend on each other in this order: the engine needs the backend, and the host is
// created under the engine's root.
struct SequenceFixture : ::testing::Test {
  HeadlessBackend backend{50};  // 0.02 s frames: waits land on exact frames
  Engine engine{backend};
  Host* host = engine.Root()->CreateChild("Host")->AddComponent<Host>();
};

// Records a label and the frame number after each wait. Both pointers are kept in the suspended
// coroutine, so what they point to must live until it ends.
StepSequence Waits(Host* h, std::vector<std::pair<std::string, std::int64_t>>* marks) {
  marks->push_back({"start", Time::frameCount});
  co_await NextFrame();
  marks->push_back({"next", Time::frameCount});
  co_await WaitSeconds(0.1);
  marks->push_back({"scaled", Time::frameCount});
  co_await WaitRealtime(0.1);
  marks->push_back({"real", Time::frameCount});
  co_await EndOfFrame();
  // back() needs a non-empty log; the host's Update has run in the frames since the start.
  marks->push_back({"end:" + h->log.back(), Time::frameCount});
}

StepSequence Inner(std::vector<std::string>* out) {
  out->push_back("inner start");
  co_await NextFrame();
  out->push_back("inner end");
}
StepSequence Outer(std::vector<std::string>* out) {
  out->push_back("outer start");
  // Awaiting a sequence runs it at once up to its own first wait, and the caller continues in the
  // same frame in which the inner one ends.
  co_await Inner(out);
  out->push_back("outer end");
}
// Ticks once on starting and once per frame after that, so a counter that stands still shows that
// the sequence has ended.
StepSequence Forever(int* ticks) {
  for (;;) {
    ++*ticks;
    co_await NextFrame();
  }
}
StepSequence Throws() {
  // Waiting first moves the exception into a later frame, away from the StartSequence call.
  co_await NextFrame();
  throw std::runtime_error("boom");
}
}  // namespace

TEST_F(SequenceFixture, WaitsResumeOnTheExpectedFrames) {
  backend.RunFrames(engine, 1);  // frame 1
  std::vector<std::pair<std::string, std::int64_t>> marks;
  host->StartSequence(Waits(host, &marks));
  // Runs synchronously to its first wait.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].second, 1);
  backend.RunFrames(engine, 20);
  // 0.1 s is five frames of 0.02 s, so the scaled wait ends on 2 + 5 = 7 and the real-time one on
  // 7 + 5 = 12. EndOfFrame resumes later in the same frame, so 12 appears twice.
  std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"start", 1}, {"next", 2}, {"scaled", 7}, {"real", 12}, {"end:update", 12}};
  EXPECT_EQ(marks, expected);
}

TEST_F(SequenceFixture, ScaledWaitsFollowTimeScaleAndRealTimeWaitsDoNot) {
  backend.RunFrames(engine, 1);
  int scaledDone = 0, realDone = 0;
  // The result pointer is a parameter, not a capture: parameters are copied into the coroutine,
  // while captures stay in the lambda object.
  auto scaled = [](int* d) -> StepSequence {
    co_await WaitSeconds(1);
    *d = static_cast<int>(Time::frameCount);
  };
  auto real = [](int* d) -> StepSequence {
    co_await WaitRealtime(1);
    *d = static_cast<int>(Time::frameCount);
  };
  // Each frame now adds 0.01 s of scaled time, so one second takes 100 frames. Both sequences
  // start on frame 1, which gives 101 for the scaled wait and 51 for the real one.
  Time::timeScale = 0.5f;
  host->StartSequence(scaled(&scaledDone));
  host->StartSequence(real(&realDone));
  backend.RunFrames(engine, 120);
  EXPECT_EQ(realDone, 51);     // 50 frames of 0.02 s
  EXPECT_EQ(scaledDone, 101);  // twice as long at half speed
  Time::timeScale = 0;
  int paused = 0;
  host->StartSequence(scaled(&paused));
  backend.RunFrames(engine, 200);
  EXPECT_EQ(paused, 0);
}

TEST_F(SequenceFixture, WaitUntilChecksEveryFrameAndSkipsWhenAlreadyTrue) {
  bool flag = false;
  std::vector<std::string> out;
  auto seq = [](bool* f, std::vector<std::string>* o) -> StepSequence {
    co_await WaitUntil([] { return true; });
    o->push_back("no wait");
    co_await WaitUntil([f] { return *f; });
    o->push_back("flag");
  };
  host->StartSequence(seq(&flag, &out));
  // The first condition already holds, so the sequence passes it inside StartSequence, before any
  // frame runs.
  EXPECT_EQ(out, std::vector<std::string>{"no wait"});
  backend.RunFrames(engine, 5);
  EXPECT_EQ(out.size(), 1u);
  flag = true;
  backend.RunFrames(engine, 1);
  EXPECT_EQ(out.back(), "flag");
}

TEST_F(SequenceFixture, NestedSequencesRunToTheirEndInsideTheCaller) {
  std::vector<std::string> out;
  host->StartSequence(Outer(&out));
  EXPECT_EQ(out, (std::vector<std::string>{"outer start", "inner start"}));
  backend.RunFrames(engine, 1);
  EXPECT_EQ(out, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
  EXPECT_EQ(engine.Sequences().RunningCount(), 0u);
}

TEST_F(SequenceFixture, StopByHandleAndEndWithTheComponentOrItsDeactivation) {
  int a = 0, b = 0, c = 0;
  SequenceHandle ha = host->StartSequence(Forever(&a));
  Host* other = engine.Root()->CreateChild("Other")->AddComponent<Host>();
  other->StartSequence(Forever(&b));
  Host* third = engine.Root()->CreateChild("Third")->AddComponent<Host>();
  third->StartSequence(Forever(&c));
  backend.RunFrames(engine, 3);
  EXPECT_TRUE(host->IsSequenceRunning(ha));
  host->StopSequence(ha);
  EXPECT_FALSE(host->IsSequenceRunning(ha));
  other->GetNode()->Destroy();
  third->GetNode()->SetActive(false);
  // Stopping by handle and deactivation take effect at once, so these two counters are read before
  // the next frame. Destroy is deferred, so b is read only after it.
  int a0 = a, c0 = c;
  backend.RunFrames(engine, 1);  // other still runs in the frame of its Destroy
  int b0 = b;
  backend.RunFrames(engine, 3);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, b0);
  EXPECT_EQ(c, c0);
  EXPECT_EQ(engine.Sequences().RunningCount(), 0u);
}

TEST_F(SequenceFixture, AnExceptionEndsTheSequenceAndIsLogged) {
  std::vector<std::string> errors;
  Debug::SetSink([&](LogLevel level, const std::string& m) {
    if (level == LogLevel::Error) errors.push_back(m);
  });
  host->StartSequence(Throws());
  // The exception comes in the first of these frames. The second would log another error if the
  // sequence were still being resumed.
  backend.RunFrames(engine, 2);
  // Resets the sink, which refers to the local errors, before an ASSERT can leave the test early.
  Debug::ResetForTests();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
  EXPECT_EQ(engine.Sequences().RunningCount(), 0u);
}

// Easings at sample points, tweens over frames, delays, loops, sequences
// with append/join/interval/callback, complete and kill.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/headless/HeadlessBackend.h"

// The first loop compares points inside the curves with values worked out by hand, for example
// OutQuad at 0.5 as 1 - 0.5 * 0.5 = 0.75 and InOutCubic at 0.25 as 4 * 0.25^3 = 0.0625. The second
// loop pins both ends, which a tween relies on to start and finish on its exact values.
TEST(Ease, SamplePoints) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},      {Ease::InQuad, 0.5f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},  {Ease::InOutQuad, 0.75f, 0.875f},  {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},    {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InOutCubic, 0.5f, 0.5f},
      {Ease::InOutCubic, 0.75f, 0.9375f}, {Ease::OutSine, 0.5f, 0.7071068f}, {Ease::OutBounce, 0.5f, 0.765625f},
      // Elastic: 2^-10t * sin((t - 0.075) * 2pi / 0.3) + 1.
      {Ease::OutElastic, 0.1f, 1.25f},   {Ease::OutElastic, 0.25f, 0.9116117f},
      {Ease::InOutElastic, 0.5f, 0.5f},  {Ease::InOutElastic, 0.25f, 0.0119694f},
      // Back overshoots past 1 before settling.
      {Ease::OutBack, 0.5f, 1.0876975f}, {Ease::InBack, 0.5f, -0.0876975f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 1e-4f) << static_cast<int>(c.ease) << " at " << c.t;
  }
  // Casting consecutive integers covers the enumerators from 0 up to InOutBounce. An ease declared
  // after InOutBounce would be skipped here.
  for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
    EXPECT_FLOAT_EQ(EvaluateEase(static_cast<Ease>(e), 0), 0) << e;
    EXPECT_FLOAT_EQ(EvaluateEase(static_cast<Ease>(e), 1), 1) << e;
  }
}

namespace {
// At 50 frames per second one frame is 0.02 s, so 5 frames make 0.1 s and 25 make half a second.
// The member order matters: the engine is built on the backend, and the node comes from the
// engine's root.
struct TweenFixture : ::testing::Test {
  HeadlessBackend backend{50};
  Engine engine{backend};
  Node* node = engine.Root()->CreateChild("N");
};
}  // namespace

// The 0.1 s delay takes 5 frames and the 0.2 s move takes 10. Starting from 50, the half-way point
// is 75; a start value captured at creation would give 50 there instead.
TEST_F(TweenFixture, MoveWithDelayTakesItsStartValueWhenItStarts) {
  Tween t = Tweens::Move(node, {100, 0}, 0.2f).SetEase(Ease::Linear).SetDelay(0.1f);
  node->SetLocalPosition({50, 0});  // changed before the delay ends: the tween starts from here
  backend.RunFrames(engine, 5);     // 0.1 s: delay over
  EXPECT_FLOAT_EQ(node->LocalPosition().x, 50);
  backend.RunFrames(engine, 5);  // half way
  EXPECT_NEAR(node->LocalPosition().x, 75, 1e-3);
  bool done = false;
  // The handler is attached while the tween is already running and must still fire at the end.
  t.OnComplete([&] { done = true; });
  backend.RunFrames(engine, 5);
  EXPECT_FLOAT_EQ(node->LocalPosition().x, 100);
  EXPECT_TRUE(done);
  EXPECT_FALSE(t.IsActive());
}

// Both tweens last 1 s, but only the second asks for unscaled time through SetUpdate(true). With
// the time scale at 0, 25 frames bring it to 0.5 while the first one's elapsed time stays at 0.
TEST_F(TweenFixture, UnscaledTweensIgnoreTimeScale) {
  Tween scaled = Tweens::To([] { return 0.0f; }, [](float) {}, 1, 1).SetEase(Ease::Linear);
  float v = 0;
  Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1, 1).SetEase(Ease::Linear).SetUpdate(true);
  Time::timeScale = 0;
  backend.RunFrames(engine, 25);
  EXPECT_NEAR(v, 0.5f, 1e-4);
  EXPECT_NEAR(scaled.Elapsed(), 0, 1e-6);
}

// Each half of the yoyo takes 25 frames: 1 to 2, then 2 back to 1. Twelve more frames are 0.24 s
// of the 0.5 s leg, so the scale is 1 + 0.48. An endless loop has no end to jump to, so Complete
// leaves the tween active and Kill is what stops it.
TEST_F(TweenFixture, YoyoLoopsForeverAndCompleteDoesNotStopIt) {
  Tween t = Tweens::Scale(node, 2.0f, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
  backend.RunFrames(engine, 25);
  EXPECT_NEAR(node->LocalScale().x, 2, 1e-4);
  backend.RunFrames(engine, 25);
  EXPECT_NEAR(node->LocalScale().x, 1, 1e-4);
  backend.RunFrames(engine, 12);
  EXPECT_NEAR(node->LocalScale().x, 1.48f, 1e-3);
  t.Complete();
  EXPECT_TRUE(t.IsActive());
  t.Kill();
  float s = node->LocalScale().x;
  backend.RunFrames(engine, 10);
  EXPECT_FLOAT_EQ(node->LocalScale().x, s);
}

TEST_F(TweenFixture, SequenceTimelineWithAppendJoinIntervalAndCallbacks) {
  auto* group = node->AddComponent<AlphaGroup>();
  group->alpha = 0;
  node->SetLocalScale(0.9f);
  std::vector<std::string> events;
  Tween seq = Tweens::Sequence();
  seq.AppendCallback([&] { events.push_back("start@" + std::to_string(Time::frameCount)); })
      .AppendInterval(0.1f)
      .Append(Tweens::Fade(group, 1, 0.2f).SetEase(Ease::Linear))
      .Join(Tweens::Scale(node, 1.0f, 0.2f).SetEase(Ease::Linear))
      .AppendCallback([&] { events.push_back("end@" + std::to_string(Time::frameCount)); })
      .OnComplete([&] { events.push_back("complete"); });
  // Join starts together with the tween appended before it and adds no length, and callbacks take
  // no time: 0.1 + 0.2 = 0.3 s, or 15 frames.
  EXPECT_FLOAT_EQ(seq.Duration(), 0.3f);
  backend.RunFrames(engine, 1);  // frame 1: the start callback
  EXPECT_EQ(events, std::vector<std::string>{"start@1"});
  backend.RunFrames(engine, 4);  // 0.1 s: interval over
  EXPECT_NEAR(group->alpha, 0, 1e-4);
  backend.RunFrames(engine, 5);  // 0.2 s: fade and scale half way together
  // At 0.2 s the pair is 0.1 s into its 0.2 s, so alpha is 0.5 and the scale is 0.9 + 0.05.
  EXPECT_NEAR(group->alpha, 0.5f, 1e-3);
  EXPECT_NEAR(node->LocalScale().x, 0.95f, 1e-3);
  backend.RunFrames(engine, 5);
  EXPECT_EQ(events, (std::vector<std::string>{"start@1", "end@15", "complete"}));
  EXPECT_FLOAT_EQ(group->alpha, 1);
  EXPECT_FLOAT_EQ(node->LocalScale().x, 1);
}

// The sequence's ease is applied to its own time before the child sees it: 0.5 becomes 0.25, and
// the linear child then answers 0.25.
TEST_F(TweenFixture, EasingASequenceShapesItsWholeTimeline) {
  float v = 0;
  Tween seq = Tweens::Sequence();
  seq.Append(Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1, 1).SetEase(Ease::Linear))
      .SetEase(Ease::InQuad);
  backend.RunFrames(engine, 25);  // half of the time: InQuad gives a quarter
  EXPECT_NEAR(v, 0.25f, 1e-3);
}

TEST_F(TweenFixture, CompleteJumpsToTheEndRunningCallbacksInOrderAndKillStops) {
  std::vector<std::string> events;
  float v = 0;
  Tween seq = Tweens::Sequence();
  seq.AppendCallback([&] { events.push_back("a"); })
      .Append(Tweens::To([&] { return v; }, [&](float x) { v = x; }, 5, 1))
      .AppendCallback([&] { events.push_back("b"); })
      .OnComplete([&] { events.push_back("done"); });
  // No frame has run yet, so Complete itself must run both callbacks and the tween between them,
  // and raise OnComplete last.
  seq.Complete();
  EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "done"}));
  EXPECT_FLOAT_EQ(v, 5);
  EXPECT_FALSE(seq.IsActive());

  float w = 0;
  bool completed = false;
  Tween t = Tweens::To([&] { return w; }, [&](float x) { w = x; }, 1, 1).OnComplete([&] { completed = true; });
  backend.RunFrames(engine, 10);
  t.Kill();
  float w0 = w;
  // 60 frames outlast the 1 s tween, so a tween that had survived Kill would have changed w and
  // reported completion.
  backend.RunFrames(engine, 60);
  EXPECT_FLOAT_EQ(w, w0);
  EXPECT_FALSE(completed);
}

// The run after Destroy is longer than the tween's 1 s, so completion would have been reported if
// the tween had outlived its node.
TEST_F(TweenFixture, TweensOfADestroyedNodeDieSilently) {
  Node* doomed = engine.Root()->CreateChild("Doomed");
  bool completed = false;
  Tween t = Tweens::Move(doomed, {10, 10}, 1).OnComplete([&] { completed = true; });
  backend.RunFrames(engine, 5);
  doomed->Destroy();
  backend.RunFrames(engine, 60);  // would write through a dangling pointer otherwise
  EXPECT_FALSE(completed);
  EXPECT_FALSE(t.IsActive());
}

// The two tweens run side by side on different targets. The rotation ends after 5 frames and must
// hold its final angle while the fill is still half way.
TEST_F(TweenFixture, FillAndRotate) {
  auto* img = node->AddComponent<Image>();
  img->type = ImageType::Filled;
  img->fillAmount = 1;
  Tweens::Fill(img, 0, 1).SetEase(Ease::Linear);
  Tweens::Rotate(node, -90, 0.1f).SetEase(Ease::Linear);
  backend.RunFrames(engine, 25);
  EXPECT_NEAR(img->fillAmount, 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(node->LocalRotation(), -90);
}

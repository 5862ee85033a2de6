/*
 * Checks the shared generator behind Random's static calls, and RandomStream, for repeatable
 * sequences, range limits and even spread. The shared state outlives each test, so each one seeds
 * it before drawing, and the pinned or replayed values hold only if the draws after a seeding keep
 * their number and order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/Random.h"

namespace {

// Reseeds the shared generator on each call, so two calls in one expectation give the same result
// in whichever order they are evaluated.
std::vector<std::uint32_t> Draw(std::int32_t seed, int n) {
  Random::InitState(seed);
  std::vector<std::uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(Random::NextUInt());
  return v;
}

}  // namespace

TEST(Random, TheSameSeedGivesTheSameSequence) {
  EXPECT_EQ(Draw(42, 1000), Draw(42, 1000));
  EXPECT_NE(Draw(42, 10), Draw(43, 10));
  EXPECT_NE(Draw(0, 10), Draw(-1, 10));
  // Pinned values: the sequence must not change between builds or platforms,
  // or solo stages would differ between devices.
  Random::InitState(42);
  // Braced initializers are evaluated left to right, so the array holds the draws in sequence
  // order.
  EXPECT_EQ((std::array<int, 4>{Random::Range(0, 100), Random::Range(0, 100), Random::Range(0, 100),
                                Random::Range(0, 100)}),
            (std::array<int, 4>{94, 68, 39, 61}));
  EXPECT_EQ(Random::Range(0.0f, 1.0f), 0.434164733f);
  EXPECT_EQ(Draw(1, 3), (std::vector<std::uint32_t>{3690984874u, 2346916618u, 2899782266u}));
  // Saving and restoring the state resumes the sequence.
  Random::InitState(7);
  Random::NextUInt();
  Random::State saved = Random::GetState();
  std::uint32_t next = Random::NextUInt();
  Random::SetState(saved);
  EXPECT_EQ(Random::NextUInt(), next);
}

TEST(Random, IntegerDrawsStayInRange) {
  Random::InitState(3);
  struct Case {
    int a, b, lo, hi;
  };
  // The second bound is excluded, even when it is the lower one: Range(1, -2) yields -1, 0 or 1.
  for (Case c : {Case{0, 4, 0, 3}, Case{-7, 1, -7, 0}, Case{5, 6, 5, 5}, Case{1, -2, -1, 1},
                 Case{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX - 1}}) {
    bool seenLo = false, seenHi = false;
    for (int i = 0; i < 4000; ++i) {
      int v = Random::Range(c.a, c.b);
      ASSERT_GE(v, c.lo);
      ASSERT_LE(v, c.hi);
      seenLo |= v == c.lo;
      seenHi |= v == c.hi;
    }
    // Widened because hi - lo overflows int in the full-range case, where 4000 draws could not be
    // expected to hit both ends anyway.
    if (static_cast<long long>(c.hi) - c.lo < 100) {
      EXPECT_TRUE(seenLo && seenHi) << c.a << ".." << c.b;
    }
  }
  for (int a : {-5, 0, 9}) EXPECT_EQ(Random::Range(a, a), a);
}

TEST(Random, RealDrawsStayInTheClosedRange) {
  Random::InitState(4);
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    float v = Random::Range(0.0f, 2.5f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 2.5f);
    sum += v;
  }
  // The standard error of this mean is about 0.005, so 0.03 leaves roughly six of them.
  EXPECT_NEAR(sum / 20000, 1.25, 0.03);
  EXPECT_EQ(Random::Range(1.5f, 1.5f), 1.5f);
  EXPECT_EQ(Random::Range(0.0f, 0.0f), 0.0f);
}

TEST(Random, IntegerDrawsAreUniform) {
  Random::InitState(5);
  constexpr int kBins = 10, kDraws = 100000;
  std::array<int, kBins> counts{};
  for (int i = 0; i < kDraws; ++i) ++counts[static_cast<std::size_t>(Random::Range(0, kBins))];
  double chi2 = 0;
  const double expected = kDraws / static_cast<double>(kBins);
  for (int c : counts) chi2 += (c - expected) * (c - expected) / expected;
  EXPECT_LT(chi2, 27.9);  // 9 degrees of freedom, p = 0.001
  // Consecutive draws are not correlated in an obvious way.
  std::array<int, 4> pairs{};
  // Two bits form an index from 0 to 3. The operands of + may be evaluated in either order, which
  // only swaps bins 1 and 2.
  for (int i = 0; i < 40000; ++i) ++pairs[static_cast<std::size_t>(Random::Range(0, 2) * 2 + Random::Range(0, 2))];
  for (int p : pairs) EXPECT_NEAR(p, 10000, 500);
}

TEST(RandomStream, AStreamOfItsOwnDrawsTheSameSequenceAndLeavesTheSharedOneAlone) {
  Random::InitState(42);
  const Random::State before = Random::GetState();
  RandomStream stream(7);
  std::vector<int> own;
  for (int i = 0; i < 50; ++i) own.push_back(stream.Range(0, 1000));
  EXPECT_EQ(Random::GetState().s3, before.s3);  // untouched
  Random::InitState(7);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 1000), own[static_cast<std::size_t>(i)]) << i;
}

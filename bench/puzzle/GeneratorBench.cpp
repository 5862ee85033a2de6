// Time per accepted puzzle for every parameter set the game uses: the four
// match packages' sets, solo stages 1-200 of one term, and whole match
// packages. Each case generates a fixed number of puzzles from fixed seeds
// and reports, as counters: median and 99th-percentile milliseconds per
// accepted puzzle, attempts per accepted puzzle, and the share of
// generations that ran out of their 1000 attempts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "match/SoloPlayDataBase.h"
#include "match/XXHash.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "puzzle/StageGenerator.h"

namespace {

// Applies to BM_Parameter alone; the solo cases take one sample per stage and the package case
// takes 100.
constexpr int kPuzzlesPerCase = 300;
constexpr std::int32_t kSoloTerm = 20240101;

// One timed generation. When exhausted is set, attempts holds the full MaxAttempts budget rather
// than a count read from the generator.
struct Sample {
  double milliseconds;
  int attempts;
  bool exhausted;
};

// Picks an existing sample by rounding q * (n - 1) to the nearest index, without interpolating:
// for 300 samples, q = 0.5 gives index 150 and q = 0.99 gives 296. The vector is taken by value,
// so sorting leaves the caller's order alone.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void Report(benchmark::State& state, const std::vector<Sample>& samples) {
  std::vector<double> times;
  double attempts = 0;
  int exhausted = 0;
  for (const Sample& s : samples) {
    times.push_back(s.milliseconds);
    attempts += s.attempts;
    exhausted += s.exhausted ? 1 : 0;
  }
  // Attempts spent on exhausted runs are charged to the accepted puzzles: 299 puzzles at 5
  // attempts each plus one run of 1000 give 2495 / 299, about 8.3. Exhausted runs also keep their
  // times in the percentiles.
  const double accepted = static_cast<double>(samples.size() - static_cast<std::size_t>(exhausted));
  state.counters["median_ms"] = Percentile(times, 0.5);
  state.counters["p99_ms"] = Percentile(times, 0.99);
  state.counters["max_ms"] = Percentile(times, 1.0);
  state.counters["attempts_per_puzzle"] = accepted > 0 ? attempts / accepted : 0;
  state.counters["exhausted_share"] = static_cast<double>(exhausted) / static_cast<double>(samples.size());
}

// Runs generate once, which must return its attempt count. Running out of attempts becomes an
// ordinary sample; other exceptions pass through and end the benchmark.
Sample Timed(const std::function<int()>& generate) {
  auto t0 = std::chrono::steady_clock::now();
  int attempts = 0;
  bool exhausted = false;
  try {
    attempts = generate();
  } catch (const StageGenerationError&) {
    attempts = StageGenerator::MaxAttempts;
    exhausted = true;
  }
  auto t1 = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(), attempts, exhausted};
}

void BM_Parameter(benchmark::State& state, PuzzleParameter p, bool permitSingle) {
  for (auto _ : state) {
    // Seeded once per iteration, so the 300 puzzles draw on one random sequence and each depends
    // on those before it.
    Random::InitState(1);
    std::vector<Sample> samples;
    StageGenerator generator;
    for (int i = 0; i < kPuzzlesPerCase; ++i) {
      samples.push_back(Timed([&] {
        generator.GenerateStage(p, permitSingle);
        return generator.attemptCount;
      }));
    }
    // Counters are overwritten by each iteration, which is harmless as the cases are registered
    // with a single one.
    Report(state, samples);
  }
}

void BM_SoloStages(benchmark::State& state) {
  const int first = static_cast<int>(state.range(0));
  const int last = static_cast<int>(state.range(1));
  for (auto _ : state) {
    std::vector<Sample> samples;
    for (int level = first; level <= last; ++level) {
      samples.push_back(Timed([&] {
        // What GenerateStagePuzzle does, with the attempt count kept.
        auto a = SoloPlayDataBase::ArgsOfLevel(level);
        // Seeding per stage makes a stage's puzzle independent of the range it is run in: stage 30
        // starts from the same seed in 1-200 and in 21-40. Seeding and argument lookup fall inside
        // the timed span.
        Random::InitState(XXHash::GetHash(kSoloTerm, level));
        StageGenerator generator;
        generator.GenerateStage(a[0], a[1], a[2], a[3], a[4], a[5], a[6], false);
        return generator.attemptCount;
      }));
    }
    Report(state, samples);
  }
}

void BM_CreatePuzzlePackageToSend(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Sample> samples;
    for (int i = 0; i < 100; ++i) {
      // Gives each package its own repeatable clock value, from 37,000,000 up to 37,783,981 for i
      // = 99.
      std::int32_t ms = 37'000'000 + i * 7919;
      RandomMatchPuzzleData::SetTimeOfDayClock([ms] { return ms; });
      samples.push_back(Timed([] {
        benchmark::DoNotOptimize(RandomMatchPuzzleData::CreatePuzzlePackageToSend());
        // No attempt count is read here, so attempts_per_puzzle is not a measurement for this
        // case; each sample times a whole package.
        return 0;
      }));
    }
    RandomMatchPuzzleData::ResetForTests();
    Report(state, samples);
  }
}

void RegisterAll() {
  struct Set {
    const char* name;
    const PuzzlePackage* package;
  };
  const Set sets[] = {{"goodQuestionForest", &RandomMatchPuzzleData::goodQuestionForest},
                      {"biggerIsBetter", &RandomMatchPuzzleData::biggerIsBetter}};
  for (const Set& set : sets) {
    // The _Hard packages differ only in the sudden-death set (4 pieces, 1 decoy), listed here as main 4.
    int index = 1;
    for (const PuzzleParameter& p : set.package->PuzzleParameters) {
      std::string name = std::string("Match/") + set.name + "/main" + std::to_string(index++) + "/pieces" +
                         std::to_string(p.PieceNumber) + "_decoys" + std::to_string(p.DummyPieceNumber);
      benchmark::RegisterBenchmark(name.c_str(), BM_Parameter, p, true)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
  }
  // Both ends are inclusive, and the full range is run as well as its four bands. In a 20-stage
  // band p99_ms equals max_ms, since 0.99 * 19 rounds to the last index. The first pair spells out
  // its type so that the list's element type can be deduced.
  for (auto [first, last] : {std::pair{1, 200}, {1, 20}, {21, 40}, {41, 60}, {61, 200}})
    benchmark::RegisterBenchmark("Solo/stages", BM_SoloStages)
        ->Args({first, last})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Match/CreatePuzzlePackageToSend", BM_CreatePuzzlePackageToSend)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before RunSpecifiedBenchmarks, which runs only what is registered by then.
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

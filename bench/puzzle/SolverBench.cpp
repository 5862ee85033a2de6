// Time per solve of the tutorial puzzles and of 8 x 8 puzzles with 3 to 7
// pieces (sizes 3..6, up to 2 mines per piece, one decoy), and, per instance
// family, the solver side by side with a plain Dancing Links solver and with
// the earlier search.
//   build/bench/puzzle/solver_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   build/bench/puzzle/solver_bench --benchmark_filter=Family
//   build/bench/puzzle/solver_bench --benchmark_filter=FamilyOurs  (the solver alone, for profiling)
//   build/bench/puzzle/solver_bench --benchmark_filter=FamilyBaseline  (the same through the search
//                built for the baseline instruction set, which processors without AVX2 run)
//
// Family/<name> times one pass over the family's instances with each solver
// in turn; FamilyWarm/<name> eight passes with one solver before the next.
// Counters, each in nanoseconds per solve (median of the timed passes):
//   ours_ns      StageSolver: construction and SolvePuzzle, as the generator runs it
//   dlx5_ns      Algorithm X with dancing links on the `exact-cover` export,
//                links built before timing, stopping at five covers (the
//                solver's own cut-off)
//   dlxall_ns    the same, enumerating every cover
//   previous_ns  the earlier StageSolver search
//   dlx5_over_ours, dlxall_over_ours, previous_over_ours: the ratios (> 1: ours is faster)
// Before timing, every instance's answers are checked against the earlier
// search (same answers in the same order) and the answer count against DLX.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Dlx.h"
#include "PreviousStageSolver.h"
#include "engine/Random.h"
#include "match/SoloPlayDataBase.h"
#include "match/XXHash.h"
#include "puzzle/ExactCover.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "puzzle/StageGenerator.h"
#include "puzzle/StageSolver.h"
#include "puzzle/StageSolverPaths.h"
#include "puzzle/TutorialPuzzles.h"
#include "support/RandomPuzzles.h"

namespace {

void BM_Tutorial(benchmark::State& state) {
  auto puzzle = MakeTutorialPuzzles()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    StageSolver solver(puzzle->PiecePackage, puzzle->BombDistributionTable);
    solver.SolvePuzzle();
    benchmark::DoNotOptimize(solver.answers.data());
  }
}
BENCHMARK(BM_Tutorial)->DenseRange(0, 4)->Unit(benchmark::kNanosecond);

std::vector<StageSolver> Field8x8Puzzles(int pieces, int decoys, std::size_t count) {
  std::mt19937 rng(static_cast<unsigned>(1000 + pieces));
  RandomPuzzleShape shape{8, pieces, 3, 6, 2, decoys};
  std::vector<StageSolver> puzzles;
  while (puzzles.size() < count) {
    StageSolver s = MakeRandomPuzzle(rng, shape);
    int laid = static_cast<int>(s.pieceNames.size()) - shape.decoys;
    if (laid < shape.pieces) continue;  // keep only puzzles with the full piece count
    puzzles.push_back(std::move(s));
  }
  return puzzles;
}

// Each iteration solves one puzzle of a fixed set of 64, in turn.
void BM_Field8x8(benchmark::State& state) {
  std::vector<StageSolver> puzzles = Field8x8Puzzles(static_cast<int>(state.range(0)), 1, 64);
  std::size_t answers = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    StageSolver& s = puzzles[i++ % puzzles.size()];
    s.SolvePuzzle();
    answers += s.answers.size();
    benchmark::DoNotOptimize(s.answers.data());
  }
  state.counters["answers/solve"] = static_cast<double>(answers) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Field8x8)->DenseRange(3, 7)->Unit(benchmark::kNanosecond);

// ---- instance families, side by side ----

struct Instance {
  StageSolver puzzle;  // pieces and table; its answers are not used
  Dlx dlx;
};

// Every candidate that reaches the solver while `generate` runs attempts,
// seeded by `seed`, until `accepted` puzzles were accepted.
void CollectCandidates(std::vector<StageSolver>& out, std::int32_t seed, int accepted,
                       const std::function<void(StageGenerator&)>& attempt) {
  Random::InitState(seed);
  StageGenerator generator;
  for (int done = 0, tries = 0; done < accepted && tries < accepted * StageGenerator::MaxAttempts; ++tries) {
    bool ok = true;
    try {
      attempt(generator);
    } catch (const StageGenerationError&) {
      ok = false;
    }
    if (generator.solver) out.emplace_back(generator.solver->pieceNames, generator.solver->stageWithMines);
    done += ok ? 1 : 0;
  }
}

std::vector<StageSolver> MatchCandidates() {
  std::vector<StageSolver> out;
  std::int32_t seed = 1;
  for (const PuzzlePackage* package : {&RandomMatchPuzzleData::goodQuestionForest, &RandomMatchPuzzleData::biggerIsBetter})
    for (const PuzzleParameter& p : package->MainAndSuddenDeathParameters())
      CollectCandidates(out, seed++, 12, [&](StageGenerator& g) {
        g.TryGenerateStage(p.MaxRow, p.MaxColumn, p.PieceNumber, p.MinBlocksOfPiece, p.MaxBlocksOfPiece,
                           p.MaxMineNumber, p.DummyPieceNumber, true);
      });
  return out;
}

std::vector<StageSolver> SoloCandidates() {
  std::vector<StageSolver> out;
  for (int level = 1; level <= 200; level += 3) {
    auto a = SoloPlayDataBase::ArgsOfLevel(level);
    CollectCandidates(out, XXHash::GetHash(20240101, level), 1, [&](StageGenerator& g) {
      g.TryGenerateStage(a[0], a[1], a[2], a[3], a[4], a[5], a[6], false);
    });
  }
  return out;
}

bool SameAnswers(const std::vector<SolverAnswer>& a, const std::vector<SolverAnswer>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t n = 0; n < a.size(); ++n) {
    if (a[n].size() != b[n].size()) return false;
    for (std::size_t i = 0; i < a[n].size(); ++i)
      if (a[n][i].piece != b[n][i].piece || a[n][i].direction != b[n][i].direction || a[n][i].x != b[n][i].x ||
          a[n][i].y != b[n][i].y)
        return false;
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F>
double NsPerSolve(std::size_t solves, F&& pass) {
  auto t0 = std::chrono::steady_clock::now();
  pass();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(solves);
}

void BM_Family(benchmark::State& state, const std::function<std::vector<StageSolver>()>& make, bool interleaved) {
  std::vector<Instance> instances;
  for (StageSolver& s : make()) {
    Dlx dlx(ExactCoverText(*s.stageWithMines, s.pieceNames));
    instances.push_back({std::move(s), std::move(dlx)});
  }
  double answers = 0;
  for (Instance& in : instances) {
    StageSolver ours(in.puzzle.pieceNames, in.puzzle.stageWithMines);
    ours.SolvePuzzle();
    answers += static_cast<double>(ours.answers.size());
    if (!SameAnswers(ours.answers, PreviousSolve(ours))) {
      state.SkipWithError("the solver's answers differ from the earlier search's");
      return;
    }
    if (in.dlx.Solve(StageSolver::MaxAnswers) != static_cast<int>(ours.answers.size())) {
      state.SkipWithError("the solver and DLX count different answers");
      return;
    }
  }
  const std::size_t n = instances.size();
  std::vector<double> ours, dlx5, dlxAll, previous;
  auto oursPass = [&] {
    ours.push_back(NsPerSolve(n, [&] {
      for (Instance& in : instances) {
        StageSolver s(in.puzzle.pieceNames, in.puzzle.stageWithMines);
        s.SolvePuzzle();
        benchmark::DoNotOptimize(s.answers.data());
      }
    }));
  };
  auto dlx5Pass = [&] {
    dlx5.push_back(NsPerSolve(n, [&] {
      for (Instance& in : instances) benchmark::DoNotOptimize(in.dlx.Solve(StageSolver::MaxAnswers));
    }));
  };
  auto dlxAllPass = [&] {
    dlxAll.push_back(NsPerSolve(n, [&] {
      for (Instance& in : instances) benchmark::DoNotOptimize(in.dlx.Solve(1 << 30));
    }));
  };
  auto previousPass = [&] {
    previous.push_back(NsPerSolve(n, [&] {
      for (Instance& in : instances) {
        StageSolver s(in.puzzle.pieceNames, in.puzzle.stageWithMines);
        benchmark::DoNotOptimize(PreviousSolve(s).data());
      }
    }));
  };
  for (auto _ : state) {
    if (interleaved) {
      // One pass of each in turn: the solvers share the machine's ups and
      // downs, and each starts on caches the others have just used.
      oursPass();
      dlx5Pass();
      dlxAllPass();
      previousPass();
    } else {
      // Eight passes of each in a row: each solver on its own warm caches.
      for (const std::function<void()>& pass : {std::function<void()>(oursPass), std::function<void()>(dlx5Pass),
                                                 std::function<void()>(dlxAllPass), std::function<void()>(previousPass)})
        for (int k = 0; k < 8; ++k) pass();
    }
  }
  const double o = Median(ours);
  state.counters["instances"] = static_cast<double>(n);
  state.counters["answers/solve"] = answers / static_cast<double>(n);
  state.counters["ours_ns"] = o;
  state.counters["dlx5_ns"] = Median(dlx5);
  state.counters["dlxall_ns"] = Median(dlxAll);
  state.counters["previous_ns"] = Median(previous);
  state.counters["dlx5_over_ours"] = Median(dlx5) / o;
  state.counters["dlxall_over_ours"] = Median(dlxAll) / o;
  state.counters["previous_over_ours"] = Median(previous) / o;
}

// The solver alone on a family, one pass per iteration: for profiling.
void BM_FamilyOurs(benchmark::State& state, const std::function<std::vector<StageSolver>()>& make,
                   StageSolverPath path) {
  const std::vector<StageSolver> instances = make();
  for (auto _ : state)
    for (const StageSolver& in : instances) {
      StageSolver s(in.pieceNames, in.stageWithMines);
      if (path == StageSolverPath::Best)
        s.SolvePuzzle();
      else
        SolveWithPath(s, path);
      benchmark::DoNotOptimize(s.answers.data());
    }
  state.counters["ns_per_solve"] = benchmark::Counter(
      static_cast<double>(instances.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RegisterFamilies() {
  struct Family {
    std::string name;
    std::function<std::vector<StageSolver>()> make;
  };
  const std::vector<Family> families{
      {"match_candidates", MatchCandidates},
      {"solo_candidates", SoloCandidates},
      {"field8x8_pieces6_decoy1", [] { return Field8x8Puzzles(6, 1, 64); }},
      {"field8x8_pieces7_decoy1", [] { return Field8x8Puzzles(7, 1, 64); }},
  };
  for (bool interleaved : {true, false})
    for (const Family& f : families)
      benchmark::RegisterBenchmark(((interleaved ? "Family/" : "FamilyWarm/") + f.name).c_str(), BM_Family, f.make,
                                   interleaved)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
  for (const Family& f : families) {
    benchmark::RegisterBenchmark(("FamilyOurs/" + f.name).c_str(), BM_FamilyOurs, f.make, StageSolverPath::Best)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("FamilyBaseline/" + f.name).c_str(), BM_FamilyOurs, f.make,
                                 StageSolverPath::Baseline)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterFamilies();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

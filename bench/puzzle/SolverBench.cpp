// Time per solve of the tutorial puzzles and of 8 x 8 puzzles with 3 to 7
// pieces (sizes 3..6, up to 2 mines per piece, one decoy).
//   build/bench/puzzle/solver_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "puzzle/StageSolver.h"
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

// Each iteration solves one puzzle of a fixed set of 64, in turn.
void BM_Field8x8(benchmark::State& state) {
  std::mt19937 rng(static_cast<unsigned>(1000 + state.range(0)));
  RandomPuzzleShape shape{8, static_cast<int>(state.range(0)), 3, 6, 2, 1};
  std::vector<StageSolver> puzzles;
  std::size_t answers = 0;
  while (puzzles.size() < 64) {
    StageSolver s = MakeRandomPuzzle(rng, shape);
    int laid = static_cast<int>(s.pieceNames.size()) - shape.decoys;
    if (laid < shape.pieces) continue;  // keep only puzzles with the full piece count
    puzzles.push_back(std::move(s));
  }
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

}  // namespace

BENCHMARK_MAIN();

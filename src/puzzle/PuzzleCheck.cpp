/*
 * Checks a puzzle's listed answers in two passes. The first lays each answer on an empty table and
 * reports overlaps, cells off the field, wrong numbers and uncovered cells. The second runs
 * StageSolver on the same pieces and compares its answers with the listed ones in both directions.
 * Each finding clears one flag and adds one line to the problem list.
 */
#include "puzzle/PuzzleCheck.h"

#include "puzzle/PuzzleRule.h"
#include "puzzle/StageSolver.h"

namespace {

std::string AnswerName(std::size_t j) { return "answer " + std::to_string(j + 1); }
std::string PieceName(std::size_t i) { return "piece " + std::to_string(i); }

}  // namespace

PuzzleCheckResult CheckPuzzle(const PuzzleData& puzzle) {
  PuzzleCheckResult result;
  const IntTable& table = *puzzle.BombDistributionTable;
  const PieceList& pieces = puzzle.PiecePackage;
  auto problem = [&](bool& flag, std::string text) {
    flag = false;
    result.problems.push_back(std::move(text));
  };

  const std::size_t count = pieces.empty() ? 0 : pieces[0]->Answers.size();
  result.answerCount = static_cast<int>(count);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i]->Answers.size() != count)
      problem(result.legalCoverings, PieceName(i) + " has " + std::to_string(pieces[i]->Answers.size()) +
                                         " answer positions, piece 0 has " + std::to_string(count));
  // Answer j is read from every piece below, so unequal counts would index past the end of the
  // shorter lists.
  if (!result.legalCoverings) return result;
  if (count == 0) problem(result.allAnswers, "no answers are listed");

  std::vector<SolverAnswer> listed(count);
  for (std::size_t j = 0; j < count; ++j) {
    // Holds the index of the piece lying on each cell, -1 while the cell is free.
    IntTable cover(table.Rows(), table.Cols(), -1);
    bool placedAll = true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Answer a = pieces[i]->Answers[j];
      listed[j].push_back({pieces[i], a.direction, a.x, a.y});
      // A root of -1, -1 marks a piece this answer leaves out. It is still entered in listed,
      // which keeps one entry per piece.
      if (a.x == -1 && a.y == -1) continue;
      if (a.direction < 0 || a.direction > 3) {
        problem(result.legalCoverings, AnswerName(j) + ": " + PieceName(i) + " has rotation " + std::to_string(a.direction));
        placedAll = false;
        continue;
      }
      bool fits = true;
      for (Cell c : CoveredCells(*pieces[i], a.direction, a.x, a.y)) {
        if (!table.Contains(c.x, c.y) || table(c.x, c.y) < 0) {
          fits = false;
        } else if (cover(c.x, c.y) != -1) {
          problem(result.legalCoverings, AnswerName(j) + ": " + PieceName(i) + " overlaps " +
                                             PieceName(static_cast<std::size_t>(cover(c.x, c.y))) + " at [" +
                                             std::to_string(c.x) + ", " + std::to_string(c.y) + "]");
        } else {
          cover(c.x, c.y) = static_cast<int>(i);
        }
      }
      if (!fits) {
        problem(result.legalCoverings, AnswerName(j) + ": " + PieceName(i) + " leaves the playable cells");
        placedAll = false;
        continue;
      }
      // A mismatch clears numbersMatch and not legalCoverings, so the comparison with the solver
      // still takes place.
      if (!IsLegalPlacement(table, *pieces[i], a.direction, a.x, a.y))
        problem(result.numbersMatch,
                AnswerName(j) + ": the numbers under " + PieceName(i) + " do not show its mine count");
    }
    // A rejected piece would leave holes that only repeat its own problem, so the search for
    // uncovered cells needs all used pieces laid.
    if (!placedAll) continue;
    for (int r = 0; r < table.Rows(); ++r)
      for (int c = 0; c < table.Cols(); ++c)
        if (table(r, c) >= 0 && cover(r, c) == -1) {
          problem(result.legalCoverings,
                  AnswerName(j) + " leaves cell [" + std::to_string(r) + ", " + std::to_string(c) + "] uncovered");
          // Ends the outer loop as well, so an answer reports its first uncovered cell only.
          r = table.Rows();
          break;
        }
  }

  StageSolver solver(pieces, puzzle.BombDistributionTable);
  solver.SolvePuzzle();
  result.solverAnswerCount = static_cast<int>(solver.answers.size());
  // The solver has already run, so its answer count is filled in even when illegal coverings end
  // the check here.
  if (!result.legalCoverings) return result;
  for (std::size_t j = 0; j < count; ++j)
    for (std::size_t k = j + 1; k < count; ++k)
      if (solver.IsEquivalentAnswer(listed[j], listed[k]))
        problem(result.allAnswers, AnswerName(j) + " and " + AnswerName(k) + " are the same covering");
  for (std::size_t j = 0; j < count; ++j) {
    bool known = false;
    for (const auto& s : solver.answers) known = known || solver.IsEquivalentAnswer(s, listed[j]);
    // One number mismatch in any answer silences this message for all of them, because an answer
    // that breaks the number rule is not expected among the solutions.
    if (!known && result.numbersMatch) problem(result.allAnswers, AnswerName(j) + " is not a solution of the puzzle");
  }
  if (solver.Are5Answer()) {
    problem(result.allAnswers, "the puzzle has five or more answers (the search stops at five)");
  } else {
    for (std::size_t s = 0; s < solver.answers.size(); ++s) {
      bool listedToo = false;
      for (const auto& l : listed) listedToo = listedToo || solver.IsEquivalentAnswer(l, solver.answers[s]);
      if (!listedToo)
        problem(result.allAnswers, "a solution is not listed (solution " + std::to_string(s + 1) + " of " +
                                       std::to_string(solver.answers.size()) + ")");
    }
  }
  return result;
}

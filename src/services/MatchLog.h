#pragma once
// Match logs: carried in the statistics as received, never filled here.

#include <vector>

struct PuzzleDataLog {
  int pieceCount = 0;
  int result = 0;
  int time = 0;
  template <typename M>
  void MapFields(M& m) {
    m("pieceCount", pieceCount);
    m("result", result);
    m("time", time);
  }
};

struct MatchLog {
  std::vector<PuzzleDataLog> puzzleDataLogs;
  template <typename M>
  void MapFields(M& m) {
    m("puzzleDataLogs", puzzleDataLogs);
  }
};

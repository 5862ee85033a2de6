#pragma once
// The Elo-style rating and the ranking term (month) it counts for; the term
// comes from the user service.

#include <string>

struct Rating {
  static constexpr int K = 32;
  static constexpr int maxRating = 99999;
  static constexpr int minRating = 1;
  static constexpr int DefaultRating = 1500;

  std::string rankingTerm;
  int rating = DefaultRating;

  template <typename M>
  void MapFields(M& m) {
    m("rankingTerm", rankingTerm);
    m("rating", rating);
  }

  // Below 2 becomes 1; above 99999 becomes 99999.
  static int AdjustRatingToRange(int rating);
  // The player's new rating after a match against `opponentRating`.
  static int Calculate(int playerRating, int opponentRating, bool isWin);

  // Moves the player's rating by the match result when both the player's and
  // the opponent's records exist.
  static void UpdateRating(bool isWin);
};

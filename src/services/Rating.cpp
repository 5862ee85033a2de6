/*
 * Computes Elo-style rating changes and passes the player's new rating to User, doing nothing
 * unless both match records exist.
 */
#include "services/Rating.h"

#include <cmath>

#include "services/User.h"

int Rating::AdjustRatingToRange(int rating) {
  if (rating < 2) return minRating;
  if (rating > maxRating) return maxRating;
  return rating;
}

int Rating::Calculate(int playerRating, int opponentRating, bool isWin) {
  // Equal ratings give 0.5, so 1500 against 1500 becomes 1516 on a win and 1484 on a loss; ceil
  // rounds fractions up.
  double expected = 1.0 / (1.0 + std::pow(10.0, (opponentRating - playerRating) / 400.0));
  long long result = playerRating;
  if (isWin) {
    result += static_cast<long long>(std::ceil((1.0 - expected) * K));
  } else {
    result -= static_cast<long long>(std::ceil(expected * K));
  }
  if (result < 2) return minRating;
  if (result > maxRating) return maxRating;
  return static_cast<int>(result);
}

void Rating::UpdateRating(bool isWin) {
  if (!User::Self || !User::CurrentOpponentUser) return;
  User::UpdateRating(Calculate(User::Self->rating.rating, User::CurrentOpponentUser->rating.rating, isWin));
}

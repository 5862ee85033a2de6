#pragma once

// One piece's placement in one answer: rotation index and the table cell of
// the piece's root. (0, -1, -1) marks a piece that the answer leaves out.
struct Answer {
  int direction = 0;
  int x = -1;
  int y = -1;

  constexpr Answer() = default;
  constexpr Answer(int direction_, int x_, int y_) : direction(direction_), x(x_), y(y_) {}

  constexpr bool IsUnused() const { return x == -1; }
  friend constexpr bool operator==(const Answer&, const Answer&) = default;
};

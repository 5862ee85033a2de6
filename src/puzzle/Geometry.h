#pragma once
// Cell offsets, the four quarter turns and the neighbour steps shared by the
// catalogue, the solver, the generator and the field.

#include <array>

// Rotation index of an answer and index of the neighbour steps.
enum class Direction : int { right = 0, up = 1, left = 2, down = 3 };

// Neighbour steps indexed by Direction: (first index + dx, second index + dy).
struct Move {
  static constexpr std::array<int, 4> dx{1, 0, -1, 0};
  static constexpr std::array<int, 4> dy{0, 1, 0, -1};
};

// A cell offset in the piece frame (x right, y up when drawn) or, after
// turning, a (row, column) offset in the table frame.
struct Cell {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(Cell, Cell) = default;
};

// (x, y) turned by rotation k is (a*x + b*y, c*x + d*y).
struct Rotation {
  int a, b, c, d;
  constexpr Cell Apply(Cell p) const { return {a * p.x + b * p.y, c * p.x + d * p.y}; }
};

inline constexpr std::array<Rotation, 4> rotations{{
    {1, 0, 0, 1},
    {0, -1, 1, 0},
    {-1, 0, 0, -1},
    {0, 1, -1, 0},
}};

constexpr Cell Rotate(Cell p, int k) { return rotations[static_cast<std::size_t>(k & 3)].Apply(p); }

// Drawing units of one cell.
inline constexpr int OminoLength = 125;

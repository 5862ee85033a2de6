#pragma once
// A two-dimensional table indexed [first, second]; for puzzle tables the
// first index is the row (0 at the top) and the second the column.

#include <cstdint>
#include <type_traits>
#include <vector>

template <class T>
class Table {
  // vector<bool> hands out proxies; store bools as bytes instead.
  using Stored = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;

 public:
  Table() = default;
  Table(int rows, int cols, T fill = T{})
      : rows_(rows < 0 ? 0 : rows), cols_(cols < 0 ? 0 : cols),
        data_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_), static_cast<Stored>(fill)) {}

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Length of dimension 0 (rows) or 1 (columns).
  int GetLength(int dimension) const { return dimension == 0 ? rows_ : cols_; }
  bool Contains(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }

  Stored& operator()(int r, int c) { return data_[Index(r, c)]; }
  T operator()(int r, int c) const { return static_cast<T>(data_[Index(r, c)]); }

  // Row-major cells: entry r * Cols() + c is cell [r, c].
  const std::vector<Stored>& Cells() const { return data_; }

  friend bool operator==(const Table&, const Table&) = default;

 private:
  std::size_t Index(int r, int c) const {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c);
  }
  int rows_ = 0;
  int cols_ = 0;
  std::vector<Stored> data_;
};

using BoolTable = Table<bool>;
using IntTable = Table<int>;

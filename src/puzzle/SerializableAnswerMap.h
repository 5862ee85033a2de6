#pragma once

#include <vector>

#include "puzzle/Table.h"

// An answer map (piece index per cell, -1 where no piece lies) in flat form.
struct SerializableAnswerMap {
  int colCount = 0;                 // length of the map's second dimension
  std::vector<int> linerAnswerMap;  // entry i * colCount + j is cell [i, j]

  static SerializableAnswerMap FromTable(const IntTable& map);
  // First dimension = entries / colCount; a colCount of 0 or less gives an
  // empty table rather than dividing by zero.
  IntTable ToTable() const;

  friend bool operator==(const SerializableAnswerMap&, const SerializableAnswerMap&) = default;
};

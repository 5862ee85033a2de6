/*
 * Converts between a table and a flat row-major list, dropping leftover entries on the way back.
 */
#include "puzzle/SerializableAnswerMap.h"

SerializableAnswerMap SerializableAnswerMap::FromTable(const IntTable& map) {
  SerializableAnswerMap flat;
  flat.colCount = map.Cols();
  flat.linerAnswerMap.assign(map.Cells().begin(), map.Cells().end());
  return flat;
}

IntTable SerializableAnswerMap::ToTable() const {
  if (colCount <= 0) return IntTable();
  // With 7 entries and colCount 3 this gives 2 rows, and entry 6 is ignored.
  int rows = static_cast<int>(linerAnswerMap.size()) / colCount;
  IntTable map(rows, colCount, -1);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < colCount; ++j) map(i, j) = linerAnswerMap[static_cast<std::size_t>(i * colCount + j)];
  }
  return map;
}

/*
 * Stores a stage's answers in flat form and turns them back into tables when they are read or
 * compared. AddAnswerMap appends without comparing; HasSameAnswerMap is the separate test for an
 * answer already found, and it relies on IsEquivalentAnswer, which matches regions and not piece
 * numbers.
 */
#include "services/SoloModeStageRecord.h"

#include <map>

#include "engine/Debug.h"

SoloModeStageRecord::SoloModeStageRecord(int level, const IntTable& answerMap) : level(level) {
  AddAnswerMap(answerMap);
}

void SoloModeStageRecord::AddAnswerMap(const IntTable& answerMap) {
  serializableAnswerMapList.emplace_back(ChangeArrayToSerializableAnswerMap(answerMap));
}

// The range check comes before the cast to an unsigned index, so a negative index gives an empty
// table instead of a huge position.
IntTable SoloModeStageRecord::GetAnswerMap(int index) const {
  if (index < 0 || index >= GetAnswerCount()) return IntTable();
  return ChangeSerializableAnswerMapToArray(serializableAnswerMapList[static_cast<std::size_t>(index)]);
}

int SoloModeStageRecord::GetAnswerCount() const { return static_cast<int>(serializableAnswerMapList.size()); }

bool SoloModeStageRecord::HasSameAnswerMap(const IntTable& answerMap) const {
  for (const auto& stored : serializableAnswerMapList) {
    if (IsEquivalentAnswer(ChangeSerializableAnswerMapToArray(stored), answerMap)) return true;
  }
  return false;
}

SerializableAnswerMap SoloModeStageRecord::ChangeArrayToSerializableAnswerMap(const IntTable& array) {
  return SerializableAnswerMap::FromTable(array);
}

IntTable SoloModeStageRecord::ChangeSerializableAnswerMapToArray(const SerializableAnswerMap& map) {
  return map.ToTable();
}

bool SoloModeStageRecord::IsEquivalentAnswer(const IntTable& a, const IntTable& b) {
  // Maps of other sizes cannot cover the same field.
  if (a.Rows() != b.Rows() || a.Cols() != b.Cols()) {
    Debug::LogError("形の違う2つのパズルの解が入力されています");
    return false;
  }
  // Pairs the piece numbers of both maps in each direction. The row 1 1 2 matches 5 5 7 through
  // 1-5 and 2-7. Against 5 5 5 the number 5 would stand for both 1 and 2, which bToA catches; the
  // reverse case, one number of a split into two of b, needs aToB.
  std::map<int, int> bToA, aToB;
  bool differ = false;
  bool shapeLogged = false;
  for (int i = 0; i < a.Rows(); ++i) {
    for (int j = 0; j < a.Cols(); ++j) {
      int va = a(i, j), vb = b(i, j);
      // Cells that are -1 in both maps belong to no pairing, so they are left out.
      if (va == -1 && vb == -1) continue;
      if (va == -1 || vb == -1) {
        if (!shapeLogged) Debug::LogError("形の違う2つのパズルの解が入力されています");
        shapeLogged = true;
        continue;
      }
      // emplace keeps an existing entry, so the first pairing of a number stands and later cells
      // are checked against it.
      auto [itB, newB] = bToA.emplace(vb, va);
      auto [itA, newA] = aToB.emplace(va, vb);
      if (itB->second != va || itA->second != vb) differ = true;
    }
  }
  return !differ;
}

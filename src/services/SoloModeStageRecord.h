#pragma once
// The answers found on one solo stage, in the order found.

#include <vector>

#include "puzzle/SerializableAnswerMap.h"
#include "puzzle/Table.h"

// The flat answer map with its JSON field names.
struct SerializableAnswerMapRecord : SerializableAnswerMap {
  SerializableAnswerMapRecord() = default;
  SerializableAnswerMapRecord(const SerializableAnswerMap& m) : SerializableAnswerMap(m) {}
  template <typename M>
  void MapFields(M& m) {
    m("colCount", colCount);
    m("linerAnswerMap", linerAnswerMap);
  }
};

struct SoloModeStageRecord {
  int level = 0;
  std::vector<SerializableAnswerMapRecord> serializableAnswerMapList;

  SoloModeStageRecord() = default;
  SoloModeStageRecord(int level, const IntTable& answerMap);

  template <typename M>
  void MapFields(M& m) {
    m("level", level);
    m("serializableAnswerMapList", serializableAnswerMapList);
  }

  void AddAnswerMap(const IntTable& answerMap);
  // Empty table for an index outside the list.
  IntTable GetAnswerMap(int index) const;
  int GetAnswerCount() const;
  bool HasSameAnswerMap(const IntTable& answerMap) const;

  static SerializableAnswerMap ChangeArrayToSerializableAnswerMap(const IntTable& array);
  static IntTable ChangeSerializableAnswerMapToArray(const SerializableAnswerMap& serializableAnswerMap);
  // Same piece regions, whatever numbers the pieces carry.
  static bool IsEquivalentAnswer(const IntTable& answerMapA, const IntTable& answerMapB);
};

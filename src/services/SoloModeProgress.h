#pragma once
// The solo season's record: the term from the user service, this season's
// points and one record per stage with a found answer.

#include <string>
#include <vector>

#include "services/SoloModeStageRecord.h"

struct SoloModeProgress {
  static constexpr int firstAnswerPoint = 1;
  static constexpr int secondAnswerPoint = 9;

  std::string rankingTerm;
  int point = 0;
  std::vector<SoloModeStageRecord> soloModeStageRecordList;

  template <typename M>
  void MapFields(M& m) {
    m("rankingTerm", rankingTerm);
    m("point", point);
    m("soloModeStageRecordList", soloModeStageRecordList);
  }

  // Appends the answer to the stage's record, or adds a record at the end.
  void RegisterSoloModeStageRecord(int level, const IntTable& answerMap);
  // 1 with no record; else the record count, plus 1 when the last record
  // has an answer.
  int PlayableStageCount() const;
  int GetAnswerCount() const;
  bool HasRecordOf(int triedLevel) const;
  // Nullptr when the stage has no record.
  const SoloModeStageRecord* RecordOf(int level) const;
  // 1 point for a stage's first answer, 9 for its second; the same is added
  // to the player's pointInTotal when there is a player record.
  void AddPoint(int answerNumber);
};

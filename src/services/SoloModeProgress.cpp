/*
 * Keeps the solo season's answers and points. RegisterSoloModeStageRecord files an answer under
 * its stage, the query methods read that list, and AddPoint scores separately, so a caller
 * registering a new answer makes both calls. Nothing here sends the result to the service.
 */
#include "services/SoloModeProgress.h"

#include "services/User.h"

void SoloModeProgress::RegisterSoloModeStageRecord(int level, const IntTable& answerMap) {
  for (auto& record : soloModeStageRecordList) {
    if (record.level == level) {
      record.AddAnswerMap(answerMap);
      return;
    }
  }
  soloModeStageRecordList.emplace_back(level, answerMap);
}

// With three records, the last holding an answer, the result is 4: the stages on record and the
// next one.
int SoloModeProgress::PlayableStageCount() const {
  if (soloModeStageRecordList.empty()) return 1;
  int count = static_cast<int>(soloModeStageRecordList.size());
  if (soloModeStageRecordList.back().GetAnswerCount() > 0) ++count;
  return count;
}

int SoloModeProgress::GetAnswerCount() const {
  int count = 0;
  for (const auto& record : soloModeStageRecordList) count += record.GetAnswerCount();
  return count;
}

bool SoloModeProgress::HasRecordOf(int triedLevel) const { return RecordOf(triedLevel) != nullptr; }

// The pointer leads into the vector, so it must not be kept across a RegisterSoloModeStageRecord
// call that may add a record.
const SoloModeStageRecord* SoloModeProgress::RecordOf(int level) const {
  for (const auto& record : soloModeStageRecordList)
    if (record.level == level) return &record;
  return nullptr;
}

void SoloModeProgress::AddPoint(int answerNumber) {
  // A third or later answer adds nothing, so one stage gives at most 1 + 9 = 10 points when
  // answers are numbered in order.
  int add = answerNumber == 1 ? firstAnswerPoint : answerNumber == 2 ? secondAnswerPoint : 0;
  point += add;
  if (User::Self) User::Self->stats.pointInTotal += add;
}

/*
 * Keeps two integer flags in the stored settings: one is 1 while a match is open, the other
 * remembers that the first notice was given. RecordMatchStart() and RecordMatchFinish() set and
 * clear the first. ShowUnexpectedFinish() reads both, picks the text and, on a repeat, changes the
 * statistics before sending them.
 */
#include "online/UnExpectedRecorder.h"

#include "engine/DeviceInfo.h"
#include "engine/StoredSettings.h"
#include "services/SaveKeys.h"
#include "services/User.h"
#include "shell/ModalManager.h"
#include "shell/ModalMessage.h"
#include "shell/Modals.h"

namespace Keys = Const::SaveKeys;

std::function<void()> UnExpectedRecorder::sendRecord;

void UnExpectedRecorder::RecordMatchStart() { StoredSettings::SetInt(Keys::UnExpectedFinishKey, 1); }
void UnExpectedRecorder::RecordMatchFinish() { StoredSettings::SetInt(Keys::UnExpectedFinishKey, 0); }
void UnExpectedRecorder::RecordFirstUnexpectedFinish() { StoredSettings::SetInt(Keys::FirstTimeUnExpectedFinishKey, 1); }

void UnExpectedRecorder::ShowUnexpectedFinish() {
  if (StoredSettings::GetInt(Keys::UnExpectedFinishKey, 0) != 1) return;
  // Cleared before anything else, so further calls show no second notice and count no second
  // defeat.
  StoredSettings::SetInt(Keys::UnExpectedFinishKey, 0);
  const bool japanese = DeviceInfo::IsJapanese();
  std::string body;
  if (StoredSettings::GetInt(Keys::FirstTimeUnExpectedFinishKey, 0) == 1) {
    body = japanese ? AgainJapanese : AgainEnglish;
    if (User::Self) {
      Stats& stats = User::Self->stats;
      stats.matchCount += 1;
      stats.loseCount += 1;
      stats.winningStreak = 0;
      stats.losingStreak += 1;
      if (sendRecord) sendRecord();
    }
  } else {
    RecordFirstUnexpectedFinish();
    body = japanese ? FirstTimeJapanese : FirstTimeEnglish;
  }
  if (auto* m = ModalManager::Open<MessageModal>()) m->SetValue(ModalMessage("Result", body));
}

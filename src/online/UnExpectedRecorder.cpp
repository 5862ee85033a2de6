#include "online/UnExpectedRecorder.h"

#include <optional>

#include "engine/DeviceInfo.h"
#include "engine/StoredSettings.h"
#include "services/SaveKeys.h"
#include "services/User.h"
#include "shell/ModalManager.h"
#include "shell/ModalMessage.h"
#include "shell/Modals.h"

namespace Keys = Const::SaveKeys;

std::function<void()> UnExpectedRecorder::sendRecord;
std::function<bool()> UnExpectedRecorder::isAtHome;

namespace {
// Read once per run, before this run's first match writes the mark.
std::optional<bool> g_owed;
// This run has a match whose mark is set (started, not finished).
bool g_running = false;
}  // namespace

bool UnExpectedRecorder::NoticeOwed() {
  if (!g_owed) g_owed = StoredSettings::GetInt(Keys::UnExpectedFinishKey, 0) == 1;
  return *g_owed;
}

void UnExpectedRecorder::RecordMatchStart() {
  NoticeOwed();
  g_running = true;
  StoredSettings::SetInt(Keys::UnExpectedFinishKey, 1);
}

void UnExpectedRecorder::RecordMatchFinish() {
  NoticeOwed();
  g_running = false;
  StoredSettings::SetInt(Keys::UnExpectedFinishKey, 0);
}

void UnExpectedRecorder::RecordFirstUnexpectedFinish() { StoredSettings::SetInt(Keys::FirstTimeUnExpectedFinishKey, 1); }

void UnExpectedRecorder::ResetForTests() {
  g_owed.reset();
  g_running = false;
  sendRecord = nullptr;
  isAtHome = nullptr;
}

void UnExpectedRecorder::ShowUnexpectedFinish() {
  if (!NoticeOwed()) return;
  if (isAtHome && !isAtHome()) return;  // the title shows it when it opens
  g_owed = false;
  // A match of this run that is still marked keeps its own mark.
  if (!g_running) StoredSettings::SetInt(Keys::UnExpectedFinishKey, 0);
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

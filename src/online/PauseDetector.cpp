/*
 * Measures how long the app is away during a match and ends the match when that was too long. Both
 * the pause and the focus callbacks lead to StartPause() and FinishPause(), with one start time
 * kept for relay matches and another for bot matches. An empty start time means that no absence is
 * being measured.
 */
#include "online/PauseDetector.h"

#include "engine/Time.h"
#include "match/bot/BotMatchGameManager.h"
#include "match/core/GameMode.h"
#include "online/RoomManager.h"
#include "online/relay/RelayWire.h"
#include "shell/ModalManager.h"
#include "shell/ModalMessage.h"
#include "shell/Modals.h"

using Mode = GameMode::Mode;

void PauseDetector::StartPause() {
  // Focus and pause both report one absence: the first one counts.
  if (pauseStartingTime || pauseStartingDateTime) return;
  if (GameMode::IsOnlineMatchMode()) {
    pauseStartingTime = RoomManager::GetServerTimeStamp();
  } else if (GameMode::IsCurrentGameMode(Mode::BotMatchMode)) {
    pauseStartingDateTime = Time::UtcNowMilliseconds();
  }
}

void PauseDetector::FinishPause() {
  if (pauseStartingTime) {
    // WrapDiff keeps the result right when the 32-bit stamp wraps while the app is away.
    std::int32_t away = RelayWire::WrapDiff(RoomManager::GetServerTimeStamp(), *pauseStartingTime);
    // Cleared at once, so the second return callback finds nothing left to measure.
    pauseStartingTime.reset();
    if (GameMode::IsOnlineMatchMode() && static_cast<float>(away) >= ms_timeLimit) RoomManager::Disconnect();
  }
  if (pauseStartingDateTime) {
    std::int64_t away = Time::UtcNowMilliseconds() - *pauseStartingDateTime;
    pauseStartingDateTime.reset();
    if (!GameMode::IsCurrentGameMode(Mode::BotMatchMode)) return;
    if (away >= static_cast<std::int64_t>(ms_timeLimit) || away < 0) {
      if (botMatch) botMatch->isFinishGameCalled = true;
      auto* m = ModalManager::Open<MessageModal>();
      if (m) {
        m->SetValue(ModalMessage("ERROR", "Disconnected"), goToTitle);
      } else if (goToTitle) {
        goToTitle();
      }
    }
  }
}

void PauseDetector::OnApplicationPause(bool paused) { paused ? StartPause() : FinishPause(); }
void PauseDetector::OnApplicationFocus(bool hasFocus) { hasFocus ? FinishPause() : StartPause(); }

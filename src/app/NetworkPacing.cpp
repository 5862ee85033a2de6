/*
 * Stretches a frame by sleeping away what is left of it, measured from the end of the previous
 * LateUpdate.
 */
#include "app/NetworkPacing.h"

#include <thread>

#include "engine/http/Http.h"

std::function<bool()> NetworkPacing::keepRealTime;

void NetworkPacing::LateUpdate() {
  auto now = std::chrono::steady_clock::now();
  auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / (framesPerSecond > 0 ? framesPerSecond : 60)));
  // A zero lastFrame_ means no frame has been timed yet, so the first one never sleeps.
  if ((Http::Transport().InFlight() > 0 || (keepRealTime && keepRealTime())) && lastFrame_.time_since_epoch().count() != 0 && now - lastFrame_ < frame) {
    std::this_thread::sleep_for(frame - (now - lastFrame_));
    now = std::chrono::steady_clock::now();
  }
  lastFrame_ = now;
}

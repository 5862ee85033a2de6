/*
 * Takes real time from the steady clock, which changes to the system time do not move, and wall
 * time from the system clock; the virtual clock derives both from one counter of seconds.
 */
#include "engine/Clock.h"

#include <chrono>
#include <cmath>

namespace {
std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SystemClock::SystemClock() : startNanoseconds_(SteadyNanoseconds()) {}

double SystemClock::RealtimeSeconds() const { return (SteadyNanoseconds() - startNanoseconds_) / 1e9; }

std::int64_t SystemClock::UtcMilliseconds() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

VirtualClock::VirtualClock(std::int64_t utcStartMilliseconds) : utcStart_(utcStartMilliseconds) {}

std::int64_t VirtualClock::UtcMilliseconds() const {
  // Rounded because a sum of small steps can land just below a whole millisecond, which truncation
  // would lose.
  return utcStart_ + static_cast<std::int64_t>(std::llround(seconds_ * 1000.0));
}

/*
 * Keeps the shared frame values and the clock behind the wall time, which comes from a system
 * clock while none is set.
 */
#include "engine/Time.h"

#include "engine/Clock.h"

float Time::deltaTime = 0;
float Time::unscaledDeltaTime = 0;
double Time::time = 0;
double Time::unscaledTime = 0;
double Time::realtimeSinceStartup = 0;
std::int64_t Time::frameCount = 0;
float Time::timeScale = 1;

namespace {
const Clock* g_clock = nullptr;
SystemClock& FallbackClock() {
  static SystemClock clock;
  return clock;
}
}  // namespace

std::int64_t Time::UtcNowMilliseconds() { return (g_clock ? *g_clock : FallbackClock()).UtcMilliseconds(); }

// The clock is not owned: it must outlive its use here or be replaced; null brings back the
// fallback.
void Time::SetClock(const Clock* clock) { g_clock = clock; }
const Clock* Time::GetClock() { return g_clock; }

void Time::ResetForTests() {
  deltaTime = 0;
  unscaledDeltaTime = 0;
  time = 0;
  unscaledTime = 0;
  realtimeSinceStartup = 0;
  frameCount = 0;
  timeScale = 1;
  g_clock = nullptr;
}

#pragma once
// The one source of time. The frame loop reads real time from it once per
// frame; game code reads the UTC wall clock through `Time::UtcNowMilliseconds`.
// Tests and headless runs use `VirtualClock`, which moves only when told to.

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds since the clock was created.
  virtual double RealtimeSeconds() const = 0;
  // Wall clock, milliseconds since 1970-01-01 UTC.
  virtual std::int64_t UtcMilliseconds() const = 0;
};

class SystemClock : public Clock {
 public:
  SystemClock();
  double RealtimeSeconds() const override;
  std::int64_t UtcMilliseconds() const override;

 private:
  std::int64_t startNanoseconds_;
};

class VirtualClock : public Clock {
 public:
  // Starts at real time 0 and the given UTC instant (default 2024-01-01).
  explicit VirtualClock(std::int64_t utcStartMilliseconds = 1704067200000LL);
  double RealtimeSeconds() const override { return seconds_; }
  std::int64_t UtcMilliseconds() const override;
  void Advance(double seconds) { seconds_ += seconds; }
  void SetUtcStart(std::int64_t utcMilliseconds) { utcStart_ = utcMilliseconds; }

 private:
  double seconds_ = 0;
  std::int64_t utcStart_;
};

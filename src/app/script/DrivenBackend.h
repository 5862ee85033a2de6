#pragma once
// A backend in front of another (the window's) that adds the input a script
// injects to the events of the platform, and can move the wall clock to a
// chosen start (`--clock`) while time runs at its real pace. Everything
// else is the inner backend's.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Backend.h"

class DrivenBackend : public Backend {
 public:
  explicit DrivenBackend(Backend& inner) : inner_(inner), clock_(inner.GetClock()) {}

  // The wall clock reads `utcMilliseconds` now and moves on in real time.
  void StartUtcAt(std::int64_t utcMilliseconds) { clock_.StartAt(utcMilliseconds); }
  void Inject(const InputEvent& event) { queue_.push_back(event); }

  const Clock& GetClock() const override { return clock_; }
  void PollEvents(std::vector<InputEvent>& events) override;
  const TextMeasurer& GetTextMeasurer() const override { return inner_.GetTextMeasurer(); }
  void Present(const DrawList& frame) override { inner_.Present(frame); }
  void StartTextInput(const Rect& area) override { inner_.StartTextInput(area); }
  void StopTextInput() override { inner_.StopTextInput(); }
  Vec2 ScreenSize() const override { return inner_.ScreenSize(); }

 private:
  class ShiftedClock : public Clock {
   public:
    explicit ShiftedClock(const Clock& inner) : inner_(inner) {}
    void StartAt(std::int64_t utc) { offset_ = utc - inner_.UtcMilliseconds(); }
    double RealtimeSeconds() const override { return inner_.RealtimeSeconds(); }
    std::int64_t UtcMilliseconds() const override { return inner_.UtcMilliseconds() + offset_; }

   private:
    const Clock& inner_;
    std::int64_t offset_ = 0;
  };

  Backend& inner_;
  ShiftedClock clock_;
  std::vector<InputEvent> queue_;
};

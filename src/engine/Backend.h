#pragma once
// The seam between the engine and a platform. The frame loop (Engine::Frame)
// asks its backend, once per frame, for the time and the input that arrived,
// and hands it the finished draw list. Text components ask it to measure
// lines. Implementations: HeadlessBackend (no window, virtual clock, injected
// input) and the SDL2 backend.

#include <vector>

#include "engine/Clock.h"
#include "engine/DrawList.h"
#include "engine/Input.h"
#include "engine/TextMeasurer.h"


class Backend {
 public:
  virtual ~Backend() = default;
  virtual const Clock& GetClock() const = 0;
  // Appends the events that arrived since the last call, oldest first.
  virtual void PollEvents(std::vector<InputEvent>& events) = 0;
  virtual const TextMeasurer& GetTextMeasurer() const = 0;
  // Draws a finished frame (may keep it for screenshots).
  virtual void Present(const DrawList& frame) = 0;
  // An input field gained focus (text entry and IME on; `area` is the field in
  // canvas coordinates, for the candidate window) or lost it.
  virtual void StartTextInput(const Rect& /*area*/) {}
  virtual void StopTextInput() {}
  // Screen size in pixels (the device's, for screen-shape decisions).
  virtual Vec2 ScreenSize() const = 0;
};

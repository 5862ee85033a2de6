#pragma once
// A backend without a window: a virtual clock that moves only when frames
// are run, input injected by code, fixed-advance text metrics, and the last
// draw list kept for inspection.
//
//   HeadlessBackend backend;            // 60 frames per second
//   Engine engine(backend);
//   ... build the scene under engine.Root() ...
//   backend.RunFrames(engine, 10);
//   backend.Tap(engine, "ViewManager/Title/StartButton");
//   backend.RunSeconds(engine, 0.5);
//   backend.ReadText(engine, "ViewManager/Title/Label");

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Backend.h"
#include "engine/TextMeasurer.h"

class Engine;
class Node;

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(double framesPerSecond = 60, Vec2 screenSize = {1080, 1920});

  // --- Backend ------------------------------------------------------------
  const Clock& GetClock() const override { return clock_; }
  void PollEvents(std::vector<InputEvent>& events) override;
  const TextMeasurer& GetTextMeasurer() const override { return measurer_; }
  void Present(const DrawList& frame) override;
  void StartTextInput(const Rect& area) override;
  void StopTextInput() override;
  Vec2 ScreenSize() const override { return screenSize_; }

  // --- Driving ------------------------------------------------------------
  VirtualClock& GetVirtualClock() { return clock_; }
  double FrameRate() const { return framesPerSecond_; }
  void SetFrameRate(double fps) { framesPerSecond_ = fps; }
  void SetScreenSize(Vec2 size) { screenSize_ = size; }
  // Advances the clock by one frame's time and runs a frame, n times.
  void RunFrames(Engine& engine, int n);
  // Runs frames until at least `seconds` of real time have passed.
  void RunSeconds(Engine& engine, double seconds);
  // Runs frames until `condition` holds or `maxSeconds` pass; returns it.
  template <typename F>
  bool RunUntil(Engine& engine, F&& condition, double maxSeconds = 30) {
    int frames = static_cast<int>(maxSeconds * framesPerSecond_) + 1;
    for (int i = 0; i < frames; ++i) {
      if (condition()) return true;
      RunFrames(engine, 1);
    }
    return condition();
  }

  // --- Input injection (delivered with the next frame) ---------------------
  void Inject(const InputEvent& event) { queue_.push_back(event); }
  // Press and release at a canvas position, in one frame.
  void TapAt(Engine& engine, Vec2 position);
  // Press, move in `steps` frames, release at `to`; one event per frame.
  void DragFromTo(Engine& engine, Vec2 from, Vec2 to, int steps = 10);
  // The same on the centre of the node found by path; false (with nothing
  // injected) when no active node has that path.
  bool Tap(Engine& engine, std::string_view path);
  bool Drag(Engine& engine, std::string_view path, Vec2 by, int steps = 10);
  void PressKey(Engine& engine, Key key);
  void TypeText(Engine& engine, const std::string& utf8);

  // --- Inspection ---------------------------------------------------------
  // Text of the first Text component at or below the node; nullopt when the
  // node does not exist or shows no text.
  std::optional<std::string> ReadText(Engine& engine, std::string_view path) const;
  std::string ListTree(Engine& engine) const;
  const DrawList& LastFrame() const { return lastFrame_; }
  bool TextInputActive() const { return textInput_; }
  static Vec2 CenterOf(const Node* node);

 private:
  VirtualClock clock_;
  FixedAdvanceTextMeasurer measurer_;
  double framesPerSecond_;
  Vec2 screenSize_;
  std::vector<InputEvent> queue_;
  DrawList lastFrame_;
  bool textInput_ = false;
};

/*
 * Drives an engine without a window: input is queued, the clock moves by a fixed step, and the
 * last draw list is kept for inspection. The helpers for taps, drags, keys and text queue events
 * and then run the frames that consume them, so their effects can be checked once they return.
 * Paths are resolved to a node's center first, and only that point is sent as input.
 */
#include "engine/headless/HeadlessBackend.h"

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Text.h"

HeadlessBackend::HeadlessBackend(double framesPerSecond, Vec2 screenSize)
    : framesPerSecond_(framesPerSecond > 0 ? framesPerSecond : 60), screenSize_(screenSize) {}

void HeadlessBackend::PollEvents(std::vector<InputEvent>& events) {
  events.insert(events.end(), queue_.begin(), queue_.end());
  // Cleared after the hand-over so that each event is delivered once.
  queue_.clear();
}

void HeadlessBackend::Present(const DrawList& frame) { lastFrame_ = frame; }
void HeadlessBackend::StartTextInput(const Rect&) { textInput_ = true; }
void HeadlessBackend::StopTextInput() { textInput_ = false; }

void HeadlessBackend::RunFrames(Engine& engine, int n) {
  for (int i = 0; i < n; ++i) {
    // The clock moves before the frame, so the frame already sees the new time.
    clock_.Advance(1.0 / framesPerSecond_);
    engine.Frame();
  }
}

void HeadlessBackend::RunSeconds(Engine& engine, double seconds) {
  // The small margin keeps rounding in the summed steps from adding a frame. Part frames round up:
  // 0.025 seconds at 60 frames per second runs two.
  double end = clock_.RealtimeSeconds() + seconds - 1e-9;
  while (clock_.RealtimeSeconds() < end) RunFrames(engine, 1);
}

void HeadlessBackend::TapAt(Engine& engine, Vec2 p) {
  // Press and release reach the engine in the same frame.
  Inject(InputEvent::Pointer(InputEvent::Type::PointerDown, p));
  Inject(InputEvent::Pointer(InputEvent::Type::PointerUp, p));
  RunFrames(engine, 1);
}

void HeadlessBackend::DragFromTo(Engine& engine, Vec2 from, Vec2 to, int steps) {
  // At least one move is sent. A drag takes steps + 2 frames, since press and release have their
  // own; four steps from x 0 to 100 pass 25, 50, 75 and 100.
  steps = steps < 1 ? 1 : steps;
  Inject(InputEvent::Pointer(InputEvent::Type::PointerDown, from));
  RunFrames(engine, 1);
  for (int i = 1; i <= steps; ++i) {
    Inject(InputEvent::Pointer(InputEvent::Type::PointerMove, Vec2::Lerp(from, to, static_cast<float>(i) / steps)));
    RunFrames(engine, 1);
  }
  Inject(InputEvent::Pointer(InputEvent::Type::PointerUp, to));
  RunFrames(engine, 1);
}

Vec2 HeadlessBackend::CenterOf(const Node* node) { return node->LocalToWorld(node->GetRect().Center()); }

bool HeadlessBackend::Tap(Engine& engine, std::string_view path) {
  Node* node = engine.Find(path);
  // A missing or inactive node returns false without running a frame.
  if (!node || !node->ActiveInHierarchy()) return false;
  TapAt(engine, CenterOf(node));
  return true;
}

bool HeadlessBackend::Drag(Engine& engine, std::string_view path, Vec2 by, int steps) {
  Node* node = engine.Find(path);
  if (!node || !node->ActiveInHierarchy()) return false;
  Vec2 from = CenterOf(node);
  DragFromTo(engine, from, from + by, steps);
  return true;
}

void HeadlessBackend::PressKey(Engine& engine, Key key) {
  Inject(InputEvent::KeyEvent(InputEvent::Type::KeyDown, key));
  // Press and release get separate frames, so the key is down for one whole frame.
  RunFrames(engine, 1);
  Inject(InputEvent::KeyEvent(InputEvent::Type::KeyUp, key));
  RunFrames(engine, 1);
}

void HeadlessBackend::TypeText(Engine& engine, const std::string& utf8) {
  Inject(InputEvent::Text(InputEvent::Type::TextInput, utf8));
  RunFrames(engine, 1);
}

std::optional<std::string> HeadlessBackend::ReadText(Engine& engine, std::string_view path) const {
  Node* node = engine.Find(path);
  // An empty optional means no node or no Text was found, which differs from a Text whose string
  // is empty.
  if (!node) return std::nullopt;
  if (Text* t = node->GetComponentInChildren<Text>(true)) return t->text;
  return std::nullopt;
}

std::string HeadlessBackend::ListTree(Engine& engine) const { return engine.DumpTree(); }

/*
 * Keeps one process-wide input state that the frame loop feeds and game code polls. Each frame,
 * BeginFrame has to come before that frame's Apply calls, since it wipes the presses, releases and
 * text they record. Held keys, the held pointer and the pointer position carry over between
 * frames.
 */
#include "engine/Input.h"

#include <set>

namespace {
struct State {
  std::set<Key> held, down, up;
  bool pointerHeld = false, pointerDown = false, pointerUp = false;
  Vec2 pointer;
  std::string text;
};
State g_state;
}  // namespace

bool Input::GetKey(Key key) { return g_state.held.count(key) > 0; }
bool Input::GetKeyDown(Key key) { return g_state.down.count(key) > 0; }
bool Input::GetKeyUp(Key key) { return g_state.up.count(key) > 0; }
bool Input::GetMouseButton(int button) { return button == 0 && g_state.pointerHeld; }
bool Input::GetMouseButtonDown(int button) { return button == 0 && g_state.pointerDown; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && g_state.pointerUp; }
Vec2 Input::mousePosition() { return g_state.pointer; }
const std::string& Input::inputString() { return g_state.text; }

void Input::BeginFrame() {
  g_state.down.clear();
  g_state.up.clear();
  g_state.pointerDown = g_state.pointerUp = false;
  g_state.text.clear();
}

void Input::Apply(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Type::PointerDown:
      if (e.pointerId == 0) {
        g_state.pointerHeld = g_state.pointerDown = true;
        g_state.pointer = e.position;
      }
      break;
    case InputEvent::Type::PointerMove:
      if (e.pointerId == 0) g_state.pointer = e.position;
      break;
    case InputEvent::Type::PointerUp:
      if (e.pointerId == 0) {
        // A tap that begins and ends within one frame leaves pointerHeld false but pointerDown and
        // pointerUp both true.
        g_state.pointerHeld = false;
        g_state.pointerUp = true;
        g_state.pointer = e.position;
      }
      break;
    case InputEvent::Type::KeyDown:
      // A KeyDown for a key already held, such as auto-repeat, is no new press, so GetKeyDown
      // stays false for it in later frames.
      if (!g_state.held.count(e.key)) g_state.down.insert(e.key);
      g_state.held.insert(e.key);
      break;
    case InputEvent::Type::KeyUp:
      g_state.held.erase(e.key);
      g_state.up.insert(e.key);
      break;
    case InputEvent::Type::TextInput: g_state.text += e.text; break;
    default: break;
  }
}

void Input::ResetForTests() { g_state = State{}; }

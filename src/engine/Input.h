#pragma once
// Raw input as backends deliver it, and the per-frame input state game code
// polls (`Input::GetKeyDown(Key::C)`, `Input::GetMouseButtonDown(0)`).
// Pointer positions are canvas coordinates (y upward, origin at the canvas
// centre); backends convert from window pixels.

#include <string>
#include <vector>

#include "engine/Math.h"

enum class Key {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Return, Escape, Backspace, Delete, Tab, Space, Left, Right, Up, Down, Home, End,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

struct InputEvent {
  enum class Type {
    PointerDown,
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    TextInput,    // committed text (UTF-8), after IME composition
    TextEditing,  // IME composition in progress (UTF-8), may be empty
    Focus,        // flag: window gained (true) or lost (false) focus
    Pause,        // flag: application paused (true) or resumed (false)
    Quit,
  };
  Type type = Type::PointerMove;
  int pointerId = 0;
  Vec2 position;
  Key key = Key::Unknown;
  std::string text;
  bool flag = false;

  static InputEvent Pointer(Type t, Vec2 p, int id = 0) {
    InputEvent e;
    e.type = t;
    e.position = p;
    e.pointerId = id;
    return e;
  }
  static InputEvent KeyEvent(Type t, Key k) {
    InputEvent e;
    e.type = t;
    e.key = k;
    return e;
  }
  static InputEvent Text(Type t, std::string s) {
    InputEvent e;
    e.type = t;
    e.text = std::move(s);
    return e;
  }
};

class Input {
 public:
  static bool GetKey(Key key);
  static bool GetKeyDown(Key key);
  static bool GetKeyUp(Key key);
  // Button 0 is the primary pointer (mouse button or first touch).
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition();
  // Text typed this frame (UTF-8).
  static const std::string& inputString();

  // Called by the frame loop.
  static void BeginFrame();
  static void Apply(const InputEvent& event);
  static void ResetForTests();
};

#pragma once
// Process-wide application facts the game reads: focus and pause as the
// frame loop last reported them, and a quit request.

class Application {
 public:
  static bool isFocused;
  static bool isPaused;
  static bool quitRequested;
  static void Quit() { quitRequested = true; }
  static void ResetForTests();
};

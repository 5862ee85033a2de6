#pragma once
// What the script runner needs from the program that runs the game: a frame
// on its clock, input injected into the next frame, that clock's seconds and
// a screenshot. Headless runs fill it from the HeadlessBackend (virtual
// clock, as fast as the machine goes); window runs from a DrivenBackend over
// the window (real clock, 60 frames a second).

#include <functional>
#include <string>

#include "engine/Input.h"

struct ScriptHost {
  std::function<void()> frame;
  std::function<void(const InputEvent&)> inject;
  std::function<double()> seconds;
  // Saves what the screen shows as a PNG; false when it cannot.
  std::function<bool(const std::string& path)> screenshot;
  double framesPerSecond = 60;
};

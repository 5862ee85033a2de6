#pragma once
// Key names of the `key` script command: letters and digits ("a", "7"),
// "return" (or "enter"), "escape", "backspace", "delete", "tab", "space",
// "left", "right", "up", "down", "home", "end", "f1".."f12"; any case.

#include <optional>
#include <string>

#include "engine/Input.h"

namespace KeyNames {
std::optional<Key> Parse(const std::string& name);
std::string Summary();
}  // namespace KeyNames

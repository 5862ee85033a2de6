#pragma once
// The tutorial's rules picture ("Tutorial/Rule/JP", "Tutorial/Rule/EN"):
// two small fields side by side, a piece on each. On the left it covers a
// "1" and one mine and is marked right; on the right it covers two "1"s and
// no mine and is marked wrong. It carries no words, so both languages show
// the same picture and the dialog's caption says it in words.

#include <memory>
#include <string>

#include "engine/Sprite.h"

namespace TutorialArt {
std::shared_ptr<Sprite> RulePicture(const std::string& path);
// "Tutorial/Rule/{JP|EN}"; null for any other path.
std::shared_ptr<Sprite> FromPath(const std::string& path);
}  // namespace TutorialArt

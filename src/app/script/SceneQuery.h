#pragma once
// What a script sees of the scene: the texts on screen and the things it can
// tap, found as a player would find them (by their label) or by node path.

#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

class Engine;
class Node;
class Text;

namespace SceneQuery {

struct VisibleText {
  const Text* text = nullptr;
  std::string value;  // the whole text (not its wrapped lines)
};

// Texts drawn in the current frame, back to front, once each: active,
// enabled, not empty, not faded out, inside the canvas.
std::vector<VisibleText> VisibleTexts(const Engine& engine);
std::vector<std::string> VisibleTextValues(const Engine& engine);
// A visible text containing `needle`.
bool ShowsText(const Engine& engine, const std::string& needle);

// The node a tap aims at:
//  - a word with '/' is a node path: the whole path below the root
//    ("Client/ModalManager/MessageModal/Body/CloseButton"), else the
//    topmost active node whose path ends with it ("Practice/Header/Back");
//  - otherwise the topmost visible text equal to it (a button's label),
//    else the topmost active node of that name.
// Null when nothing matches.
Node* FindTarget(const Engine& engine, const std::string& target);

// A drag end: "x,y" in canvas units (origin at the centre, y up), or a
// target's centre. Nullopt (with `error`) when it names nothing.
std::optional<Vec2> ResolvePoint(const Engine& engine, const std::string& where, std::string* error);

// The centre of a node's rectangle on the canvas.
Vec2 CenterOf(const Node* node);

}  // namespace SceneQuery

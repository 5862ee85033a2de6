/*
 * Finds texts, nodes and points in the scene for the script commands. VisibleTexts filters the
 * engine's draw list, so its order is the drawing order, and FindTarget uses that order to prefer
 * the topmost label. Node paths and names are matched against a walk over the active nodes
 * instead. ResolvePoint tries coordinates first and then falls back to FindTarget.
 */
#include "app/script/SceneQuery.h"

#include <cmath>
#include <set>

#include "app/script/ScriptParser.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Text.h"

namespace SceneQuery {
namespace {

// Tests only the centre of the line, with one unit of slack, so a text partly cut off by the edge
// still counts. The canvas origin is at its centre, hence the half sizes.
bool OnCanvas(const Engine& engine, const DrawCommand& c) {
  Vec2 half = engine.CanvasSize() * 0.5f;
  Vec2 centre = c.transform.Apply(c.rect.Center());
  return std::fabs(centre.x) <= half.x + 1 && std::fabs(centre.y) <= half.y + 1;
}

// An inactive or dying node hides its whole subtree. Parents come before children and siblings
// keep their order, so the last match in the list is the one callers take as topmost.
void Preorder(Node* node, std::vector<Node*>& out) {
  if (!node->ActiveSelf() || node->IsDestroyPending()) return;
  out.push_back(node);
  for (const auto& child : node->Children()) Preorder(child.get(), out);
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

Vec2 CenterOf(const Node* node) { return node->LocalToWorld(node->GetRect().Center()); }

std::vector<VisibleText> VisibleTexts(const Engine& engine) {
  std::vector<VisibleText> out;
  std::set<const Text*> seen;
  for (const DrawCommand& c : engine.BuildDrawList().commands) {
    if (c.kind != DrawCommand::Kind::TextLine || !c.node || c.color.a < 0.02f || !OnCanvas(engine, c)) continue;
    const Text* t = c.node->GetComponent<Text>();
    // A text may be drawn as several TextLine commands; the set lets only the first of them add an
    // entry.
    if (!t || t->text.empty() || !seen.insert(t).second) continue;
    out.push_back({t, t->text});
  }
  return out;
}

std::vector<std::string> VisibleTextValues(const Engine& engine) {
  std::vector<std::string> out;
  for (const auto& v : VisibleTexts(engine)) out.push_back(v.value);
  return out;
}

bool ShowsText(const Engine& engine, const std::string& needle) {
  for (const auto& v : VisibleTexts(engine))
    if (v.value.find(needle) != std::string::npos) return true;
  return false;
}

Node* FindTarget(const Engine& engine, const std::string& target) {
  if (target.find('/') != std::string::npos) {
    if (Node* n = engine.Find(target); n && n->ActiveInHierarchy()) return n;
    std::vector<Node*> nodes;
    Preorder(engine.Root(), nodes);
    // The leading slash makes the suffix match whole names: "Header/Back" matches
    // "/Practice/Header/Back" but not "/Practice/SubHeader/Back".
    const std::string suffix = target.front() == '/' ? target : "/" + target;
    Node* found = nullptr;
    for (Node* n : nodes) {
      std::string path = "/" + n->Path();
      if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        found = n;
    }
    return found;
  }
  // Topmost label: the last one drawn.
  Node* label = nullptr;
  // Only the label is trimmed, so a target written with outer blanks matches no label.
  for (const auto& v : VisibleTexts(engine))
    if (Trim(v.value) == target) label = v.text->GetNode();
  if (label) return label;
  std::vector<Node*> nodes;
  Preorder(engine.Root(), nodes);
  Node* named = nullptr;
  for (Node* n : nodes)
    if (n->Name() == target) named = n;
  return named;
}

std::optional<Vec2> ResolvePoint(const Engine& engine, const std::string& where, std::string* error) {
  // "120,-40" gives the point (120, -40). A label with a comma, such as "Yes, go", does not parse
  // as two numbers and is looked up as a target below.
  if (auto comma = where.find(','); comma != std::string::npos && where.find('/') == std::string::npos) {
    auto x = ScriptParser::Number(where.substr(0, comma)), y = ScriptParser::Number(where.substr(comma + 1));
    if (x && y) return Vec2{static_cast<float>(*x), static_cast<float>(*y)};
  }
  if (Node* n = FindTarget(engine, where)) return CenterOf(n);
  if (error) *error = "nothing on screen is labelled or named '" + where + "'";
  return std::nullopt;
}

}  // namespace SceneQuery

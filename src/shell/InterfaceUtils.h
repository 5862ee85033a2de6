#pragma once
// Finds components by an interface they implement.

#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Node.h"

class InterfaceUtils {
 public:
  // Every live, active component in the scene implementing T, in tree order
  // (depth first, components in the order they were added).
  template <typename T>
  static std::vector<T*> FindObjectOfInterfaces() {
    std::vector<T*> out;
    if (Engine* engine = Engine::Current()) Collect<T>(engine->Root(), out);
    return out;
  }

 private:
  template <typename T>
  static void Collect(const Node* node, std::vector<T*>& out) {
    if (!node->ActiveSelf()) return;
    for (auto& c : node->Components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsActiveAndEnabled()) out.push_back(t);
    for (auto& child : node->Children()) Collect<T>(child.get(), out);
  }
};

/*
 * Forwards component calls to the node that a component sits on. A null component, or one without
 * a node, is accepted: the pointer-returning helpers then give null and HasComponent gives false.
 */
#pragma once
// Shorthands on a component's node.

#include "engine/Component.h"
#include "engine/Node.h"

class ComponentExtensions {
 public:
  template <typename T>
  static T* AddComponent(Component* component) {
    return component && component->GetNode() ? component->GetNode()->AddComponent<T>() : nullptr;
  }
  template <typename T>
  static T* GetOrAddComponent(Component* component) {
    return component && component->GetNode() ? component->GetNode()->GetOrAddComponent<T>() : nullptr;
  }
  template <typename T>
  static bool HasComponent(const Component* component) {
    return component && component->GetNode() && component->GetNode()->GetComponent<T>() != nullptr;
  }
};

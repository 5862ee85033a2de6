/*
 * Puts a node under a parent first and neutralises its local transform afterwards, so the reset
 * values count relative to the new parent.
 */
#include "shell/SetParentWithReset.h"

#include "engine/Node.h"

namespace {
Node* Reset(Node* node) {
  if (!node) return nullptr;
  node->SetLocalPosition({0, 0});
  node->SetLocalRotation(0);
  node->SetLocalScale(1);
  return node;
}
}  // namespace

Node* SetParentWithReset(Node* node, Node* parent) {
  if (!node || !parent) return node;
  node->SetParent(parent, false);
  return Reset(node);
}

Node* SetParentWithReset(std::unique_ptr<Node> node, Node* parent) {
  // With a null parent the passed node is destroyed on return, as the unique_ptr still owns it;
  // the raw pointer overload leaves its node untouched.
  if (!node || !parent) return nullptr;
  return Reset(parent->AddChild(std::move(node)));
}

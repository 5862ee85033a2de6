#pragma once
// Re-parents a node and resets its local position, rotation and scale
// (position 0, rotation 0, scale 1). Returns the node.

#include <memory>

class Node;

Node* SetParentWithReset(Node* node, Node* parent);
// The same for a detached subtree (a fresh template copy): `parent` takes it.
Node* SetParentWithReset(std::unique_ptr<Node> node, Node* parent);

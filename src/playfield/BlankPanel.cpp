/*
 * Builds the empty cell node used for places outside the puzzle.
 */
#include "playfield/BlankPanel.h"

#include "engine/Node.h"

std::unique_ptr<Node> BlankPanel::Build() {
  auto node = std::make_unique<Node>("BlankPanel");
  node->SetSizeDelta({125, 125});
  node->AddComponent<BlankPanel>();
  return node;
}

#pragma once
// Builds the client's one scene under the engine's root: the single-instance
// managers (app, audio, start-up, canvas scaler), the view manager with its
// content area and transition cover, and the dialog layer above it.

class Engine;
class Node;

namespace ClientScene {
// Returns the scene's top node ("Client").
Node* Build(Engine& engine);
// Clears the process-wide state of the shell (tests build many scenes).
void ResetForTests();
}  // namespace ClientScene

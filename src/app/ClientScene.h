#pragma once
// Builds the client's one scene under the engine's root: the single-instance
// managers (app, audio, request runner, profile, bad-word filter, start-up,
// canvas scaler), the view manager with its content area and transition
// cover, and the dialog layer above it. The services are wired to the shell
// first (ServiceWiring).

class Engine;
class Node;

namespace ClientScene {
// Returns the scene's top node ("Client").
Node* Build(Engine& engine);
// Clears the process-wide state of the shell and of the wiring (tests build
// many scenes; the services' own records have their own resets).
void ResetForTests();
}  // namespace ClientScene

#pragma once
// Connects the web-service code to the rest of the client, in one place:
// the configuration and environment the services read, their dialogs (the
// shell's MessageModal and LoadingModal), the player record's start-up
// (Initializer), the analytics events of sign-up and login, and the
// development log. ClientScene::Build calls Install before it builds the
// scene, and AddManagers to put the service managers on the scene.

#include <string>

class Engine;
class Node;

namespace ServiceWiring {

// Choices of the command line that Install and AddManagers follow.
struct StartOptions {
  // Service configuration file; empty: ServiceConfig's default file.
  std::string configFile;
  // The run's clock was set (`--clock`): a headless run keeps its start
  // instead of taking the wall clock's.
  bool keepClock = false;
};
void SetStartOptions(StartOptions options);

// Reads the service configuration, fixes the services' environment from the
// build's, and installs the hooks. Safe to call again (a rebuilt scene):
// every hook is replaced, none is added twice.
void Install(Engine& engine);

// The request runner, the device profile, the bad-word filter and the HTTP
// pump, each once, on `managers`. A headless run that talks to the real
// network also gets real-time pacing (see NetworkPacing).
void AddManagers(Engine& engine, Node* managers);

// Opens an address in the desktop's browser (http, https and mailto only;
// the address is one argument, never shell text). Headless runs only log it.
void OpenURL(const std::string& url);

// Clears what Install set (tests build many scenes).
void ResetForTests();

}  // namespace ServiceWiring

#pragma once
// The screens the client registers at start: their templates for the view
// manager, the launcher's entries, and where each screen leaves to.

class Node;

class GameScreens {
 public:
  static void Register();
  // What the scene carries for these screens: the advert networks on the
  // managers and the off-screen canvas of the share pictures.
  static void AddToScene(Node* managers);
  // The scene's managers of online play (the relay's rooms and match events).
  static void AddManagers(Node* managers);
  // The program's start: the version check runs once at start-up whichever
  // view is home (the title's first opening does it in a player's build; the
  // room manager's start where the launcher is home).
  static void CheckVersionAtStartUp();
};

#pragma once
// The screens the client registers at start: their templates for the view
// manager, the launcher's entries, and where each screen leaves to.

class GameScreens {
 public:
  static void Register();
};

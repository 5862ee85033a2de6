#pragma once
// The title, stage select and result screens: their templates, and every
// change between them and the main screen (screens of one layer cannot name
// each other, so the app joins them here).

class SinglePlayerScreens {
 public:
  // Registers the three screens (ViewCatalog) and sets the hooks of the
  // title, stage select, result and main screens. Call after
  // GameScreens::Register (it replaces the main screen's way home).
  static void Register();
};

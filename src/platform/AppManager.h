#pragma once
// App-level facts: the deployment environment (fixed at build time), the
// screen-shape queries the layout uses, and the start settings (screen kept
// awake, multi-touch, analytics start-up).

#include <functional>

#include "engine/Math.h"
#include "platform/Const.h"
#include "engine/SingletonComponent.h"

class AppManager : public SingletonComponent<AppManager> {
 public:
  bool multiTouchEnabled = false;

  static Const::Environment Environment();
  // The one rule for the development aids (answer display, debug button,
  // language toggle, debug dialog, development log): shown outside
  // Production.
  static bool DevelopmentAidsShown() { return DevelopmentAidsShownIn(Environment()); }
  static constexpr bool DevelopmentAidsShownIn(Const::Environment e) { return e != Const::Environment::Production; }
  static bool IsIos();
  // iOS and height / width > 2 (a phone with a notch).
  static bool IsIPhoneX();
  // Height >= 2000 pixels and height / width >= 2.
  static bool IsLongPortrait();
  // Height / width < 1.5.
  static bool IsTablet();
  // "ios" on iOS, else "android".
  static const char* OsName();

  // The screen in pixels: the override when set, else the running backend's.
  static Vec2 ScreenSize();
  static void SetScreenSizeOverride(Vec2 size);
  // Whether multi-touch was enabled at start.
  static bool MultiTouchEnabled();
  // Set by a windowed backend: asked to keep the display from sleeping.
  static std::function<void(bool keepAwake)> onKeepScreenAwake;

  void Awake() override;
  static void ResetForTests();
};

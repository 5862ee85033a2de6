/*
 * Answers questions about build, platform and screen shape, and applies the start settings in
 * Awake. The shape queries all read ScreenSize, so an override changes them together.
 */
#include "platform/AppManager.h"

#include "engine/Backend.h"
#include "engine/Engine.h"
#include "platform/AnalyticsManager.h"

#ifndef BF_ENVIRONMENT_VALUE
// 0 is Develop, so a build that names no environment shows the development aids.
#define BF_ENVIRONMENT_VALUE 0
#endif

std::function<void(bool)> AppManager::onKeepScreenAwake;

namespace {
bool g_hasOverride = false;
Vec2 g_override;
bool g_multiTouch = false;

// Height over width: 1080 x 1920 gives 1.78, neither tablet nor long, while 1536 x 2048 gives
// 1.33, a tablet.
float Ratio(Vec2 s) { return s.x > 0 ? s.y / s.x : 0.0f; }
}  // namespace

Const::Environment AppManager::Environment() { return static_cast<Const::Environment>(BF_ENVIRONMENT_VALUE); }

bool AppManager::IsIos() {
#if defined(__APPLE__) && defined(BF_TARGET_IOS)
  return true;
#else
  return false;
#endif
}

bool AppManager::IsIPhoneX() { return IsIos() && Ratio(ScreenSize()) > 2.0f; }

bool AppManager::IsLongPortrait() {
  Vec2 s = ScreenSize();
  return s.y >= 2000 && Ratio(s) >= 2.0f;
}

bool AppManager::IsTablet() { return Ratio(ScreenSize()) < 1.5f; }

const char* AppManager::OsName() { return IsIos() ? "ios" : "android"; }

Vec2 AppManager::ScreenSize() {
  if (g_hasOverride) return g_override;
  if (Engine* e = Engine::Current()) return e->GetBackend().ScreenSize();
  // Lets the shape queries work before an engine is running.
  return {1080, 1920};
}

void AppManager::SetScreenSizeOverride(Vec2 size) {
  g_hasOverride = true;
  g_override = size;
}

bool AppManager::MultiTouchEnabled() { return g_multiTouch; }

void AppManager::Awake() {
  // An instance that fails this check must not apply its own settings.
  if (!CheckInstance()) return;
  if (onKeepScreenAwake) onKeepScreenAwake(true);
  g_multiTouch = multiTouchEnabled;
  if (Engine* e = Engine::Current()) e->Events().multiTouchEnabled = multiTouchEnabled;
  AnalyticsManager::Initialize();
}

void AppManager::ResetForTests() {
  SingletonComponent<AppManager>::ResetForTests();
  g_hasOverride = false;
  g_multiTouch = false;
}

#pragma once
// The phone platforms' hooks, as honest desktop stand-ins: there is no
// vibrator, no status bar and no tracking permission on the desktop.

#include <functional>

class AndroidUtil {
 public:
  // Asks the vibrator for `milliseconds`; the desktop has none, so the
  // request is only counted (and logged in development builds).
  static void Vibrate(long long milliseconds);
  static int VibrationRequests();
  static void ResetForTests();
};

class IOSUtil {
 public:
  static void PlaySystemSound(int n);
  static void SetStatusBarEnabled(bool isEnabled);
};

class AttManager {
 public:
  enum class Status { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
  // Nothing tracks across apps on the desktop: reported as authorised, like
  // a platform without the permission.
  static Status GetAttStatus() { return Status::Authorized; }
  // No request exists here; onComplete is not called.
  static void RequestAtt(std::function<void(Status)> onComplete = nullptr);
};

class Vibrate {
 public:
  enum class SupportsVibration { None = 0, NotSupport = 1, IOS = 2, Android = 3 };
  static SupportsVibration supports;
  static void CheckSupport() { supports = SupportsVibration::Android; }
  static void Play();
  static void ResetForTests() { supports = SupportsVibration::None; }
};

/*
 * Builds the one shared, read-only Theme on first use.
 */
#include "shell/Theme.h"

const Theme& Theme::Current() {
  static const Theme theme;
  return theme;
}

/*
 * Hands out one shared, read-only theme, built on the first call.
 */
#include "shell/SinglePlayerTheme.h"

const SinglePlayerTheme& SinglePlayerTheme::Current() {
  static const SinglePlayerTheme theme;
  return theme;
}

/*
 * Defines the process-wide flags and puts back their starting values for tests.
 */
#include "engine/Application.h"

bool Application::isFocused = true;
bool Application::isPaused = false;
bool Application::quitRequested = false;

void Application::ResetForTests() {
  isFocused = true;
  isPaused = false;
  quitRequested = false;
}

/*
 * Calls the user hook, when one is set, before RequestAtt.
 */
#include "platform/Initializer.h"

#include "platform/PlatformUtils.h"

std::function<void()> Initializer::userInitialize;

void Initializer::Awake() {
  if (userInitialize) userInitialize();
  AttManager::RequestAtt();
}

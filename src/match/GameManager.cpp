/*
 * Defines the static GameManager reference, default-constructed at startup.
 */
#include "match/GameManager.h"

Ref<GameManager> GameManager::s_current;

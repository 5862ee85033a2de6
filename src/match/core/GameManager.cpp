/*
 * Defines the weak reference through which the playfield reaches the controller in charge.
 */
#include "match/core/GameManager.h"

Ref<GameManager> GameManager::s_current;

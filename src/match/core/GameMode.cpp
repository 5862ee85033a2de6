/*
 * Defines the process-wide play mode, RandomMatchMode until something changes it.
 */
#include "match/core/GameMode.h"

GameMode::Mode GameMode::CurrentGameMode = GameMode::Mode::RandomMatchMode;

/*
 * Defines the process-wide current mode, which starts as random match.
 */
#include "match/GameMode.h"

GameMode::Mode GameMode::CurrentGameMode = GameMode::Mode::RandomMatchMode;

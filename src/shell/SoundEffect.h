#pragma once
// Plays a sound effect from shell code. A missing clip ends only this call:
// the error is logged, as for any uncaught error in a frame callback.

#include "shell/Const.h"

void PlaySoundEffect(Const::SE effect);

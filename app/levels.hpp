// The game's levels, created by the shell when the player enters one.
#pragma once

#include "shell/level_controller.hpp"

namespace km {

LevelFactory gameLevels();

}  // namespace km

// The game's levels, created by the shell when the player enters one.
#pragma once

#include "shell/level_controller.hpp"

namespace km {

// Makes the controller of level n on its level clip (null for a level that has none).
LevelFactory gameLevels();

}  // namespace km

// The game's levels, created by the shell when the player enters one.
#pragma once

#include <set>
#include <string>

#include "shell/level_controller.hpp"

namespace km {

// Makes the controller of level n on its level clip (null for a level that has none); each level's content
// is loaded as the player enters it.
LevelFactory gameLevels();
// The content groups of the levels, which the content library loads on demand.
std::set<std::string> levelContentGroups();

}  // namespace km

// The real game for the runner: the application shell on the world's services, with the levels a factory
// makes (the game's own, or a test's).
#pragma once

#include "shell/level_controller.hpp"
#include "tools/scenario/game.hpp"

namespace km::scenario {

GameStarter shellStarter(LevelFactory levels);

}  // namespace km::scenario

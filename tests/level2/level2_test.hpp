// The running game on level 2: the real shell with headless services and simulated ads, the game's own
// content and levels, entered through the level select's unlock (tests/support/level_player.hpp).
#pragma once

#include "levels/level2/level2.hpp"
#include "levels/levels.hpp"
#include "tests/support/game_library.hpp"
#include "tests/support/level_player.hpp"

namespace km::test {

class Level2Test : public LevelPlayer {
public:
    Level2Test() : LevelPlayer({gameLibrary, gameLevels, 2}) {}
    level2::Level2* level() const { return dynamic_cast<level2::Level2*>(engine()); }
};

}  // namespace km::test

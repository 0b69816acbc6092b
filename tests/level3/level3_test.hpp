// The running game on level 3: the real shell with headless services and simulated ads, the game's own
// content and levels, entered through the level select's unlock (tests/support/level_player.hpp).
#pragma once

#include "levels/level3/level3.hpp"
#include "levels/levels.hpp"
#include "tests/support/game_library.hpp"
#include "tests/support/level_player.hpp"

namespace km::test {

class Level3Test : public LevelPlayer {
public:
    Level3Test() : LevelPlayer({gameLibrary, gameLevels, 3}) {}
    level3::Level3* level() const { return dynamic_cast<level3::Level3*>(engine()); }
};

}  // namespace km::test

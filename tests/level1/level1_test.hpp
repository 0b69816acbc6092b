// The running game on level 1: the real shell with headless services and simulated ads, the game's own
// content and the game's levels, so a test plays Level1 exactly as a player does (tests/support/
// level_player.hpp).
#pragma once

#include "levels/level1/level1.hpp"
#include "levels/levels.hpp"
#include "tests/support/game_library.hpp"
#include "tests/support/level_player.hpp"

namespace km::test {

class Level1Test : public LevelPlayer {
public:
    Level1Test() : LevelPlayer({gameLibrary, gameLevels, 1}) {}
    level1::Level1* level() const { return dynamic_cast<level1::Level1*>(engine()); }
};

}  // namespace km::test

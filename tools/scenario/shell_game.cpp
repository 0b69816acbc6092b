#include "tools/scenario/shell_game.hpp"

#include "shell/game.hpp"
#include "tools/scenario/shell_view.hpp"

namespace km::scenario {

namespace {

// The game the one builder makes, built before the view that looks at it.
struct OwnedGame {
    OwnedGame(World& world, LevelFactory levels) : game(world.stage, world.services, std::move(levels)) {}
    km::Game game;
};

class ShellGame : private OwnedGame, public ShellView {
public:
    ShellGame(World& world, LevelFactory levels) : OwnedGame(world, std::move(levels)), ShellView(game) {}
};

}  // namespace

GameStarter shellStarter(LevelFactory levels) {
    return [levels](World& world) { return std::make_unique<ShellGame>(world, levels); };
}

}  // namespace km::scenario

#include "tools/scenario/shell_game.hpp"

#include "shell/main_class.hpp"
#include "tools/scenario/shell_view.hpp"

namespace km::scenario {

namespace {

// The shell is made (and started) before the view that looks at it.
struct OwnedShell {
    OwnedShell(World& world, LevelFactory levels) : shell(world.stage, world.services, std::move(levels)) {}
    MainClass shell;
};

class ShellGame : private OwnedShell, public ShellView {
public:
    ShellGame(World& world, LevelFactory levels) : OwnedShell(world, std::move(levels)), ShellView(shell) {
        shell.start();
    }
};

}  // namespace

GameStarter shellStarter(LevelFactory levels) {
    return [levels](World& world) { return std::make_unique<ShellGame>(world, levels); };
}

}  // namespace km::scenario

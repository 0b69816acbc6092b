// kestrelmoor-scenario: runs scenario files headless on a virtual clock.
#include <iostream>

#include "levels/levels.hpp"
#include "tools/scenario/cli.hpp"
#include "tools/scenario/shell_game.hpp"

namespace km::scenario {

// The game the runner starts (unless --fixture).
GameStarter defaultStarter() {
    return shellStarter(gameLevels());
}

}  // namespace km::scenario

int main(int argc, char** argv) {
    return km::scenario::runScenarios(argc, argv, km::scenario::defaultStarter(), std::cout, std::cerr,
                                      nullptr, km::levelContentGroups());
}

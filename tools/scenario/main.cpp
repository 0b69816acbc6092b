// kestrelmoor-scenario: runs scenario files headless on a virtual clock, or the seeded monkey.
#include <iostream>

#include "levels/levels.hpp"
#include "tools/play/checks.hpp"
#include "tools/play/monkey.hpp"
#include "tools/scenario/cli.hpp"
#include "tools/scenario/shell_game.hpp"

namespace km::scenario {

// The game the runner starts (unless --fixture).
GameStarter defaultStarter() {
    return shellStarter(gameLevels());
}

}  // namespace km::scenario

int main(int argc, char** argv) {
    km::scenario::Extras extras{[] { return std::make_unique<km::play::GameChecks>(); }, km::play::runMonkey,
                                km::levelContentGroups()};
    return km::scenario::runScenarios(argc, argv, km::scenario::defaultStarter(), std::cout, std::cerr,
                                      nullptr, extras);
}

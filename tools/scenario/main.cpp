// kestrelmoor-scenario: runs scenario files headless on a virtual clock.
#include <iostream>

#include "tools/scenario/cli.hpp"

namespace km::scenario {

GameStarter shellStarter();  // shell_starter.cpp

// The game the runner starts (unless --fixture).
GameStarter defaultStarter() {
    return shellStarter();
}

}  // namespace km::scenario

int main(int argc, char** argv) {
    return km::scenario::runScenarios(argc, argv, km::scenario::defaultStarter(), std::cout, std::cerr);
}

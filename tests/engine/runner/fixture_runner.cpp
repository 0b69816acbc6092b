// kestrelmoor-fixture-scenario: the scenario runner on the fixture level. The shell runs as in the game; its
// level 1 is the fixture level, on the game's content with the fixture's. Options as kestrelmoor-scenario's.
#include <iostream>

#include "tests/engine/fixture/fixture_level.hpp"
#include "tests/engine/fixture/fixture_library.hpp"
#include "tools/play/checks.hpp"
#include "tools/play/monkey.hpp"
#include "tools/scenario/cli.hpp"
#include "tools/scenario/shell_game.hpp"

int main(int argc, char** argv) {
    std::string error;
    km::Library library = km::test::fixtureLibrary(&error);
    if (!error.empty()) {
        std::cerr << "kestrelmoor-fixture-scenario: " << error << "\n";
        return 2;
    }
    km::scenario::Extras extras{
        [] { return std::make_unique<km::play::GameChecks>(); }, km::play::runMonkey, {}};
    return km::scenario::runScenarios(argc, argv, km::scenario::shellStarter(km::test::makeFixtureLevel),
                                      std::cout, std::cerr, &library, extras);
}

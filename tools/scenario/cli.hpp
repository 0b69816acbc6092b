// The command line of kestrelmoor-scenario, apart from the choice of game, so runner variants (a test's own
// level, say) can reuse it with their starter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "tools/scenario/game.hpp"
#include "tools/scenario/watch.hpp"

namespace km::scenario {

// A monkey run as the command line asks for it: the seed, the number of events, the replay file.
struct MonkeyRun {
    std::uint64_t seed = 0;
    int events = 2000;
    std::filesystem::path replay;  // written as the events are played, kept when a fault is found
    bool keepReplay = false;       // kept anyway (the command line named it)
};

// What a runner adds to plain scenario runs: the checks that `--check` runs after every command, and the
// monkey of `--monkey SEED`; either may be missing (the option is refused then).
struct Extras {
    std::function<std::unique_ptr<Watch>()> checks;
    std::function<int(const Library&, const GameStarter&, const MonkeyRun&, std::ostream& out,
                      std::ostream& err)>
        monkey;
    // The content's groups loaded as the game asks for them (as the game's program does), not at the start;
    // all are loaded at once with --fixture or --monkey.
    std::set<std::string> onDemand;
};

// Runs the scenario files named on the command line and prints `PASS file` or `FAIL file:line: message`
// for each, then `N passed, M failed`. Returns 0 when all pass, 1 when any fails, 2 on a usage or syntax
// error (nothing runs then). `game` is started unless --fixture asks for the content alone. A runner variant
// may hand over its own library; otherwise the content is loaded from --content or the game's folder, the
// groups of `extras.onDemand` as the game asks for them.
int runScenarios(int argc, const char* const* argv, const GameStarter& game, std::ostream& out,
                 std::ostream& err, const Library* library = nullptr, const Extras& extras = {});

}  // namespace km::scenario

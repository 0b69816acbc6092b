// The command line of kestrelmoor-scenario, apart from the choice of game, so runner variants (a test's own
// level, say) can reuse it with their starter.
#pragma once

#include <ostream>
#include <set>
#include <string>

#include "tools/scenario/game.hpp"

namespace km::scenario {

// Runs the scenario files named on the command line and prints `PASS file` or `FAIL file:line: message`
// for each, then `N passed, M failed`. Returns 0 when all pass, 1 when any fails, 2 on a usage or syntax
// error (nothing runs then). `game` is started unless --fixture asks for the content alone. A runner variant
// may hand over its own library; otherwise the content is loaded from --content or the game's folder, the
// groups of `onDemand` as the game asks for them (as the game's program does; all at once with --fixture).
int runScenarios(int argc, const char* const* argv, const GameStarter& game, std::ostream& out,
                 std::ostream& err, const Library* library = nullptr,
                 const std::set<std::string>& onDemand = {});

}  // namespace km::scenario

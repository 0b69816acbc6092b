// The seeded monkey: random input on the real game headless, the game checked after every event. Taps go
// mostly to what is armed, the rest anywhere; items are dragged to drop areas and to random points; the
// panel's arrows, the back, menu and search keys, deactivation and activation, the network, the ads' fill,
// process deaths and waits come in between. The same seed plays the same events.
//
// Every command is written to a replay file as it is played, so even a run that crashed can be replayed
// (`kestrelmoor-scenario --check FILE`). The run ends with `N events, M faults`; the first fault ends it.
#pragma once

#include <ostream>

#include "tools/scenario/cli.hpp"

namespace km::play {

int runMonkey(const Library& library, const scenario::GameStarter& starter, const scenario::MonkeyRun& run,
              std::ostream& out, std::ostream& err);

}  // namespace km::play

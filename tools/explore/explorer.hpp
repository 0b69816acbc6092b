// The solvability explorer: walks a level's states through the real game headless and finds every state
// from which the exit door can no longer be reached.
//
// A state is what decides what the player can still do: the progress flags, the taken and completion marks,
// the panel's items and the open view (room, zoom shot, the close-up's label, the nested view, the window).
// From each state every action a player has is tried: a tap on each armed clip of the level (the arrows, zoom
// shots, triggers, pickups, items in the panel), each panel item dropped on each drop area on screen, an
// armed puzzle solved by its known answer, the level left and continued. After each the game runs until it
// rests (input open, nothing in flight).
//
// The game cannot be copied, so the process is: each action runs in a forked child of the process that
// stands in the state, and a child that reaches a new state explores it in turn, depth first. Only one
// process runs at a time; the states seen are kept in memory shared by all, the graph in a log file.
// Where the chain of processes would grow too long, the state is explored later from a fresh child of the
// first one, which replays the actions that lead there. The graph then gives the dead ends (states that reach
// no state with the door open), the faults and the shortest solution.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/scenario/session.hpp"

namespace km::explore {

struct Options {
    int level = 1;
    int maxStates = 100000;          // states beyond it are seen but not explored
    int maxChain = 24;               // processes waiting in the chain at most
    double actionSeconds = 120;      // real time one action may take before it counts as hung
    std::filesystem::path solution;  // the shortest solution as a scenario, when given
};

// Starts the app in the session, goes to the level's first room in a new game (unlocking the level on the
// way), and explores from there. Prints faults, dead ends and the closing line `N states, M dead ends,
// shortest solution K steps`; returns 0, 1 when there are dead ends or faults, 2 when it cannot start.
int explore(scenario::Session& session, const Options& options, std::ostream& out, std::ostream& err);

}  // namespace km::explore

// The solvability explorer: walks a level's states through the real game headless and finds every state
// from which the exit door can no longer be reached.
//
// A state is what decides what the player can still do: the progress flags, the taken and completion marks,
// the panel's items and the open view (room, zoom shot and its close-up's label, the nested view, the
// inspection window). From each state every action a player has there is tried: a tap on each armed clip of
// the level (the arrows, zoom shots, triggers), each panel item tapped and dropped on each drop area on
// screen, an armed puzzle solved by its known answer, the level left and continued. After an action the game
// runs until it rests (input open, nothing in flight), and what it offers to pick up in view is taken. With
// the window open, the player works in the window: its own parts, the items, the drops.
//
// The game cannot be copied, so each state is explored in a forked child of the first process, which
// stands in the state again: continued from the state's save slot where that gives the same state, else by
// the way there from its parent. Each action then runs in a child of that child. States are explored in the
// order they were found (breadth first), so the first state with the door open is the end of a shortest
// solution; or, where the states are too many for that, those with the most progress first, which reaches
// the door soon and gives a solution, not always the shortest. The graph (in a log file) gives the dead ends
// (states that reach no state with the door open) and the faults.
#pragma once

#include <filesystem>
#include <ostream>

#include "tools/scenario/session.hpp"

namespace km::explore {

struct Options {
    int level = 1;
    int maxStates = 100000;      // states beyond it are found but not explored
    bool progressFirst = false;  // explore the states with the most flags and items first (not breadth first)
    double actionSeconds = 120;  // real time one action may take before it counts as hung
    std::filesystem::path solution;  // the shortest solution as a scenario, when given
    // A scenario that brings the game from its start to the state to explore from (a walkthrough cut
    // anywhere), instead of a new game of the level.
    std::filesystem::path from;
};

// Starts the app in the session (its store in memory), goes to the level's first room in a new game
// (unlocking the level on the way) and explores from there. Prints faults, dead ends and the closing line
// `N states, M dead ends, shortest solution K steps`; returns 0, 1 when there are dead ends or faults or no
// solution where every state was explored, 2 when it cannot start.
int explore(scenario::Session& session, const Options& options, std::ostream& out, std::ostream& err);

}  // namespace km::explore

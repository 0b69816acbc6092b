// What the three puzzle families share: reading the instance tables' lists, arming and disarming the parts
// of a board, and the end of a solved puzzle.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/puzzles/puzzle_host.hpp"
#include "platform/display/clip.hpp"
#include "platform/display/owner.hpp"

namespace km::puzzle {

// Entry i of a list as the game counts it, from 1 (the instance tables write lists as the game's arrays
// hold them, without the placeholder); 0 outside the list, which matches no button, face or tile.
int entry(const std::vector<int>& list, int i);

// Every listed progress flag is set (true for an empty list).
bool allSet(const PuzzleHost& host, const std::vector<int>& flags);

// The board's parts `{prefix}1` .. `{prefix}{k}` of a close-up; a missing one is a content error.
std::vector<ClipPtr> parts(const Clip& closeUp, char prefix, int k);

// A part that reacts to clicks: hand cursor and the click handler `handler`.
void arm(Clip& part, const std::string& handler, const Owner& owner, std::function<void()> onClick);
void disarm(Clip& part, const std::string& handler);

// What a solved puzzle does, from its instance row.
struct Ending {
    int flagSet = 0;  // 0: the puzzle sets no flag (its finishing label's script may)
    int itemOut = 0;  // 0: no item leaves the panel
    bool release = false;
    int delayMs = 0;
    std::string finish;
};
template <class Row>
Ending endingOf(const Row& row) {
    return {row.flagSet, row.itemOut, row.release, row.delayMs, row.finish};
}

// Closes the input gate, sets the flag, takes the item out of the panel, releases the nested view, and
// after the delay (0: as soon as the current event is over) plays the close-up from its finishing label.
// The delayed step is owned by `owner`, so it dies with the puzzle.
void settle(PuzzleHost& host, const Owner& owner, const ClipPtr& closeUp, const Ending& ending,
            const std::string& name);

// The finishing step: plays the close-up from its finishing label, where the zoom shot's scripts take over,
// unless the close-up is no longer shown; then nobody would open the input gate again, so this does.
void playFinish(PuzzleHost& host, Clip& closeUp, const std::string& label);

// The instance row of a zoom shot, or null when the zoom shot has no puzzle of that family.
template <class Row>
const Row* rowOf(const std::vector<Row>& rows, int zoomShot) {
    for (const Row& r : rows)
        if (r.zoomShot == zoomShot) return &r;
    return nullptr;
}

}  // namespace km::puzzle

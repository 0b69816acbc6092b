// The recurring shapes of level 1's zoom shots, each written once; the zoom shots of a shape are rows.
//
// Labels of a close-up and what they do, per shape (F = the flag its opening sets, S = the flag of its
// second stage, X = the items handed out at the end):
//   placeItem     a1 waits for an item (or the trigger plays)  a2 working F  a3 done, offers X
//   clue          a1 waits for an item  a2 working F  a3 replays  a4 gate off  a5 done
//   puzzleFirst   a1 arms a puzzle  a2 working  a3 done, offers X
//   nestedPuzzle  a1 trigger into a nested view  a2 arms a puzzle  a3 working S, leaves the nested view
//                 a4 done, offers X
//   openedPuzzle  a1 trigger opens  a2 arms a puzzle  a3 working  a4 done, offers X
//   twoStage      a1 waits for an item (or the trigger plays)  a2 working F  a3 the second stage (a puzzle
//                 or an item)  a4 working S  a5 done, offers X
// The room view of every shape shows "a2" once the first stage is done (and "a3" for twoStage once the
// second is), hiding the pictures of the handed-out items that were taken.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/place.hpp"
#include "engine/puzzles/puzzle_host.hpp"

namespace km::level1 {

// How a close-up opens its first stage: the trigger `clickmc` plays it (item 0), or it waits for an item.
struct Opener {
    int item = 0;
    static Opener trigger() { return {}; }
    static Opener waitFor(int i) { return {i}; }
};

// Arms the puzzle of a close-up (the Place is the close-up at its arming label, already stopped there).
using Arming = std::function<void(Place&)>;
// The sequence, dial and swap puzzle of a zoom shot, from its row in puzzle_instances.hpp.
Arming sequencePuzzle(int zoom);
Arming dialPuzzle(int zoom);
Arming swapPuzzle(int zoom);

// a1 opener, a2 sets `flag` and closes the gate, a3 offers `items`; the room view shows "a2" with `flag`.
ShotScript placeItem(Opener opener, int flag, std::vector<int> items);

// A clue shown once its item is in, replayed on every opening: a3 plays on to a5.
ShotScript clue(int item, int flag);

// A puzzle in plain view at a1; `solved` makes it skip to a3; a2 sets `working` (0: none) and closes the
// gate; a3 offers `items`. `gateOn` opens the gate at the arming (the puzzle's own feedback closed it).
ShotScript puzzleFirst(int solved, int working, Arming arm, std::vector<int> items, bool gateOn = false);

// A trigger into a nested view whose puzzle sets nothing; a3 sets `solved` and leaves the nested view.
ShotScript nestedPuzzle(int solved, Arming arm, std::vector<int> items);

// A trigger that opens "a2", where the puzzle waits; `working` (0: none) is set again at a3.
ShotScript openedPuzzle(int solved, int working, Arming arm, std::vector<int> items, bool gateOn = false);

// The second stage of a two-stage close-up at a3: a puzzle, or an item to drop.
struct SecondStage {
    Arming arm = {};  // set: a puzzle
    int item = 0;    // otherwise: the item it waits for
};
ShotScript twoStage(Opener opener, int first, SecondStage second, int secondFlag, std::vector<int> items);

}  // namespace km::level1

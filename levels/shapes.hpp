// The recurring shapes of zoom shots that every level is written in, each once; a level's zoom shots of a
// shape are rows of a table (see levels/level2/room*.cpp), and only what a level tells one by one is code of
// its own.
//
// Labels of a close-up and what they do, per shape (F = the flag its first stage sets, S = the flag of its
// second stage or its puzzle, X = the items handed out at the end):
//   placeItem         a1 waits for an item (or the trigger plays)  a2 working F  a3 done, offers X
//   clue              a1 waits for an item  a2 working F  a3 replays  a4 gate off  a5 done
//   puzzleFirst       a1 arms a puzzle  a2 working  a3 done, offers X
//   nestedPuzzle      a1 trigger into a nested view  a2 arms a puzzle  a3 working S, leaves the nested view
//                     a4 done, offers X
//   openedPuzzle      a1 trigger opens  a2 arms a puzzle  a3 working  a4 done, offers X
//   twoStage          a1 waits for an item (or the trigger plays)  a2 working F  a3 the second stage (a
//   puzzle
//                     or an item)  a4 working S  a5 done, offers X
//   replayableSwitch  a1 waits for an item  a2 gate off  a3 a switch (trigger) that plays a4  a4 working S
//                     a5 back to a3, again and again
//   puzzleBehindItem  a1 trigger into a nested view (marker hit1 shows the item in)  a2 waits for the item
//                     a3 gate off  a4 arms a puzzle afresh  a5 gate off  a6 done, offers X
//   lookOnly          no close-up scripts: opening the zoom shot sets a flag, every time
// The room view of every shape shows "a2" once its (last) stage is done (twoStage: "a2" after the first and
// "a3" after the second; replayableSwitch: "a2" with the item in, "a3" once finished), hiding the pictures of
// the handed-out items that were taken.
//
// In-room objects: roomDropUnlock takes an item dropped on it in the room and opens the room's wider range of
// zoom shots at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/place.hpp"
#include "engine/puzzles/dial_puzzle.hpp"
#include "engine/puzzles/sequence_puzzle.hpp"
#include "engine/puzzles/swap_puzzle.hpp"

namespace km {

// How a close-up opens its first stage: the trigger `clickmc` plays it (item 0), or it waits for an item.
struct Opener {
    int item = 0;
    static Opener trigger() { return {}; }
    static Opener waitFor(int i) { return {i}; }
};

// Arms the puzzle of a close-up (the Place is the close-up at its arming label, already stopped there).
using Arming = std::function<void(Place&)>;
// The puzzle of a zoom shot, from its row in a level's instance table (a missing row is a content error).
Arming puzzleOf(const std::vector<SequenceRow>& rows, int zoom);
Arming puzzleOf(const std::vector<DialRow>& rows, int zoom);
Arming puzzleOf(const std::vector<SwapRow>& rows, int zoom);

// a1 opener, a2 sets `flag` and closes the gate, a3 offers `items`; the room view shows "a2" with `flag`.
ShotScript placeItem(Opener opener, int flag, std::vector<int> items);

// The rows of the shapes as a level's tables give them: an item placed (its drop sets `flag`), and a puzzle
// (it sets `solved`), each handing out items at the end.
struct PlaceItemRow {
    int zoom, item, flag;
    std::vector<int> handedOut;
};
struct PuzzleRow {
    int zoom;
    Arming arm;
    int solved;
    std::vector<int> handedOut;
};
ShotScript placeItem(const PlaceItemRow& r);  // the close-up waits for the row's item
ShotScript nestedPuzzle(const PuzzleRow& r);  // the puzzle behind a trigger, in a nested view
ShotScript puzzleFirst(const PuzzleRow& r);   // the puzzle in plain view

// A clue shown once its item is in, replayed on every opening: a3 plays on to a5.
ShotScript clue(int item, int flag);

// A puzzle in plain view at a1; `solved` makes it skip to a3; a2 sets `working` (0: none) and closes the
// gate; a3 offers `items`. `gateOn` opens the gate at the arming (the puzzle's own feedback closed it).
ShotScript puzzleFirst(int solved, int working, Arming arm, std::vector<int> items, bool gateOn = false);

// A trigger into a nested view whose puzzle sets `solved`; a3 sets it again and leaves the nested view.
ShotScript nestedPuzzle(int solved, Arming arm, std::vector<int> items);

// A trigger that opens "a2", where the puzzle waits; `working` (0: none) is set again at a3.
ShotScript openedPuzzle(int solved, int working, Arming arm, std::vector<int> items, bool gateOn = false);

// The second stage of a two-stage close-up at a3: a puzzle, or an item to drop.
struct SecondStage {
    Arming arm = {};  // set: a puzzle
    int item = 0;     // otherwise: the item it waits for
};
ShotScript twoStage(Opener opener, int first, SecondStage second, int secondFlag, std::vector<int> items);

// `item` (its drop sets `placed`) brings up a switch that may be pressed any number of times; each press
// plays a4 to a5, sets `pressed` and comes back to a3. The zoom shot is finished by `finished`, a flag set
// elsewhere, which its room view shows as "a3".
ShotScript replayableSwitch(int item, int placed, int pressed, int finished);

// A puzzle behind a receiving state: the trigger leads into the nested view, to the puzzle at a4 once
// `item` is in (its drop at a2 sets `placed`), else to a2 where the close-up waits for it; the marker `hit1`
// of both views shows "a2" once the item is in. The puzzle (it sets `solved`) starts afresh on every arrival
// at a4; a6 offers `items`.
ShotScript puzzleBehindItem(int item, int placed, int solved, Arming arm, std::vector<int> items);

// A look only: opening the zoom shot sets `flag`, every time. The room view follows `viewRules` (the first
// rule whose flag is set names its label, else "a1"); with no rules it is left alone.
ShotScript lookOnly(int flag, std::vector<std::pair<int, std::string>> viewRules = {});

// An in-room object (labels a1 to a3) that takes `item` dropped on it in its room with no zoom shot open
// (the drop sets `flag`): a2 arms the room's wider range of zoom shots at once, a3 shows the last zoom shot
// of that range on its room view's "a2".
std::vector<LabelStep> roomDropUnlock(int item, int flag);

}  // namespace km

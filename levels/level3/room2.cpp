// Room 2, the chart room: zoom shots 9 to 16.
#include "levels/level3/level3.hpp"
#include "levels/level3/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level3 {

// The zoom shot's number stands twice in a puzzle row, once for the shot and once for its puzzle's
// row; the two must agree, or the shot would arm another's puzzle.
void Level3::defineRoom2() {
    // These items are needed in other rooms: the clapper by room 1's bell, the magnet by zoom shot
    // 18.
    const PlaceItemRow placed[] = {
        {10, SilverStar, ChartFrameComplete, {LanternSlide}},
        {11, Screwdriver, PanelUnscrewed, {Clapper}},
        {14, GearWheel, GearFitted, {Magnet}},
    };
    for (auto& r : placed) defineShot(r.zoom, placeItem(r));
    const PuzzleRow nested[] = {
        {9, puzzleOf(SEQUENCE_PUZZLES, 9), ClockKeyFreed, {ClockKey}},
        {12, puzzleOf(SEQUENCE_PUZZLES, 12), IronKeyFreed, {IronKey}},
        {13, puzzleOf(DIAL_PUZZLES, 13), CandleFreed, {Candle}},
        {16, puzzleOf(DIAL_PUZZLES, 16), MirrorFreed, {HandMirror}},
    };
    for (auto& r : nested) defineShot(r.zoom, nestedPuzzle(r));
    // Two buttons in plain view, no trigger.
    defineShot(15, puzzleFirst({15, puzzleOf(SEQUENCE_PUZZLES, 15), LensFreed, {Lens}}));
}

}  // namespace km::level3

// Room 1, the guard room: zoom shots 1 to 8 and the great bell (in-room object 36).
#include "levels/level3/level3.hpp"
#include "levels/level3/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level3 {

void Level3::defineRoom1() {
    // An item placed; each then shows the clue for a puzzle elsewhere.
    const PlaceItemRow placed[] = {
        {2, HandMirror, MirrorHung, {}},
        {4, Tinderbox, BeaconLit, {}},
        {5, Candle, CandleLit, {}},
    };
    for (auto& r : placed) defineShot(r.zoom, placeItem(r));
    const PuzzleRow nested[] = {
        {1, puzzleOf(DIAL_PUZZLES, 1), SketchCardFreed, {SketchCard}},
        {3, puzzleOf(SEQUENCE_PUZZLES, 3), WeightFreed, {BrassWeight}},
        {6, puzzleOf(SEQUENCE_PUZZLES, 6), SunKnobFreed, {SunKnob}},
    };
    for (auto& r : nested) defineShot(r.zoom, nestedPuzzle(r));
    // Looks only: each opening is a clue. Zoom shot 8 opens in the room once the bell has its clapper.
    defineShot(7, lookOnly(WallChartSeen));
    defineShot(8, lookOnly(BellMouthSeen, {{ClapperHung, "a2"}}));
    defineInRoom(36, roomDropUnlock(Clapper, ClapperHung));
}

}  // namespace km::level3

// Room 4, the falconer's store: zoom shots 25 to 33.
#include "levels/level2/level2.hpp"
#include "levels/level2/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level2 {

void Level2::defineRoom4() {
    // An item placed; 25, 27 and 28 then show the clues of the door lock and of zoom shots 1 and 16.
    const PlaceItemRow placed[] = {
        {25, WaxSeal, WaxPressed, {}},
        {26, Whistle, SeedBinOpened, {Hood}},
        {27, Hook, RailHung, {}},
        {28, Whetstone, KnifeRackFilled, {}},
        {30, Spindle, SpinningWheelSpun, {OilFlask}},
        {31, Gauntlet, GauntletChestOpened, {Creance}},
    };
    for (auto& r : placed) defineShot(r.zoom, placeItem(r));
    // Each opening of the shelf is a clue for the yard's box.
    defineShot(29, lookOnly(StoreShelfSeen));
    // The crank turns the tile box open; its tiles start afresh on every arrival until they are set.
    defineShot(32, puzzleBehindItem(Crank, TileBoxCranked, TileBoxSolved, puzzleOf(SWAP_PUZZLES, 32),
                                    {WaxSeal, DoorKey}));
    // Solving the bell ropes lets the mews map go.
    defineShot(33, nestedPuzzle({33, puzzleOf(SEQUENCE_PUZZLES, 33), BellRopesSolved, {BrassRing}}));
}

}  // namespace km::level2

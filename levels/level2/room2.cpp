// Room 2, the weathering yard: zoom shots 9 to 16.
//
// [SECTION] 10 the water trough (closes itself; the crank lies in the yard)
// [SECTION] the room's zoom shots (the shapes as rows: 9, 11 to 16)
#include "levels/level2/level2.hpp"
#include "levels/level2/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level2 {

namespace {

// [SECTION] 10 the water trough

constexpr double kTroughCloseMs = 200;  // the close-up shows the bobbin in place this long, then closes

// The bobbin fills the trough; the zoom shot closes itself and never opens again, and the crank that the
// water lifted lies in the room view. The input gate stays off from the drop until the room view offers it.
ShotScript waterTrough() {
    return {.roomView =
                [](Place& p) {
                    if (!p.flag(TroughFilled)) return p.view().gotoAndStop("a1");
                    p.view().gotoAndStop("a2");
                    if (p.taken(Crank)) return p.hideTaken(p.view(), {Crank});
                    p.gateOn();
                    p.level().SINGLE_OBJECT_PROC_FUN(p.view(), {Crank});
                },
            .open = {},
            .closeUp = {{"a1", [](Place& p) { p.flag(TroughFilled) ? p.stopAt("a3") : p.waitFor(Bobbin); }},
                        {"a2", [](Place& p) { p.gateOff(); }},
                        {"a3", [](Place& p) {
                             p.gateOff();
                             p.stop();
                             if (p.flag(TroughFilled)) p.autoClose(kTroughCloseMs, TroughClosedOnce, false);
                         }}}};
}

}  // namespace

// [SECTION] the room's zoom shots

void Level2::defineRoom2() {
    const PlaceItemRow placed[] = {
        {11, Swivel, PerchPostFitted, {}},
        {13, Creance, ReelWound, {Hawkbell}},
    };
    for (auto& r : placed) defineShot(r.zoom, placeItem(r));
    // 14 and 15 hand out nothing: solved, they show the clues of zoom shots 19 and 17. Solving 15 lets the
    // feather card go.
    const PuzzleRow nested[] = {
        {9, puzzleOf(SEQUENCE_PUZZLES, 9), YardCupboardSolved, {Ledger}},
        {12, puzzleOf(SEQUENCE_PUZZLES, 12), NestBoxSolved, {Spindle}},
        {14, puzzleOf(SEQUENCE_PUZZLES, 14), YardBoxSolved, {}},
        {15, puzzleOf(SEQUENCE_PUZZLES, 15), BellBoardSolved, {}},
    };
    for (auto& r : nested) defineShot(r.zoom, nestedPuzzle(r));
    defineShot(10, waterTrough());
    defineShot(16, puzzleFirst({16, puzzleOf(SEQUENCE_PUZZLES, 16), PerchBoardSolved, {PerchPeg}}));
}

}  // namespace km::level2

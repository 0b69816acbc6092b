// Room 3, the hawks' loft: zoom shots 17 to 24.
//
// [SECTION] 23 the loft door: its lock, the door key and the way out onto the moor
// [SECTION] the room's zoom shots (the shapes as rows: 17 to 22, 24)
#include "levels/level2/level2.hpp"
#include "levels/level2/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level2 {

namespace {

// [SECTION] 23 the loft door

constexpr double kDoorCloseMs = 120;  // the close-up shows the key turned this long, then closes

// A trigger lifts the cover off the lock (a nested view); the lock's puzzle opens the keyhole, where the door
// key turns. The zoom shot then closes itself with the input gate off, and the door opens in the room view,
// which starts the level's end. The marker `hit1` shows the lock solved.
ShotScript loftDoor() {
    return {.roomView =
                [](Place& p) {
                    if (!p.exitDoorLook())
                        p.view().at("hit1").gotoAndStop(p.flag(DoorLockSolved) ? "a2" : "a1");
                },
            .open = {},
            .closeUp = {{"a1",
                         [](Place& p) {
                             if (p.flag(DoorLockSolved)) return p.stopAt("a4");
                             p.stop();
                             p.trigger([](Place& q) {
                                 q.nested();
                                 q.stopAt(q.flag(DoorLockSolved) ? "a4" : "a2");
                             });
                             p.clip().at("hit1").gotoAndStop("a1");
                         }},
                        {"a2",
                         [arm = puzzleOf(SEQUENCE_PUZZLES, 23)](Place& p) {
                             if (p.flag(DoorLockSolved)) return p.stopAt("a4");
                             p.stop();
                             arm(p);
                         }},
                        {"a3", [](Place& p) { p.gateOff(); }},
                        {"a4",
                         [](Place& p) {
                             if (p.flag(DoorKeyTurned)) return p.stopAt("a6");
                             p.stop();
                             p.gateOn();
                             p.waitFor(DoorKey);
                         }},
                        {"a5", [](Place& p) { p.gateOff(); }},
                        {"a6", [](Place& p) {
                             p.stop();
                             if (p.flag(DoorKeyTurned)) p.autoClose(kDoorCloseMs, DoorShotClosedOnce, false);
                         }}}};
}

}  // namespace

// [SECTION] the room's zoom shots

void Level2::defineRoom3() {
    const PlaceItemRow placed[] = {
        {18, BrassRing, HoodRackFitted, {Whistle}},
        {21, OilFlask, LatchOiled, {Hook}},
    };
    for (auto& r : placed) defineShot(r.zoom, placeItem(r));
    // 19 hands out nothing: played, it shows the clue for the dials of zoom shot 5.
    const PuzzleRow inView[] = {
        {17, puzzleOf(SEQUENCE_PUZZLES, 17), LoftDrumSolved, {Jess}},
        {19, puzzleOf(SEQUENCE_PUZZLES, 19), BellChimeSolved, {}},
        {22, puzzleOf(SEQUENCE_PUZZLES, 22), LoftBoxSolved, {Bell}},
    };
    for (auto& r : inView) defineShot(r.zoom, puzzleFirst(r));
    // The hawkbell hangs in its frame; its switch rings the frame again and again, the first time the yard
    // cupboard's clue.
    defineShot(20, replayableSwitch(Hawkbell, BellFrameHung, BellFrameRung, YardCupboardSolved));
    defineShot(23, loftDoor());
    defineShot(24, nestedPuzzle({24, puzzleOf(SEQUENCE_PUZZLES, 24), LoftChestSolved, {Gauntlet}}));
}

}  // namespace km::level2

// Room 4, the observatory under the dome: zoom shots 27 to 35.
//
// [SECTION] 27 the gallery door onto the moor
// [SECTION] the room's zoom shots (the shapes as rows: 28 to 35)
#include "levels/level3/level3.hpp"
#include "levels/level3/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level3 {

namespace {

// [SECTION] 27 the gallery door

constexpr double kDoorCloseMs = 120;  // the close-up shows the key turned this long, then closes

// The gallery key turns in the lock; the zoom shot closes itself with the input gate off, and the door
// opens in the room view, which starts the level's end.
ShotScript galleryDoor() {
    return {.roomView = [](Place& p) { p.exitDoorLook(); },
            .open = {},
            .closeUp = {
                {"a1", [](Place& p) { p.flag(GalleryKeyTurned) ? p.stopAt("a3") : p.waitFor(GalleryKey); }},
                {"a2", [](Place& p) { p.gateOff(); }},
                {"a3", [](Place& p) {
                     p.gateOff();
                     p.stop();
                     if (p.flag(GalleryKeyTurned)) p.autoClose(kDoorCloseMs, DoorShotClosedOnce, false);
                 }}}};
}

}  // namespace

// [SECTION] the room's zoom shots

void Level3::defineRoom4() {
    defineShot(27, galleryDoor());
    // A click opens the shutter: the clue for zoom shot 9.
    defineShot(28, placeItem(Opener::trigger(), ShutterOpened, {}));
    const PlaceItemRow placed[] = {
        {29, ClockKey, ClockKeyTurned, {Prism}}, {31, Eyepiece, EyepieceFitted, {}},
        {33, StarKey, StarKeyTurned, {OilCan}},  {34, IronKey, IronKeyTurned, {CrankHandle}},
        {35, BrassWeight, WeightHung, {Tongs}},
    };
    for (auto& r : placed) defineShot(r.zoom, placeItem(r));
    // Solving the watch's dials lets the watch go.
    const PuzzleRow nested[] = {
        {30, puzzleOf(DIAL_PUZZLES, 30), SilverStarFreed, {SilverStar}},
        {32, puzzleOf(DIAL_PUZZLES, 32), HammerFreed, {Hammer}},
    };
    for (auto& r : nested) defineShot(r.zoom, nestedPuzzle(r));
}

}  // namespace km::level3

// Room 3, the lens room: zoom shots 17 to 26.
#include "levels/level3/level3.hpp"
#include "levels/level3/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level3 {

void Level3::defineRoom3() {
    // An item placed; 19 and 23 then show the clues of zoom shots 13 and 1.
    const PlaceItemRow placed[] = {
        {17, Tongs, EmbersRaked, {GalleryKey}},
        {18, Magnet, MagnetUsed, {StarKey}},
        {19, Prism, PrismSet, {}},
        {23, LanternSlide, SlideInLantern, {}},
        {24, OilCan, HingesOiled, {Screwdriver}},
        {25, Lens, LensFitted, {GearWheel}},
        {26, Hammer, HammerUsed, {PocketWatch}},
    };
    for (auto& r : placed) defineShot(r.zoom, placeItem(r));
    // Solving the tiles lets the sketch card go.
    defineShot(22, nestedPuzzle({22, puzzleOf(SWAP_PUZZLES, 22), EyepieceFreed, {Eyepiece}}));
    // The crank, once fitted, turns again and again; the first turn is the clue for zoom shot 15.
    defineShot(20, replayableSwitch(CrankHandle, CrankFitted, CrankTurned, LensFreed));
    // The sun knob opens the tile board, whose tiles start afresh on every arrival until they are set.
    defineShot(21, puzzleBehindItem(SunKnob, SunKnobFitted, TinderboxFreed, puzzleOf(SWAP_PUZZLES, 21),
                                    {Tinderbox}));
}

}  // namespace km::level3

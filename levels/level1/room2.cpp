// Room 2, the workshop: zoom shots 12 to 22.
#include "levels/level1/forms.hpp"
#include "levels/level1/level1.hpp"

namespace km::level1 {

void Level1::defineRoom2() {
    defineShot(12, clue(MagnifyingGlass, EngravingMagnified));
    // The shelf has no room-view script: the key's picture lies on the zoom-shot clip itself.
    defineShot(13, {.roomView = [](Place& p) { p.hideTaken(p.zoom(), {DiaryKey}); },
                    .open = {},
                    .closeUp = {{"a1", [](Place& p) { p.done({DiaryKey}); }}}});
    defineShot(14, puzzleFirst(ButtonBoxSolved, 0, sequencePuzzle(14), {BrassKey}, true));
    defineShot(15, nestedPuzzle(ToolboxOpened, dialPuzzle(15), {CrankHandle}));
    defineShot(16, puzzleFirst(KnockPanelSolved, 0, sequencePuzzle(16), {}));
    defineShot(17, placeItem(Opener::waitFor(Battery), RadioPowered, {}));
    defineShot(18, puzzleFirst(BellowsSolved, BellowsSolved, sequencePuzzle(18), {OilCan}));
    // The organ's puzzle sets OrganPlayed; the compartment's opening sets OrganCompartmentOpen, which the
    // close-up tests.
    defineShot(19, puzzleFirst(OrganCompartmentOpen, OrganCompartmentOpen, sequencePuzzle(19), {Candle}));
    defineShot(21, placeItem(Opener::waitFor(Fuse), FuseFitted, {LightBulb}));
    defineShot(22, twoStage(Opener::waitFor(Crowbar), CrateOpened, {.arm = dialPuzzle(22)}, CrateSwitchesSet,
                            {Fuse}));
}

}  // namespace km::level1

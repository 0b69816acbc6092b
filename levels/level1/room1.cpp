// Room 1, the study: zoom shots 1 to 11.
#include "levels/level1/forms.hpp"
#include "levels/level1/level1.hpp"

namespace km::level1 {

void Level1::defineRoom1() {
    defineShot(2, placeItem(Opener::trigger(), DrawerOpened, {PuzzleBox}));
    defineShot(3, twoStage(Opener::waitFor(BrassKey), CabinetUnlocked, {.arm = sequencePuzzle(3)},
                           CabinetButtonPressed, {MagnifyingGlass}));
    defineShot(5, placeItem(Opener::waitFor(OilCan), StrongboxOiled, {Diary}));
    defineShot(6, twoStage(Opener::trigger(), CupboardOpened, {.arm = dialPuzzle(6)}, CupboardSwitchesSet, {Note}));
    defineShot(7, placeItem(Opener::waitFor(CrankHandle), MusicBoxWound, {}));
    defineShot(10, placeItem(Opener::waitFor(CogWheel), ClockCogFitted, {Battery}));
}

}  // namespace km::level1

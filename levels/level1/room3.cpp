// Room 3, the library: zoom shots 23 to 31 and the gramophone (in-room object 32).
#include "levels/level1/level1.hpp"
#include "levels/level1/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level1 {

void Level1::defineRoom3() {
    defineShot(23, openedPuzzle(BookcaseSolved, 0, puzzleOf(SEQUENCE_PUZZLES, 23), {Screwdriver}));
    defineShot(
        24, twoStage(Opener::trigger(), TelescopeCapOpen, {.item = TelescopeLens}, TelescopeLensFitted, {}));
    defineShot(25, clue(Candle, CandleLit));
    defineShot(26, puzzleFirst(WallSwitchesSet, WallSwitchesSet, puzzleOf(DIAL_PUZZLES, 26), {Record}));
    defineShot(27, nestedPuzzle(GlobeDialsSet, puzzleOf(DIAL_PUZZLES, 27), {CogWheel}));
    defineShot(28, placeItem(Opener::waitFor(LightBulb), LampLit, {}));
    defineShot(29, placeItem(Opener::waitFor(Screwdriver), VentOpened, {PatchCable}));
    defineShot(30, clue(Torch, AlcoveLit));
    defineShot(31, openedPuzzle(ChestSwitchesSet, ChestSwitchesSet, puzzleOf(DIAL_PUZZLES, 31), {PictureCard},
                                true));

    // The gramophone: the record goes on it in the room; a click on its horn plays the tune again and
    // again until the organ's puzzle is solved, then it rests at its end.
    defineInRoom(32,
                 {{"a1", [](Place& p) { p.flag(RecordOnGramophone) ? p.stopAt("a3") : p.waitFor(Record); }},
                  {"a2", [](Place& p) { p.working(RecordOnGramophone); }},
                  {"a3",
                   [](Place& p) {
                       if (p.flag(OrganPlayed)) return p.stopAt("a6");
                       p.stop();
                       p.gateOn();
                       p.trigger([](Place& q) { q.playFrom("a4"); });
                   }},
                  {"a4", [](Place& p) { p.working(GramophonePlayed); }},
                  {"a5", [](Place& p) { p.gateOn(); }},
                  {"a6", [](Place& p) { p.flag(OrganPlayed) ? p.stop() : p.stopAt("a3"); }}});
}

}  // namespace km::level1

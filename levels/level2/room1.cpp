// Room 1, the tack room: zoom shots 1 to 8 and the perch stand (in-room object 34).
//
// [SECTION] 7 the cuckoo-bell perch (the lure sets it going in the room)
// [SECTION] the room's zoom shots (the shapes as rows: 1 to 6, 8, and the perch stand)
#include <vector>

#include "levels/level2/level2.hpp"
#include "levels/level2/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level2 {

namespace {

// [SECTION] 7 the cuckoo-bell perch

constexpr double kPerchCloseMs = 200;  // the close-up shows the lure in place this long, then closes

// The room view `m7_2`, bound on every arrival of the zoom shot at "a1": once the lure is in and the
// close-up has closed, its animation plays once with the input gate off, and at its end the feather card
// lies on the perch.
std::vector<LabelStep> perchSteps() {
    return {{"a1",
             [](Place& v) {
                 v.zoom().stop();
                 if (v.flag(PerchBellRang)) return v.stopAt("a3");
                 if (!v.flag(LurePlaced)) return v.stopAt("a1");
                 v.gateOff();
                 v.setFlag(PerchBellRang);
                 v.playFrom("a2");
             }},
            {"a2", [](Place& v) { v.gateOff(); }},
            {"a3", [](Place& v) {
                 if (v.taken(FeatherCard)) return v.hideTaken(v.clip(), {FeatherCard});
                 v.gateOn();
                 v.stop();
                 v.offer({FeatherCard});
             }}};
}

ShotScript cuckooPerch() {
    return {.roomView = [](Place& p) { p.bind(p.view(), "Z_7_CLIP_SUBS_FUN_", perchSteps()); },
            .open = {},
            .closeUp = {{"a1", [](Place& p) { p.flag(LurePlaced) ? p.stopAt("a3") : p.waitFor(Lure); }},
                        {"a2", [](Place& p) { p.gateOff(); }},
                        {"a3", [](Place& p) {
                             p.gateOff();
                             p.stop();
                             // The gate stays off: the room view's animation follows the close.
                             if (p.flag(LurePlaced) && !p.flag(PerchBellRang))
                                 p.after(kPerchCloseMs, [](Place& q) { q.close(); });
                         }}}};
}

}  // namespace

// [SECTION] the room's zoom shots

void Level2::defineRoom1() {
    // An item placed (2 and 4 then show a clue for a puzzle elsewhere).
    const PlaceItemRow placed[] = {
        {2, LedgerPage, NoticeBoardPinned, {}},
        {3, Jess, HoodBlockFitted, {MewsMap}},
        {4, Bell, BellHookHung, {}},
        {6, Hood, PegboardHung, {Swivel}},
    };
    for (auto& r : placed) defineShot(r.zoom, placeItem(r));
    // A puzzle behind a trigger.
    const PuzzleRow nested[] = {
        {1, puzzleOf(SEQUENCE_PUZZLES, 1), TackDrawerSolved, {Bobbin}},
        {5, puzzleOf(DIAL_PUZZLES, 5), DialsSet, {Whetstone}},
    };
    for (auto& r : nested) defineShot(r.zoom, nestedPuzzle(r));
    defineShot(7, cuckooPerch());
    // The hatch opens in the room once the perch stand has its peg; each opening is the nest box's clue.
    defineShot(8, lookOnly(HatchOpened, {{PerchStandFitted, "a2"}}));
    defineInRoom(34, roomDropUnlock(PerchPeg, PerchStandFitted));
}

}  // namespace km::level2

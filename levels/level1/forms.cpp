/*
 * Builds the ShotScript of a zoom shot from a few flags, items and an optional puzzle. Each
 * builder returns a look for the room view and one script per close-up label, and the labels form
 * a path: an opening label that waits, a working label that records progress, and a last label
 * that finishes the shot. Opening labels test the saved flags first, so a shot opened again skips
 * the stages already done. The scripts run long after the builder has returned, so they capture
 * their arguments by value.
 */
#include "levels/level1/forms.hpp"

#include <string>

#include "engine/level_engine.hpp"
#include "engine/puzzles/puzzle_common.hpp"
#include "levels/level1/puzzle_instances.hpp"

namespace km::level1 {

namespace {

// P is the puzzle class to create and Row the type of its table row.
template <class P, class Row>
Arming armFrom(const std::vector<Row>& rows, int zoom) {
    // The row is looked up once, when the shot is defined, and the closure keeps a pointer into
    // the table. The table must therefore outlive the scripts and must not be resized.
    const Row* r = puzzle::rowOf(rows, zoom);
    return [r, zoom](Place& p) {
        // A missing row is reported only when the close-up reaches its arming label; the shot then
        // stands there without a puzzle.
        if (!r) {
            p.level().stage().log().contentError("zoom shot " + std::to_string(zoom) + " has no puzzle row");
            return;
        }
        p.arm(std::make_unique<P>(p.host(), *r, p.clip().shared_from_this()));
    };
}

// A puzzle's label: skips to `solvedLabel` once solved, else stops there and arms the puzzle.
PlaceFn armUnlessSolved(int solved, std::string solvedLabel, Arming arm, bool gateOn) {
    // The order matters: a solved puzzle is left before anything is armed, and the clip is stopped
    // and the gate opened before the puzzle takes over.
    return [solved, solvedLabel, arm, gateOn](Place& p) {
        if (p.flag(solved)) return p.stopAt(solvedLabel);
        p.stop();
        if (gateOn) p.gateOn();
        arm(p);
    };
}

// Item 0 means the trigger, so an Opener that waits for item 0 would act as a trigger too.
void open(Place& p, Opener opener) {
    if (opener.item) {
        p.waitFor(opener.item);
    } else {
        p.stop();
        p.triggerPlays();
    }
}

}  // namespace

Arming sequencePuzzle(int zoom) { return armFrom<SequencePuzzle>(SEQUENCE_PUZZLES, zoom); }
Arming dialPuzzle(int zoom) { return armFrom<DialPuzzle>(DIAL_PUZZLES, zoom); }
Arming swapPuzzle(int zoom) { return armFrom<SwapPuzzle>(SWAP_PUZZLES, zoom); }

ShotScript placeItem(Opener opener, int flag, std::vector<int> items) {
    return {.roomView = [flag, items](Place& p) { p.viewLook({{flag, "a2"}}, items); },
            .open = {},
            .closeUp = {{"a1", [opener, flag](Place& p) { p.flag(flag) ? p.stopAt("a3") : open(p, opener); }},
                        {"a2", [flag](Place& p) { p.working(flag); }},
                        {"a3", [items](Place& p) { p.done(items); }}}};
}

// Unlike placeItem, this hands out nothing, so its room view has no item pictures to hide and done
// gets no list.
ShotScript clue(int item, int flag) {
    return {.roomView = [flag](Place& p) { p.viewLook({{flag, "a2"}}); },
            .open = {},
            .closeUp = {{"a1", [item, flag](Place& p) { p.flag(flag) ? p.stopAt("a3") : p.waitFor(item); }},
                        {"a2", [flag](Place& p) { p.working(flag); }},
                        // The clue's animation replays on every opening.
                        {"a3", [flag](Place& p) { p.flag(flag) ? p.playFrom("a3") : p.stop(); }},
                        {"a4", [](Place& p) { p.gateOff(); }},
                        {"a5", [](Place& p) { p.done(); }}}};
}

// The skip and the room look follow `solved`, while a2 records only `working`. Unless both are the
// same flag, `solved` has to be set elsewhere, for instance by the puzzle.
ShotScript puzzleFirst(int solved, int working, Arming arm, std::vector<int> items, bool gateOn) {
    return {.roomView = [solved, items](Place& p) { p.viewLook({{solved, "a2"}}, items); },
            .open = {},
            .closeUp = {{"a1", armUnlessSolved(solved, "a3", arm, gateOn)},
                        {"a2", [working](Place& p) { p.working(working); }},
                        {"a3", [items](Place& p) { p.done(items); }}}};
}

ShotScript nestedPuzzle(int solved, Arming arm, std::vector<int> items) {
    return {.roomView = [solved, items](Place& p) { p.viewLook({{solved, "a2"}}, items); },
            .open = {},
            .closeUp = {{"a1",
                         [solved](Place& p) {
                             // Tested here as well as at a2, so a solved shot goes straight to its
                             // end and never offers the trigger into the nested view.
                             if (p.flag(solved)) return p.stopAt("a4");
                             p.stop();
                             p.triggerNested();
                         }},
                        {"a2", armUnlessSolved(solved, "a4", arm, false)},
                        {"a3",
                         [solved](Place& p) {
                             // The nested puzzle sets no flag itself, so this is where the
                             // solution is recorded, before the nested view is left.
                             p.working(solved);
                             p.releaseDown();
                         }},
                        {"a4", [items](Place& p) { p.done(items); }}}};
}

// Differs from nestedPuzzle in that a3 records `working` instead of `solved` and there is no
// nested view to leave.
ShotScript openedPuzzle(int solved, int working, Arming arm, std::vector<int> items, bool gateOn) {
    return {.roomView = [solved, items](Place& p) { p.viewLook({{solved, "a2"}}, items); },
            .open = {},
            .closeUp = {{"a1",
                         [solved](Place& p) {
                             if (p.flag(solved)) return p.stopAt("a4");
                             p.stop();
                             p.triggerOpens();
                         }},
                        {"a2", armUnlessSolved(solved, "a4", arm, gateOn)},
                        {"a3", [working](Place& p) { p.working(working); }},
                        {"a4", [items](Place& p) { p.done(items); }}}};
}

ShotScript twoStage(Opener opener, int first, SecondStage second, int secondFlag, std::vector<int> items) {
    // With both flags set the room has to show "a3", so the later stage is listed before the
    // earlier one.
    return {.roomView = [first, secondFlag, items](Place& p) { p.viewLook({{secondFlag, "a3"}, {first, "a2"}}, items); },
            .open = {},
            .closeUp = {{"a1", [opener, first](Place& p) { p.flag(first) ? p.stopAt("a3") : open(p, opener); }},
                        {"a2", [first](Place& p) { p.working(first); }},
                        {"a3",
                         [second, secondFlag](Place& p) {
                             // a1 tests only the first flag and sends a half-done shot here, so
                             // this label needs its own test for the second. With `first` set and
                             // `secondFlag` clear, the shot waits here; with both set, it goes on
                             // to a5.
                             if (p.flag(secondFlag)) return p.stopAt("a5");
                             p.stop();
                             // The working step at a2 closed the gate, so it is opened again for
                             // the second stage, whether a puzzle or an item.
                             p.gateOn();
                             // An empty Arming marks a stage that waits for an item; when both are
                             // given, the puzzle wins and the item is ignored.
                             if (second.arm) {
                                 second.arm(p);
                             } else {
                                 p.waitFor(second.item);
                             }
                         }},
                        {"a4", [secondFlag](Place& p) { p.working(secondFlag); }},
                        {"a5", [items](Place& p) { p.done(items); }}}};
}

}  // namespace km::level1

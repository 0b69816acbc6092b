/*
 * Builds the scripts of the recurring zoom-shot shapes, and of one in-room object, as lambdas that
 * keep their flags, items and arming by copy and act only when handed a Place. Progress lives in
 * flags: the room view and the close-up test them anew, so a reopened zoom shot skips its finished
 * stages with stopAt, which runs the script of the label it goes to. The table-row overloads
 * unpack a row and call the full form. puzzleOf turns an instance row into the Arming that a
 * close-up calls at its arming label.
 */
#include "levels/shapes.hpp"

#include <string>

#include "engine/level_engine.hpp"
#include "engine/puzzles/puzzle_common.hpp"

namespace km {

namespace {

// The row is looked up once, when the script is built, and the lambda keeps a bare pointer to it,
// so the table must outlive the scripts and stay unchanged. A missing row is reported only when
// the close-up reaches its arming label, which then stays without a puzzle.
template <class P, class Row>
Arming armFrom(const std::vector<Row>& rows, int zoom) {
    const Row* r = puzzle::rowOf(rows, zoom);
    return [r, zoom](Place& p) {
        if (!r) {
            p.level().stage().log().contentError("zoom shot " + std::to_string(zoom) + " has no puzzle row");
            return;
        }
        p.arm(std::make_unique<P>(p.host(), *r, p.clip().shared_from_this()));
    };
}

// A puzzle's label: skips to `solvedLabel` once solved, else stops there and arms the puzzle.
PlaceFn armUnlessSolved(int solved, std::string solvedLabel, Arming arm, bool gateOn) {
    return [solved, solvedLabel, arm, gateOn](Place& p) {
        if (p.flag(solved)) return p.stopAt(solvedLabel);
        p.stop();
        if (gateOn) p.gateOn();
        arm(p);
    };
}

void open(Place& p, Opener opener) {
    if (opener.item) {
        p.waitFor(opener.item);
    } else {
        p.stop();
        p.triggerPlays();
    }
}

// The marker `hit1` of a view: "a2" once the item is in.
void markIn(Clip& view, bool in) {
    view.at("hit1").gotoAndStop(in ? "a2" : "a1");
}

}  // namespace

Arming puzzleOf(const std::vector<SequenceRow>& rows, int zoom) {
    return armFrom<SequencePuzzle>(rows, zoom);
}
Arming puzzleOf(const std::vector<DialRow>& rows, int zoom) {
    return armFrom<DialPuzzle>(rows, zoom);
}
Arming puzzleOf(const std::vector<SwapRow>& rows, int zoom) {
    return armFrom<SwapPuzzle>(rows, zoom);
}

// On the first visit a1 stops, a2 sets the flag and a3 offers the items; on a later visit a1 finds
// the flag set and goes straight to a3, which makes its offer again.
ShotScript placeItem(Opener opener, int flag, std::vector<int> items) {
    return {.roomView =
                [flag, items](Place& p) {
                    p.viewLook({{flag, "a2"}}, items);
                },
            .open = {},
            .closeUp = {{"a1", [opener, flag](Place& p) { p.flag(flag) ? p.stopAt("a3") : open(p, opener); }},
                        {"a2", [flag](Place& p) { p.working(flag); }},
                        {"a3", [items](Place& p) { p.done(items); }}}};
}

ShotScript clue(int item, int flag) {
    return {.roomView =
                [flag](Place& p) {
                    p.viewLook({{flag, "a2"}});
                },
            .open = {},
            .closeUp = {{"a1", [item, flag](Place& p) { p.flag(flag) ? p.stopAt("a3") : p.waitFor(item); }},
                        {"a2", [flag](Place& p) { p.working(flag); }},
                        // The clue's animation replays on every opening.
                        {"a3", [flag](Place& p) { p.flag(flag) ? p.playFrom("a3") : p.stop(); }},
                        {"a4", [](Place& p) { p.gateOff(); }},
                        {"a5", [](Place& p) { p.done(); }}}};
}

// `solved` alone decides whether a1 skips and what the room view shows, while a2 sets only
// `working`. With `working` 0, `solved` must therefore come from the puzzle itself, as the flag
// set in its row.
ShotScript puzzleFirst(int solved, int working, Arming arm, std::vector<int> items, bool gateOn) {
    return {.roomView =
                [solved, items](Place& p) {
                    p.viewLook({{solved, "a2"}}, items);
                },
            .open = {},
            .closeUp = {{"a1", armUnlessSolved(solved, "a3", arm, gateOn)},
                        {"a2", [working](Place& p) { p.working(working); }},
                        {"a3", [items](Place& p) { p.done(items); }}}};
}

ShotScript nestedPuzzle(int solved, Arming arm, std::vector<int> items) {
    return {.roomView =
                [solved, items](Place& p) {
                    p.viewLook({{solved, "a2"}}, items);
                },
            .open = {},
            .closeUp = {{"a1",
                         [solved](Place& p) {
                             // Both a1 and a2 test the flag: a1 for a close-up opened again after
                             // the solution, a2 so that arriving at the puzzle's label never arms
                             // a solved puzzle.
                             if (p.flag(solved)) return p.stopAt("a4");
                             p.stop();
                             p.triggerNested();
                         }},
                        {"a2", armUnlessSolved(solved, "a4", arm, false)},
                        {"a3",
                         [solved](Place& p) {
                             p.working(solved);
                             p.releaseDown();
                         }},
                        {"a4", [items](Place& p) { p.done(items); }}}};
}

// The puzzle waits in the same close-up, so a3 has no nested view to leave, unlike nestedPuzzle.
ShotScript openedPuzzle(int solved, int working, Arming arm, std::vector<int> items, bool gateOn) {
    return {.roomView =
                [solved, items](Place& p) {
                    p.viewLook({{solved, "a2"}}, items);
                },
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
    return {
        .roomView =
            [first, secondFlag, items](Place& p) {
                // The first rule whose flag is set wins, so the later stage stands first: with
                // both flags set the view shows a3, where the other order would keep it on a2.
                p.viewLook({{secondFlag, "a3"}, {first, "a2"}}, items);
            },
        .open = {},
        .closeUp = {{"a1", [opener, first](Place& p) { p.flag(first) ? p.stopAt("a3") : open(p, opener); }},
                    {"a2", [first](Place& p) { p.working(first); }},
                    {"a3",
                     [second, secondFlag](Place& p) {
                         if (p.flag(secondFlag)) return p.stopAt("a5");
                         p.stop();
                         // working() at a2 closed the gate; unless it is opened here the second
                         // stage gets no input.
                         p.gateOn();
                         // A puzzle takes precedence: when `arm` is set, `item` is not read.
                         if (second.arm) {
                             second.arm(p);
                         } else {
                             p.waitFor(second.item);
                         }
                     }},
                    {"a4", [secondFlag](Place& p) { p.working(secondFlag); }},
                    {"a5", [items](Place& p) { p.done(items); }}}};
}

ShotScript placeItem(const PlaceItemRow& r) {
    return placeItem(Opener::waitFor(r.item), r.flag, r.handedOut);
}
ShotScript nestedPuzzle(const PuzzleRow& r) {
    return nestedPuzzle(r.solved, r.arm, r.handedOut);
}
ShotScript puzzleFirst(const PuzzleRow& r) {
    return puzzleFirst(r.solved, 0, r.arm, r.handedOut);
}

// `finished` is only read, and only for the room view: zoom shot 20 of level 3 passes LensFreed,
// the solved flag of zoom shot 15. The close-up itself has no final label.
ShotScript replayableSwitch(int item, int placed, int pressed, int finished) {
    return {
        .roomView =
            [placed, finished](Place& p) {
                p.viewLook({{finished, "a3"}, {placed, "a2"}});
            },
        .open = {},
        .closeUp = {{"a1", [item, placed](Place& p) { p.flag(placed) ? p.stopAt("a3") : p.waitFor(item); }},
                    {"a2", [](Place& p) { p.gateOff(); }},
                    {"a3",
                     [](Place& p) {
                         // The gate may be closed on arrival, by a2 after the drop or by working()
                         // at a4 after a press, so it is opened before the switch is armed.
                         p.gateOn();
                         p.stop();
                         p.trigger([](Place& q) {
                             // Closed before the animation starts, so that a second press cannot
                             // restart a4 halfway.
                             q.gateOff();
                             q.playFrom("a4");
                         });
                     }},
                    {"a4", [pressed](Place& p) { p.working(pressed); }},
                    {"a5", [](Place& p) {
                         p.stopAt("a3");  // its script arms the switch again
                         p.gateOn();
                     }}}};
}

ShotScript puzzleBehindItem(int item, int placed, int solved, Arming arm, std::vector<int> items) {
    return {
        .roomView =
            [placed, solved, items](Place& p) {
                p.viewLook({{solved, "a2"}}, items);
                // Until the puzzle is solved viewLook puts the view on a1; the marker is set after
                // that to tell whether the item is in.
                if (!p.flag(solved)) markIn(p.view(), p.flag(placed));
            },
        .open = {},
        .closeUp = {{"a1",
                     [placed, solved](Place& p) {
                         if (p.flag(solved)) return p.stopAt("a6");
                         p.stop();
                         p.trigger([placed, solved](Place& q) {
                             q.nested();
                             // The flags are read at the press, the furthest stage first: solved
                             // goes to a6, item in but unsolved to a4, neither to a2.
                             q.stopAt(q.flag(solved) ? "a6" : q.flag(placed) ? "a4" : "a2");
                         });
                         markIn(p.clip(), p.flag(placed));
                     }},
                    {"a2", [item, placed](Place& p) { p.flag(placed) ? p.stopAt("a4") : p.waitFor(item); }},
                    {"a3", [](Place& p) { p.gateOff(); }},
                    {"a4",
                     [solved, arm](Place& p) {
                         if (p.flag(solved)) return p.stopAt("a6");
                         p.gateOn();
                         p.stop();
                         // Each run makes a new puzzle object from the row, so unfinished progress
                         // is dropped: zoom shot 21 of level 3 begins again at the faces 6, 5, 4,
                         // 2, 3, 1.
                         arm(p);
                     }},
                    {"a5", [](Place& p) { p.gateOff(); }},
                    {"a6", [items](Place& p) {
                         p.gateOn();
                         p.stop();
                         p.offer(items);
                     }}}};
}

ShotScript lookOnly(int flag, std::vector<std::pair<int, std::string>> viewRules) {
    return {.roomView =
                [viewRules](Place& p) {
                    // viewLook falls back to a1 when no rule holds, so an empty list must not
                    // reach it if the view is to be left alone.
                    if (!viewRules.empty()) p.viewLook(viewRules);
                },
            .open = [flag](Place& p) { p.setFlag(flag); },
            .closeUp = {}};
}

std::vector<LabelStep> roomDropUnlock(int item, int flag) {
    // The room that holds the object, and its range once the drop has widened it.
    auto room = [](Place& p) -> std::pair<Clip&, const RoomDef&> {
        LevelEngine& level = p.level();
        return {*p.zoom().parent(), level.def.rooms[size_t(level.currentRoom())]};
    };
    return {{"a1", [item, flag](Place& p) { p.flag(flag) ? p.stopAt("a3") : p.waitFor(item); }},
            {"a2",
             [room](Place& p) {
                 p.gateOff();
                 auto [clip, def] = room(p);
                 p.level().ZOOM_CALL_FUN(clip, def.first, def.widerLast);
             }},
            {"a3", [room](Place& p) {
                 p.gateOn();
                 p.stop();
                 auto [clip, def] = room(p);
                 // The zoom shot it opens shows its room view unless a continued game has it open again;
                 // then its "a1" shows the view when it closes.
                 std::string last = "m" + std::to_string(def.widerLast);
                 // With widerLast 8, say, this looks for the child m8_2 of m8; a missing child is
                 // passed over.
                 if (ClipPtr view = clip.at(last).child(last + "_2")) view->gotoAndStop("a2");
             }}};
}

}  // namespace km

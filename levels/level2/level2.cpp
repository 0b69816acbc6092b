#include "levels/level2/level2.hpp"

namespace km::level2 {

LevelDef definition() {
    LevelDef d;
    d.number = 2;
    d.slot = "Kestrelmoor-02";
    d.GME_TOTAL = 23;
    d.flags = 44;

    // Rooms: zoom shots armed on entry (room 1 takes in the hatch once the perch stand has its peg), the
    // binding list, items lying in the room clip.
    d.rooms = {{},
               {.first = 1,
                .last = 7,
                .widerFlag = PerchStandFitted,
                .widerLast = 8,
                .shots = {1, 2, 3, 4, 5, 6, 7, 8, 34}},
               {.first = 9, .last = 16, .shots = {9, 10, 11, 12, 13, 14, 15, 16}, .pickups = {Lure}},
               {.first = 17, .last = 24, .shots = {17, 18, 19, 20, 21, 22, 23, 24}},
               {.first = 25, .last = 33, .shots = {25, 26, 27, 28, 29, 30, 31, 32, 33}}};

    // What finishes each zoom shot: the items it hands out taken, the item it takes placed, or the puzzle
    // its clue is for solved.
    d.finishers = {{},
                   /* 1 */ {itemTaken(19)},
                   /* 2 */ {flagSet(24)},
                   /* 3 */ {itemTaken(22)},
                   /* 4 */ {flagSet(15)},
                   /* 5 */ {itemTaken(14)},
                   /* 6 */ {itemTaken(7)},
                   /* 7 */ {flagSet(1)},
                   /* 8 */ {flagSet(31)},
                   /* 9 */ {itemTaken(12)},
                   /* 10 */ {flagSet(36)},
                   /* 11 */ {flagSet(13)},
                   /* 12 */ {itemTaken(16)},
                   /* 13 */ {itemTaken(11)},
                   /* 14 */ {flagSet(25)},
                   /* 15 */ {flagSet(5)},
                   /* 16 */ {itemTaken(15)},
                   /* 17 */ {itemTaken(3)},
                   /* 18 */ {itemTaken(5)},
                   /* 19 */ {flagSet(26)},
                   /* 20 */ {flagSet(20)},
                   /* 21 */ {itemTaken(18)},
                   /* 22 */ {itemTaken(8)},
                   /* 23 */ {flagSet(42)},
                   /* 24 */ {itemTaken(9)},
                   /* 25 */ {flagSet(41)},
                   /* 26 */ {itemTaken(6)},
                   /* 27 */ {flagSet(35)},
                   /* 28 */ {flagSet(28)},
                   /* 29 */ {flagSet(24)},
                   /* 30 */ {itemTaken(17)},
                   /* 31 */ {itemTaken(10)},
                   /* 32 */ {itemTaken(21), itemTaken(23)},
                   /* 33 */ {itemTaken(4)}};

    d.COMPLETE_ARR = repeated(33, 0);
    d.OBJECTTAKE_ARR = repeated(23, row(0));

    // Items 2, 12 and 22 are only looked at in the window; the perch peg goes on the perch stand in room 1.
    d.OBJECT_PROC_ARR = row(
        /* 1 */ closeUpDrop(1, 7, "a1"),
        /* 2 */ row(),
        /* 3 */ closeUpDrop(6, 3, "a1"),
        /* 4 */ closeUpDrop(9, 18, "a1"),
        /* 5 */ closeUpDrop(10, 26, "a1"),
        /* 6 */ closeUpDrop(11, 6, "a1"),
        /* 7 */ closeUpDrop(12, 11, "a1"),
        /* 8 */ closeUpDrop(14, 4, "a1"),
        /* 9 */ closeUpDrop(16, 31, "a1"),
        /* 10 */ closeUpDrop(17, 13, "a1"),
        /* 11 */ closeUpDrop(18, 20, "a1"),
        /* 12 */ row(),
        /* 13 */ closeUpDrop(22, 2, "a1"),
        /* 14 */ closeUpDrop(27, 28, "a1"),
        /* 15 */ roomDrop(29, 34, "a1", 2),
        /* 16 */ closeUpDrop(32, 30, "a1"),
        /* 17 */ closeUpDrop(33, 21, "a1"),
        /* 18 */ closeUpDrop(34, 27, "a1"),
        /* 19 */ closeUpDrop(36, 10, "a1"),
        /* 20 */ closeUpDrop(38, 32, "a2"),
        /* 21 */ closeUpDrop(40, 25, "a1"),
        /* 22 */ row(),
        /* 23 */ closeUpDrop(42, 23, "a4"));

    d.GME_BTNARR = row(E, row(1, 0, 0, 0), row(1, 1, 0, 0), row(1, 1, 0, 0), row(0, 1, 0, 0));
    d.GME_LBLARR =
        row(E, row("a2", 0, 0, 0), row("a3", "a1", 0, 0), row("a4", "a2", 0, 0), row(0, "a3", 0, 0));

    // The window shows the feather card, the mews map and the ledger; the ledger leaves the panel once the
    // page inside it is taken.
    d.GME_IN_WIN_ARR = row(2, 22, 12);
    d.GME_IN_WIN_OBJ_ARR = row(rule({1}, {0}), rule({1}, {0}), rule({0}, {13}));

    // The map unfolded and the ledger opened show so on their icons and drag copies.
    d.looks = {{.flag = MewsMapSeen, .item = MewsMap}, {.flag = LedgerOpened, .item = Ledger}};
    d.door = {.zoom = 23, .shownFlag = 42, .opensFlag = 43, .doneFlag = 44};
    d.saveKeys = kSaveKeysLevels2And3;
    return d;
}

Level2::Level2(MainClass& shell, ClipPtr levelClip) : LevelEngine(shell, std::move(levelClip), definition()) {
    defineRoom1();
    defineRoom2();
    defineRoom3();
    defineRoom4();
    defineWindows();
}

}  // namespace km::level2

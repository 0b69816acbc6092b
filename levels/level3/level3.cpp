#include "levels/level3/level3.hpp"

namespace km::level3 {

LevelDef definition() {
    LevelDef d;
    d.number = 3;
    d.slot = "Kestrelmoor-03";
    d.GME_TOTAL = 24;
    d.flags = 42;

    // Rooms: zoom shots armed on entry (the guard room takes in zoom shot 8 once the bell has its clapper)
    // and the binding list.
    d.rooms = {{},
               {.first = 1,
                .last = 7,
                .widerFlag = ClapperHung,
                .widerLast = 8,
                .shots = {1, 2, 3, 4, 5, 6, 7, 8, 36}},
               {.first = 9, .last = 16, .shots = {9, 10, 11, 12, 13, 14, 15, 16}},
               {.first = 17, .last = 26, .shots = {17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
               {.first = 27, .last = 35, .shots = {27, 28, 29, 30, 31, 32, 33, 34, 35}}};

    // What finishes each zoom shot: the item it hands out taken, or the flag of the puzzle its clue is for.
    d.finishers = {{},
                   /* 1 */ {itemTaken(17)},
                   /* 2 */ {flagSet(33)},
                   /* 3 */ {itemTaken(22)},
                   /* 4 */ {flagSet(37)},
                   /* 5 */ {flagSet(7)},
                   /* 6 */ {itemTaken(20)},
                   /* 7 */ {flagSet(31)},
                   /* 8 */ {flagSet(20)},
                   /* 9 */ {itemTaken(1)},
                   /* 10 */ {itemTaken(16)},
                   /* 11 */ {itemTaken(12)},
                   /* 12 */ {itemTaken(4)},
                   /* 13 */ {itemTaken(3)},
                   /* 14 */ {itemTaken(8)},
                   /* 15 */ {itemTaken(6)},
                   /* 16 */ {itemTaken(19)},
                   /* 17 */ {itemTaken(24)},
                   /* 18 */ {itemTaken(9)},
                   /* 19 */ {flagSet(5)},
                   /* 20 */ {flagSet(11)},
                   /* 21 */ {itemTaken(21)},
                   /* 22 */ {itemTaken(18)},
                   /* 23 */ {flagSet(26)},
                   /* 24 */ {itemTaken(11)},
                   /* 25 */ {itemTaken(7)},
                   /* 26 */ {itemTaken(14)},
                   /* 27 */ {flagSet(40)},
                   /* 28 */ {flagSet(2)},
                   /* 29 */ {itemTaken(2)},
                   /* 30 */ {itemTaken(15)},
                   /* 31 */ {flagSet(31)},
                   /* 32 */ {itemTaken(13)},
                   /* 33 */ {itemTaken(10)},
                   /* 34 */ {itemTaken(5)},
                   /* 35 */ {itemTaken(23)}};

    d.COMPLETE_ARR = repeated(35, 0);
    d.OBJECTTAKE_ARR = repeated(24, row(0));

    // Items 14 and 17 are only looked at in the window; the clapper goes into the great bell in the guard
    // room; the sun knob needs zoom shot 21 opened to its socket first.
    d.OBJECT_PROC_ARR = row(
        /* 1 */ closeUpDrop(3, 29, "a1"),
        /* 2 */ closeUpDrop(4, 19, "a1"),
        /* 3 */ closeUpDrop(6, 5, "a1"),
        /* 4 */ closeUpDrop(8, 34, "a1"),
        /* 5 */ closeUpDrop(9, 20, "a1"),
        /* 6 */ closeUpDrop(12, 25, "a1"),
        /* 7 */ closeUpDrop(13, 14, "a1"),
        /* 8 */ closeUpDrop(14, 18, "a1"),
        /* 9 */ closeUpDrop(15, 33, "a1"),
        /* 10 */ closeUpDrop(16, 24, "a1"),
        /* 11 */ closeUpDrop(17, 11, "a1"),
        /* 12 */ roomDrop(18, 36, "a1", 2),
        /* 13 */ closeUpDrop(21, 26, "a1"),
        /* 14 */ row(),
        /* 15 */ closeUpDrop(24, 10, "a1"),
        /* 16 */ closeUpDrop(25, 23, "a1"),
        /* 17 */ row(),
        /* 18 */ closeUpDrop(29, 31, "a1"),
        /* 19 */ closeUpDrop(32, 2, "a1"),
        /* 20 */ closeUpDrop(34, 21, "a2"),
        /* 21 */ closeUpDrop(36, 4, "a1"),
        /* 22 */ closeUpDrop(38, 35, "a1"),
        /* 23 */ closeUpDrop(39, 17, "a1"),
        /* 24 */ closeUpDrop(40, 27, "a1"));

    d.GME_BTNARR = row(E, row(1, 0, 0, 0), row(1, 1, 0, 0), row(1, 1, 0, 0), row(0, 1, 0, 0));
    d.GME_LBLARR =
        row(E, row("a2", 0, 0, 0), row("a3", "a1", 0, 0), row("a4", "a2", 0, 0), row(0, "a3", 0, 0));

    // The window shows the pocket watch and the sketch card; neither rule ever lets its item go (their
    // puzzles take them out of the panel).
    d.GME_IN_WIN_ARR = row(14, 17);
    d.GME_IN_WIN_OBJ_ARR = row(rule({1}, {0}), rule({1}, {0}));

    // The watch, once opened, shows so on its icon and drag copy.
    d.looks = {{.flag = WatchOpened, .item = PocketWatch}};
    d.door = {.zoom = 27, .shownFlag = 40, .opensFlag = 41, .doneFlag = 42};
    d.saveKeys = kSaveKeysLevels2And3;
    return d;
}

Level3::Level3(MainClass& shell, ClipPtr levelClip) : LevelEngine(shell, std::move(levelClip), definition()) {
    defineRoom1();
    defineRoom2();
    defineRoom3();
    defineRoom4();
    defineWindows();
}

}  // namespace km::level3

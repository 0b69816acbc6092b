#include "levels/level1/level1.hpp"

namespace km::level1 {


LevelDef definition() {
    LevelDef d;
    d.number = 1;
    d.slot = "Kestrelmoor-01";
    d.GME_TOTAL = 21;
    d.flags = 48;

    // Rooms: zoom shots armed on entry, the binding list, items lying in the room clip.
    d.rooms = {
        {},
        {.first = 1, .last = 11, .shots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {.first = 12, .last = 22, .shots = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
        {.first = 23, .last = 31, .shots = {23, 24, 25, 26, 27, 28, 29, 30, 31, 32}, .pickups = {Crowbar}}};

    // What finishes each zoom shot: the item it hands out taken, or the puzzle its clue is for solved.
    d.finishers = {{},
                   /* 1 */ {flagSet(24)},
                   /* 2 */ {itemTaken(20)},
                   /* 3 */ {itemTaken(6)},
                   /* 4 */ {flagSet(46)},
                   /* 5 */ {itemTaken(13)},
                   /* 6 */ {itemTaken(1)},
                   /* 7 */ {flagSet(43)},
                   /* 8 */ {flagSet(29)},
                   /* 9 */ {itemTaken(11)},
                   /* 10 */ {itemTaken(8)},
                   /* 11 */ {flagSet(7)},
                   /* 12 */ {flagSet(15)},
                   /* 13 */ {itemTaken(14)},
                   /* 14 */ {itemTaken(5)},
                   /* 15 */ {itemTaken(18)},
                   /* 16 */ {flagSet(30)},
                   /* 17 */ {flagSet(18)},
                   /* 18 */ {itemTaken(12)},
                   /* 19 */ {itemTaken(10)},
                   /* 20 */ {itemTaken(17)},
                   /* 21 */ {itemTaken(4)},
                   /* 22 */ {itemTaken(3)},
                   /* 23 */ {itemTaken(15)},
                   /* 24 */ {flagSet(33)},
                   /* 25 */ {flagSet(24)},
                   /* 26 */ {itemTaken(9)},
                   /* 27 */ {itemTaken(7)},
                   /* 28 */ {flagSet(11)},
                   /* 29 */ {itemTaken(16)},
                   /* 30 */ {flagSet(41)},
                   /* 31 */ {itemTaken(19)},
                   /* 32 */ {flagSet(22)}};

    // Zoom shot 8 starts complete: the basket reacts only once the snake has tipped it.
    d.COMPLETE_ARR =
        row(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    d.OBJECTTAKE_ARR = repeated(21, row(0));

    d.OBJECT_PROC_ARR = row(
        /* 1 */ row(),
        /* 2 */ closeUpDrop(6, 22, "a1"),
        /* 3 */ closeUpDrop(8, 21, "a1"),
        /* 4 */ closeUpDrop(9, 28, "a1"),
        /* 5 */ closeUpDrop(12, 3, "a1"),
        /* 6 */ closeUpDrop(14, 12, "a1"),
        /* 7 */ closeUpDrop(16, 10, "a1"),
        /* 8 */ closeUpDrop(17, 17, "a1"),
        /* 9 */ roomDrop(19, 32, "a1", 4),  // the gramophone in room 3
        /* 10 */ closeUpDrop(23, 25, "a1"),
        /* 11 */ closeUpDrop(32, 24, "a3"),
        /* 12 */ closeUpDrop(34, 5, "a1"),
        /* 13 */ row(),
        /* 14 */ windowDrop(35, 2, "a1"),
        /* 15 */ closeUpDrop(37, 29, "a1"),
        /* 16 */ closeUpDrop(38, 20, "a1"),
        /* 17 */ closeUpDrop(40, 30, "a1"),
        /* 18 */ closeUpDrop(42, 7, "a1"),
        /* 19 */ row(),
        /* 20 */ row(),
        /* 21 */ windowDrop(45, 4, "a1"));

    d.GME_BTNARR = row(E, row(1, 0, 0, 0), row(1, 1, 0, 0), row(0, 1, 0, 0));
    d.GME_LBLARR = row(E, row("a2", 0, 0, 0), row("a3", "a1", 0, 0), row(0, "a2", 0, 0));

    // The window shows the note, the diary, the puzzle box and the picture card; the puzzle box leaves the
    // panel once the red glass inside it is taken.
    d.GME_IN_WIN_ARR = row(1, 13, 20, 19);
    d.GME_IN_WIN_OBJ_ARR = row(rule({1}, {0}), rule({1}, {0}), rule({0}, {21}), rule({1}, {0}));

    d.door = {.zoom = 4, .shownFlag = 46, .opensFlag = 47, .doneFlag = 48};
    d.saveKeys = kSaveKeysLevel1;
    return d;
}

Level1::Level1(MainClass& shell, ClipPtr levelClip) : LevelEngine(shell, std::move(levelClip), definition()) {
    defineRoom1();
    defineRoom2();
    defineRoom3();
    defineWindows();
}

}  // namespace km::level1

// Level 2, the falconer's mews: the tack room (room 1), the weathering yard (room 2), the hawks' loft
// (room 3) and the falconer's store (room 4).
//
// [SECTION] items and progress flags by name
// [SECTION] the level's tables (level2.cpp)
// [SECTION] the controller: scripts of room 1 and the perch stand (room1.cpp), room 2 (room2.cpp), room 3
//           (room3.cpp), room 4 (room4.cpp), the inspection window (window.cpp)
#pragma once

#include "engine/level_engine.hpp"

namespace km::level2 {

// [SECTION] items and progress flags by name

enum Item : int {
    Lure = 1,     // lies in the weathering yard; sets the cuckoo-bell perch going
    FeatherCard,  // inspected: the order of the yard's bell board
    Jess,         // the leather jess for the tack room's hood block
    BrassRing,    // for the loft's hood rack
    Whistle,      // for the store's seed bin
    Hood,         // for the tack room's pegboard
    Swivel,       // for the yard's perch post
    Bell,         // for the tack room's bell hook (the clue for the lock)
    Gauntlet,     // for the store's gauntlet chest
    Creance,      // the long line, for the yard's reel
    Hawkbell,     // for the loft's bell frame (its switch)
    Ledger,       // inspected and opened: the loose page inside
    LedgerPage,   // for the tack room's notice board
    Whetstone,    // for the store's knife rack
    PerchPeg,     // for the perch stand in the tack room
    Spindle,      // for the store's spinning wheel
    OilFlask,     // for the loft's window latch
    Hook,         // for the store's hanging rail
    Bobbin,       // for the yard's water trough
    Crank,        // lies in the yard once the trough is full; opens the store's tile box
    WaxSeal,      // for the store's wax press (the clue for the door lock)
    MewsMap,      // inspected: the order of the store's bell rope puzzle
    DoorKey,      // for the loft door's lock
};

enum Flag : int {
    LurePlaced = 1,       // the lure sets the cuckoo-bell perch (zoom 7) going
    PerchBellRang,        // zoom 7's room view has played its animation once
    FeatherCardSeen,      // the feather card seen large (the yard's bell board may be solved)
    BellBoardSolved,      // zoom 15 solved (the loft's drum may be solved)
    LoftDrumSolved,       // zoom 17 solved: the jess lies there
    HoodBlockFitted,      // the jess in zoom 3: the mews map lies there
    MewsMapSeen,          // the map seen large: its icon shows it unfolded (the store's bell ropes)
    BellRopesSolved,      // zoom 33 solved: the brass ring lies there
    HoodRackFitted,       // the brass ring in zoom 18: the whistle lies there
    SeedBinOpened,        // the whistle in zoom 26: the hood lies there
    PegboardHung,         // the hood in zoom 6: the swivel lies there
    PerchPostFitted,      // the swivel in zoom 11 (the clue for the loft's box)
    LoftBoxSolved,        // zoom 22 solved: the bell lies there
    BellHookHung,         // the bell in zoom 4 (the clue for the loft's chest)
    LoftChestSolved,      // zoom 24 solved: the gauntlet lies there
    GauntletChestOpened,  // the gauntlet in zoom 31: the creance lies there
    ReelWound,            // the creance in zoom 13: the hawkbell lies there
    BellFrameHung,        // the hawkbell in zoom 20: its switch shows
    BellFrameRung,        // zoom 20's switch pressed (the yard's cupboard may be solved)
    YardCupboardSolved,   // zoom 9 solved: the ledger lies there
    LedgerOpened,         // the ledger opened in the window: its page lies inside
    NoticeBoardPinned,    // the page in zoom 2 (one clue of the yard's box)
    StoreShelfSeen,       // zoom 29 opened (the other clue of the yard's box)
    YardBoxSolved,        // zoom 14 solved (the loft's bell chime may be played)
    BellChimeSolved,      // zoom 19 solved (the tack room's dials may be set)
    DialsSet,             // zoom 5 solved: the whetstone lies there
    KnifeRackFilled,      // the whetstone in zoom 28 (the yard's perch board may be solved)
    PerchBoardSolved,     // zoom 16 solved: the perch peg lies there
    PerchStandFitted,     // the peg on the perch stand (object 34): the hatch (zoom 8) opens
    HatchOpened,          // zoom 8 opened (the yard's nest box may be solved)
    NestBoxSolved,        // zoom 12 solved: the spindle lies there
    SpinningWheelSpun,    // the spindle in zoom 30: the oil flask lies there
    LatchOiled,           // the oil flask in zoom 21: the hook lies there
    RailHung,             // the hook in zoom 27 (the tack room's drawer may be solved)
    TackDrawerSolved,     // zoom 1 solved: the bobbin lies there
    TroughFilled,         // the bobbin in zoom 10: the crank lies in the yard
    TroughClosedOnce,     // zoom 10 closed itself
    TileBoxCranked,       // the crank in zoom 32: the tiles show
    TileBoxSolved,        // zoom 32 solved: the wax seal and the door key lie there
    WaxPressed,           // the wax seal in zoom 25 (the door lock may be solved)
    DoorLockSolved,       // zoom 23's lock solved: the keyhole shows
    DoorKeyTurned,        // the door key in zoom 23: the door shows in its room view
    DoorShotClosedOnce,   // zoom 23 closed itself: the door opens
    DoorOpened,           // the door has opened: the level ends
};

// [SECTION] the level's tables
LevelDef definition();

// [SECTION] the controller
class Level2 : public LevelEngine {
public:
    Level2(MainClass& shell, ClipPtr levelClip);

private:
    void defineRoom1();    // zoom shots 1 to 8 and the perch stand (object 34)
    void defineRoom2();    // zoom shots 9 to 16
    void defineRoom3();    // zoom shots 17 to 24
    void defineRoom4();    // zoom shots 25 to 33
    void defineWindows();  // the inspection window's three frames
};

}  // namespace km::level2

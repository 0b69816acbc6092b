// Level 1, the Warden's house: the study (room 1), the workshop (room 2) and the library (room 3).
//
// [SECTION] items and progress flags by name
// [SECTION] the level's tables (level1.cpp)
// [SECTION] the controller: scripts of room 1 (room1.cpp), room 2 (room2.cpp), room 3 and the gramophone
//           (room3.cpp), the inspection window (window.cpp)
#pragma once

#include "engine/level_engine.hpp"

namespace km::level1 {

// [SECTION] items and progress flags by name

enum Item : int {
    Note = 1,         // the folded note with the panel's code
    Crowbar,          // lies on the library floor
    Fuse,
    LightBulb,
    BrassKey,
    MagnifyingGlass,
    CogWheel,
    Battery,
    Record,           // the gramophone record
    Candle,
    TelescopeLens,
    OilCan,
    Diary,            // locked; the tiny key opens it in the window
    DiaryKey,
    Screwdriver,
    PatchCable,
    Torch,
    CrankHandle,
    PictureCard,      // faded; the red glass shows the door lock's tiles on it
    PuzzleBox,        // holds the red glass
    RedGlass,
};

enum Flag : int {
    CupboardOpened = 1,        // zoom 6 opened: its switches show
    CupboardSwitchesSet,       // zoom 6 solved: the note lies there
    NoteRead,                  // the note has been looked at (the code for zoom 11)
    ButtonPanelUncovered,      // zoom 11's cover is lifted
    ButtonPanelSolved,         // zoom 11 solved: its lamps show the crate's switches
    CrateOpened,               // the crowbar opened zoom 22
    CrateSwitchesSet,          // zoom 22 solved: the fuse lies there
    FuseFitted,                // the fuse box lit: the bulb lies in zoom 21
    LampLit,                   // the desk lamp (zoom 28) points at the right button of zoom 14
    Unused10,                  // never set or read
    ButtonBoxSolved,           // zoom 14 solved: the brass key lies there
    CabinetUnlocked,           // the key opened zoom 3
    CabinetButtonPressed,      // zoom 3 solved: the magnifying glass lies there
    EngravingMagnified,        // zoom 12 shows the globe's numbers
    GlobeDialsSet,             // zoom 27 solved: the cog lies there
    ClockCogFitted,            // the clock runs: the battery lies in zoom 10
    RadioPowered,              // zoom 17 shows the wall switches' pattern
    WallSwitchesSet,           // zoom 26 solved: the record lies there
    RecordOnGramophone,        // the gramophone (object 32) has its record
    OrganPlayed,               // zoom 19 solved; the gramophone rests at its end
    GramophonePlayed,          // the gramophone has played its tune (the clue for zoom 19)
    OrganCompartmentOpen,      // the candle lies in zoom 19
    CandleLit,                 // zoom 25 shows the terrarium's numbers
    TerrariumUnlocked,         // zoom 1 solved: the snake shows in the room
    TerrariumClosedOnce,       // zoom 1 closed itself: the snake may move
    SnakeMoved,                // the snake has slid to the basket
    BasketAvailable,           // the basket (zoom 8) can be opened; its sign shows
    BasketOpened,              // zoom 8 shows the knocks for zoom 16
    KnockPanelSolved,          // zoom 16 solved (the clue for the automaton)
    AutomatonSolved,           // zoom 9 solved: the telescope lens lies there
    TelescopeCapOpen,          // zoom 24's cap is off
    TelescopeLensFitted,       // zoom 24 shows the bellows' order
    BellowsSolved,             // zoom 18 solved: the oil can lies there
    StrongboxOiled,            // the strongbox opened: the diary lies in zoom 5
    DiaryOpened,               // the diary shows the bookcase's order
    BookcaseSolved,            // zoom 23 solved: the screwdriver lies there
    VentOpened,                // the vent is open: the patch cable lies in zoom 29
    SwitchboardPowered,        // the cable is in: zoom 20's pair puzzle shows
    SwitchboardLinked,         // zoom 20 solved: the torch lies there
    AlcoveLit,                 // zoom 30 shows the toolbox's numbers
    ToolboxOpened,             // zoom 15 solved: the crank lies there
    MusicBoxWound,             // zoom 7 shows the chest's switches
    ChestSwitchesSet,          // zoom 31 solved: the picture card lies there
    DrawerOpened,              // zoom 2 opened: the puzzle box lies there
    CardRevealed,              // the red glass shows the door lock's tiles on the card
    DoorLockSolved,            // zoom 4 solved: the exit door shows in its room view
    DoorShotClosedOnce,        // zoom 4 closed itself: the door may open
    DoorOpened,                // the exit door opened: the level ends
};

// [SECTION] the level's tables
LevelDef definition();

// [SECTION] the controller
class Level1 : public LevelEngine {
public:
    Level1(MainClass& shell, ClipPtr levelClip);

private:
    void defineRoom1();    // zoom shots 1 to 11
    void defineRoom2();    // zoom shots 12 to 22
    void defineRoom3();    // zoom shots 23 to 31 and the gramophone
    void defineWindows();  // the inspection window's four frames
};

}  // namespace km::level1

// Level 3, Kestrel Tower, the old watchtower and observatory above the moor: the guard room (room 1), the
// chart room (room 2), the lens room (room 3) and the observatory under the dome (room 4). One straight line
// of progress: each item turns up only once the one before it has been used.
//
// [SECTION] items and progress flags by name
// [SECTION] the level's tables (level3.cpp)
// [SECTION] the controller: scripts of room 1 and the great bell (room1.cpp), room 2 (room2.cpp), room 3
//           (room3.cpp), room 4 and the gallery door (room4.cpp), the inspection window (window.cpp)
#pragma once

#include "engine/level_engine.hpp"

namespace km::level3 {

// [SECTION] items and progress flags by name

enum Item : int {
    ClockKey = 1,  // a brass clock key with a winged bow
    Prism,         // a glass prism with a little rainbow in it
    Candle,        // a tallow candle in a brass saucer
    IronKey,       // a black iron key with a round bow
    CrankHandle,
    Lens,  // a round glass lens in a brass ring
    GearWheel,
    Magnet,   // a horseshoe magnet on a length of cord
    StarKey,  // a brass key whose bow is a star
    OilCan,
    Screwdriver,
    Clapper,  // the great bell's iron clapper
    Hammer,
    PocketWatch,   // the keeper's silver watch: opened, the figures in its lid
    SilverStar,    // the missing star of the chart frame
    LanternSlide,  // a painted glass slide: a row of lit and dark panes
    SketchCard,    // the keeper's sketch: sun, moon, star and comet in a row
    Eyepiece,      // for the great telescope
    HandMirror,
    SunKnob,  // a brass sun on a square peg
    Tinderbox,
    BrassWeight,
    Tongs,
    GalleryKey,  // the gallery door's great key, its bow a kestrel's head
};

enum Flag : int {
    ShutterOpened = 1,   // zoom 28 clicked (zoom 9's puzzle may be solved)
    ClockKeyFreed,       // zoom 9 solved: the clock key lies there
    ClockKeyTurned,      // the clock key in zoom 29: the prism lies there
    PrismSet,            // the prism in zoom 19 (zoom 13's dials may be set)
    CandleFreed,         // zoom 13 solved: the candle lies there
    CandleLit,           // the candle in zoom 5 (zoom 12's puzzle may be solved)
    IronKeyFreed,        // zoom 12 solved: the iron key lies there
    IronKeyTurned,       // the iron key in zoom 34: the crank lies there
    CrankFitted,         // the crank in zoom 20: its handle may be turned
    CrankTurned,         // zoom 20's handle turned (zoom 15's puzzle may be solved)
    LensFreed,           // zoom 15 solved: the lens lies there
    LensFitted,          // the lens in zoom 25: the gear lies there
    GearFitted,          // the gear in zoom 14: the magnet lies there
    MagnetUsed,          // the magnet in zoom 18: the star key lies there
    StarKeyTurned,       // the star key in zoom 33: the oil can lies there
    HingesOiled,         // the oil can in zoom 24: the screwdriver lies there
    PanelUnscrewed,      // the screwdriver in zoom 11: the clapper lies there
    ClapperHung,         // the clapper in the great bell (object 36): zoom 8 may be opened
    BellMouthSeen,       // zoom 8 opened (zoom 32's dials may be set)
    HammerFreed,         // zoom 32 solved: the hammer lies there
    HammerUsed,          // the hammer in zoom 26: the pocket watch lies there
    WatchOpened,         // the watch opened in the window (zoom 30's dials may be set)
    SilverStarFreed,     // zoom 30 solved: the silver star lies there; the watch leaves the panel
    ChartFrameComplete,  // the silver star in zoom 10: the lantern slide lies there
    SlideInLantern,      // the lantern slide in zoom 23 (zoom 1's dials may be set)
    SketchCardFreed,     // zoom 1 solved: the sketch card lies there
    SketchCardSeen,      // the sketch card seen large (zoom 22's tiles may be set)
    EyepieceFreed,       // zoom 22 solved: the eyepiece lies there; the sketch card leaves the panel
    EyepieceFitted,      // the eyepiece in zoom 31 (one clue of zoom 16)
    WallChartSeen,       // zoom 7 opened (the other clue of zoom 16)
    MirrorFreed,         // zoom 16 solved: the hand mirror lies there
    MirrorHung,          // the mirror in zoom 2 (zoom 6's puzzle may be solved)
    SunKnobFreed,        // zoom 6 solved: the sun knob lies there
    SunKnobFitted,       // the sun knob in zoom 21: its tiles show
    TinderboxFreed,      // zoom 21 solved: the tinderbox lies there
    BeaconLit,           // the tinderbox in zoom 4 (zoom 3's puzzle may be solved)
    WeightFreed,         // zoom 3 solved: the brass weight lies there
    WeightHung,          // the weight in zoom 35: the tongs lie there
    EmbersRaked,         // the tongs in zoom 17: the gallery key lies there
    GalleryKeyTurned,    // the gallery key in zoom 27: the door shows in its room view
    DoorShotClosedOnce,  // zoom 27 closed itself: the door opens
    DoorOpened,          // the door has opened: the level ends
};

// [SECTION] the level's tables
LevelDef definition();

// [SECTION] the controller
class Level3 : public LevelEngine {
public:
    Level3(MainClass& shell, ClipPtr levelClip);

private:
    void defineRoom1();    // zoom shots 1 to 8 and the great bell (object 36)
    void defineRoom2();    // zoom shots 9 to 16
    void defineRoom3();    // zoom shots 17 to 26
    void defineRoom4();    // zoom shots 27 to 35
    void defineWindows();  // the inspection window's two frames
};

}  // namespace km::level3

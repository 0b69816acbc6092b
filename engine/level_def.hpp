// What one level hands the engine: its sizes, rooms, the initial tables in the game's shape and the few
// places where the levels behave differently. Level1, Level2 and Level3 each fill one of these; the engine
// carries everything else.
#pragma once

#include <string>
#include <vector>

#include "engine/tables.hpp"

namespace km {

// One value of a completion row: a progress flag, or an item's first taken mark.
struct Finisher {
    enum Kind { Flag, Item };
    Kind kind = Flag;
    int n = 0;
};
inline Finisher flagSet(int j) {
    return {Finisher::Flag, j};
}
inline Finisher itemTaken(int i) {
    return {Finisher::Item, i};
}

struct RoomDef {
    // Zoom shots armed on entry, first..last; once `widerFlag` is set the range ends at `widerLast` instead.
    int first = 0, last = 0;
    int widerFlag = 0, widerLast = 0;
    // The binding list: zoom shots and in-room objects whose scripts are bound on every entry, in order.
    std::vector<int> shots{};
    // Items lying directly in the room clip (`obj{i}_0` of `Clip{k}`).
    std::vector<int> pickups{};
};

// An item whose icon and drag copy show a second look once a flag is set.
struct LookVariant {
    int flag = 0;
    int item = 0;
};

// The exit door: the clip `door` in the room view of zoom shot `zoom`, shown there once `shownFlag` is set.
struct ExitDoorDef {
    int zoom = 0;
    int shownFlag = 0;
    int opensFlag = 0;  // the door opens when this is set and `doneFlag` is clear
    int doneFlag = 0;
};

// The keys of the save slot. Level 1 leaves out the four tables that never change during play.
inline const std::vector<std::string> kSaveKeysLevel1 = {
    "SameCount",  "SAME_HIT_ARR", "GME_TOPCOUNT",   "GME_TOTAL",  "GME_FRAME",        "GME_ID",
    "GME_ARRAY",  "GME_STARTED",  "GME_FINKEY",     "Score",      "TIMECNT",          "GameComplete",
    "GME_BTNARR", "COMPLETE_ARR", "OBJECTTAKE_ARR", "HIT_ID_ARR", "ZOOM_COMPLETE_ARR"};
inline const std::vector<std::string> kSaveKeysLevels2And3 = [] {
    auto keys = kSaveKeysLevel1;
    keys.insert(keys.end(), {"GME_LBLARR", "GME_IN_WIN_ARR", "GME_IN_WIN_OBJ_ARR", "OBJECT_PROC_ARR"});
    return keys;
}();

struct LevelDef {
    int number = 1;     // 1..3
    std::string slot;   // the save slot's record name, "Kestrelmoor-01"
    int GME_TOTAL = 0;  // items
    int flags = 0;      // progress flags 1..flags
    // Room k is rooms[k] (index 0 unused) on level-clip frame k + 1, label "a{k}", room clip `Clip{k}`.
    std::vector<RoomDef> rooms;
    // Per completion row n (index 0 unused), the values that finish zoom shot n when all are 1.
    std::vector<std::vector<Finisher>> finishers;
    // Initial tables, in the game's shape (index 0 the empty placeholder).
    Table COMPLETE_ARR, OBJECTTAKE_ARR, OBJECT_PROC_ARR;
    Table GME_BTNARR, GME_LBLARR;  // indexed by room frame: entries 0 and 1 are placeholders
    Table GME_IN_WIN_ARR, GME_IN_WIN_OBJ_ARR;
    std::vector<LookVariant> looks;
    ExitDoorDef door;
    std::vector<std::string> saveKeys = kSaveKeysLevel1;

    int roomCount() const { return int(rooms.size()) - 1; }
    int windowFrames() const { return int(entries(GME_IN_WIN_ARR)); }
};

}  // namespace km

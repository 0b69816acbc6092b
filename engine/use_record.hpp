// An item's use record (one row of OBJECT_PROC_ARR) read into its layout and targets. Element 1 is the hit
// mode; the markers after it choose the layout; the parallel lists after them name the targets.
#pragma once

#include <string>
#include <vector>

#include "engine/tables.hpp"

namespace km {

struct UseTarget {
    enum class Place { CloseUp, Room, Window };
    Place place = Place::CloseUp;
    int flag = 0;            // set by the drop; must be 0 for a hit where the layout asks for that
    int where = 0;           // zoom shot, in-room object or window frame
    std::string label;       // the label the target must stand at
    int roomFrame = 0;       // room drop: level-clip frame of the object's room
    std::string prefix;      // piece drop: name prefix of the slot pictures
    std::string stateLabel;  // state-clip drop: the label the item's state clip `s_{i}` must stand at
    int finishFlag = 0;      // group drop: set when the whole group is in
};

struct UseRecord {
    enum class Layout { None, CloseUp, Room, Piece, StateClip, Group, Window, Lent, Lens, LensWindow };
    int mode = 0;  // element 1; 0 for an item that is never dragged
    Layout layout = Layout::None;
    std::vector<UseTarget> targets;      // the targets of the layout; a lent drop's window half
    std::vector<UseTarget> closeUpHalf;  // lent drop only
    int completionFlag = 0;              // piece drop
    std::vector<int> groupFlags;         // group drop

    // Whether pressing the icon starts a drag: the record has an element after the placeholder.
    bool draggable = false;

    static UseRecord parse(const Table& record);
};

// The stored rows of the layouts the levels use, one target each, for a level's OBJECT_PROC_ARR.
// A close-up drop: the item goes on zoom shot `zoom` while its close-up stands at `label`, setting `flag`.
inline Table closeUpDrop(int flag, int zoom, const char* label) {
    return row(1, 1, 1, 1, row(flag), row(zoom), row(label));
}
// A room drop: on in-room object `object` at `label`, its room on level-clip frame `roomFrame`, with no zoom
// shot open.
inline Table roomDrop(int flag, int object, const char* label, int roomFrame) {
    return row(1, 1, 1, 2, row(flag), row(object), row(label), row(roomFrame));
}
// A window drop: on window frame `frame` while its sub-clip stands at `label`.
inline Table windowDrop(int flag, int frame, const char* label) {
    return row(2, 1, 1, row(flag), row(frame), row(label));
}

}  // namespace km

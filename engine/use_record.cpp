/*
 * Turns one stored use record, a row of numbers and nested lists, into a typed UseRecord. The mode
 * in element 1 picks a group of layouts, fixed markers pick one of them, and targetsOf zips that
 * layout's parallel lists into one UseTarget per position. Layouts with an extra list then fill
 * one more field of the targets already built. A row whose markers fit no layout keeps
 * Layout::None and gets no targets.
 */
#include "engine/use_record.hpp"

namespace km {

namespace {

// Targets from parallel lists: flags, places, labels (and, for some layouts, one more list).
std::vector<UseTarget> targetsOf(UseTarget::Place place, const Table& flags, const Table& where,
                                 const Table& labels) {
    std::vector<UseTarget> out;
    // The flag list alone sets the number of targets; the other lists are read at the same
    // positions. Counting starts at 1 because element 0 is a placeholder.
    for (size_t t = 1; t <= entries(flags); ++t) {
        UseTarget u;
        u.place = place;
        u.flag = num(flags, t);
        u.where = num(where, t);
        u.label = str(labels, t);
        out.push_back(u);
    }
    return out;
}

bool marks(const Table& r, std::initializer_list<std::pair<size_t, int>> want) {
    for (auto [i, v] : want)
        if (num(r, i) != v) return false;
    return true;
}

}  // namespace

UseRecord UseRecord::parse(const Table& r) {
    using P = UseTarget::Place;
    UseRecord u;
    // Set before the markers are checked, so a row with elements but no matching layout still
    // counts as draggable.
    u.draggable = entries(r) >= 1;
    u.mode = num(r, 1);
    switch (u.mode) {
        case 1:
            // closeUpDrop(6, 22, "a1") stores 1, 1, 1, 1 and three lists, so it matches here and
            // yields one target with flag 6, where 22 and label "a1". Only element 4 tells it from
            // a room drop.
            if (marks(r, {{2, 1}, {3, 1}, {4, 1}})) {
                u.layout = Layout::CloseUp;
                u.targets = targetsOf(P::CloseUp, cell(r, 5), cell(r, 6), cell(r, 7));
            } else if (marks(r, {{2, 1}, {3, 1}, {4, 2}})) {
                u.layout = Layout::Room;
                u.targets = targetsOf(P::Room, cell(r, 5), cell(r, 6), cell(r, 7));
                // The targets count from 0 and the stored list from 1, hence t + 1.
                for (size_t t = 0; t < u.targets.size(); ++t) u.targets[t].roomFrame = num(cell(r, 8), t + 1);
            } else if (marks(r, {{2, 2}, {3, 1}, {4, 1}, {5, 1}})) {
                u.layout = Layout::Piece;
                u.targets = targetsOf(P::CloseUp, cell(r, 6), cell(r, 8), cell(r, 9));
                for (size_t t = 0; t < u.targets.size(); ++t) u.targets[t].prefix = str(cell(r, 7), t + 1);
                u.completionFlag = num(r, 10);
            } else if (marks(r, {{2, 1}, {3, 2}, {4, 1}, {11, 1}, {5, 1}}) &&
                       (num(r, 6) == 1 || num(r, 6) == 2)) {
                // One marker, element 11, sits behind the lists. Element 6 may be 1 or 2, and
                // which one it was is not kept.
                u.layout = Layout::StateClip;
                u.targets = targetsOf(P::CloseUp, cell(r, 7), cell(r, 8), cell(r, 9));
                for (size_t t = 0; t < u.targets.size(); ++t)
                    u.targets[t].stateLabel = str(cell(r, 10), t + 1);
            } else if (marks(r, {{2, 1}, {3, 2}, {4, 1}, {12, 1}, {5, 2}, {6, 2}})) {
                u.layout = Layout::Group;
                u.targets = targetsOf(P::CloseUp, cell(r, 7), cell(r, 8), cell(r, 9));
                for (size_t t = 0; t < u.targets.size(); ++t)
                    u.targets[t].finishFlag = num(cell(r, 10), t + 1);
                for (size_t g = 1; g <= entries(cell(r, 11)); ++g)
                    u.groupFlags.push_back(num(cell(r, 11), g));
            }
            break;
        case 2:
            if (marks(r, {{2, 1}, {3, 1}})) {
                u.layout = Layout::Window;
                u.targets = targetsOf(P::Window, cell(r, 4), cell(r, 5), cell(r, 6));
            }
            break;
        case 3:
            if (marks(r, {{2, 1}, {3, 1}})) {
                u.layout = Layout::Lent;
                u.targets = targetsOf(P::Window, cell(r, 5), cell(r, 6), cell(r, 7));
                // With any other value in element 4, lists 8 to 10 are ignored and closeUpHalf
                // stays empty.
                if (num(r, 4) == 1)
                    u.closeUpHalf = targetsOf(P::CloseUp, cell(r, 8), cell(r, 9), cell(r, 10));
            }
            break;
        case 4:
            if (marks(r, {{2, 1}, {3, 1}, {4, 1}})) {
                u.layout = Layout::Lens;
                u.targets = targetsOf(P::CloseUp, cell(r, 5), cell(r, 6), cell(r, 7));
            }
            break;
        case 5:
            if (marks(r, {{2, 1}, {3, 1}})) {
                u.layout = Layout::LensWindow;
                u.targets = targetsOf(P::Window, cell(r, 4), cell(r, 5), cell(r, 6));
            }
            break;
        default:
            break;
    }
    return u;
}

}  // namespace km

// Rooms and zoom shots: room entry, arrows, arming and completion, opening and closing, the binding of the
// zoom-shot scripts a level defines, and the puzzle of the open close-up.
#include <algorithm>

#include "engine/level_engine.hpp"

namespace km {

namespace {

std::string m(int n) {
    return "m" + std::to_string(n);
}
std::string zName(int n, const std::string& rest) {
    return "Z_" + std::to_string(n) + "_" + rest;
}

}  // namespace

Clip& LevelEngine::roomClip() const {
    return GAME_LEVEL->at("Clip" + std::to_string(currentRoom()));
}

// [SECTION] room entry

void LevelEngine::CLIP_FUN(int room) {
    // The frame change comes first: GME_FRAME is read from it and picks the rows of the arrow
    // tables, and the arrows are looked up on the frame now showing.
    GAME_LEVEL->gotoAndStop("a" + std::to_string(room));
    GME_FRAME = GAME_LEVEL->currentFrame();
    fillArrows(true);  // the room's frame may have made them afresh
    BTN_VISIBLE_FUN();
    Clip& clip = roomClip();
    const RoomDef& r = def.rooms[size_t(room)];
    // Above 0 a zoom shot is open, so running this again shows it open once more instead of ending
    // its puzzle and arming the room's shots.
    if (GME_TOPCOUNT > 0) {
        GME_CLIP = clip.ptr(m(GME_TOPCOUNT));
        ZOOM_RE_SET_FUN(clip);
    } else {
        endOpenShot();
        // A widerFlag of 0 means the range never widens. With first 1, last 4 and widerLast 5,
        // shot 5 is included only once the flag is set.
        ZOOM_CALL_FUN(clip, r.first, r.widerFlag && flag(r.widerFlag) ? r.widerLast : r.last);
    }
    if (!r.pickups.empty()) SINGLE_OBJECT_PROC_FUN(clip, r.pickups);
    ZOOM_SHOTS_FUN(room);
    HINT_HOME_FUN();
}

void LevelEngine::ZOOM_SHOTS_FUN(int room) {
    for (int n : def.rooms[size_t(room)].shots) Z_FUN(n);
    ObjectTakenOuterFun();
}

// [SECTION] arrows

void LevelEngine::BTN_PROCESS_FUN() {
    for (size_t i = 1; i < GME_VIS_BTNARR.size(); ++i) {
        Clip& a = *GME_VIS_BTNARR[i];
        a.setKeyboardFocus(false);
        a.setHandCursor(true);
        a.setProp("num", double(i));
        a.on(PointerType::Click, "BTN_PROC_ARR", owner_,
             [this](const PointerEvent& e) { BTN_PROC_ARR(int(e.current->prop("num"))); });
    }
}

void LevelEngine::BTN_PROC_ARR(int arrow) {
    if (arrow == 1 || arrow == 2) {
        GME_TOPCOUNT = 0;
        std::string to = str(cell(GME_LBLARR, size_t(GME_FRAME)), size_t(arrow));
        if (to.empty()) return;  // no room that way
        endOpenShot();
        GAME_LEVEL->gotoAndStop(to);
    } else if (arrow == 4) {
        DOWN_SET_FUN();
    }
}

void LevelEngine::BTN_VISIBLE_FUN() {
    const Table& shown = cell(GME_BTNARR, size_t(GME_FRAME));
    for (size_t i = 1; i < GME_VIS_BTNARR.size(); ++i) {
        if (!GME_VIS_BTNARR[i]) continue;
        // In the room view arrows 1 to 3 follow the table row, where a missing cell reads 0 and
        // hides its arrow; with a zoom shot open only arrow 4 shows.
        bool visible = GME_TOPCOUNT == 0 ? (i < 4 && num(shown, i) == 1) : i == 4;
        GME_VIS_BTNARR[i]->setVisible(visible);
    }
    Clip& close = GAME_LEVEL->at("CloseBtn");
    close.setVisible(false);
    armButton(close, "CLOSE_BTN_FUN", [this] { CLOSE_BTN_FUN(); });
}

// [SECTION] arming and completion

void LevelEngine::ZOOM_CALL_FUN(Clip& room, int first, int last) {
    if (GME_TOPCOUNT != 0) return;
    for (int n = first; n <= last; ++n) {
        Clip& z = room.at(m(n));
        z.stop();
        z.setKeyboardFocus(false);
        z.setProp("num", n);
        // The child index is kept because opening the shot raises the clip to the top;
        // DOWN_SET_FUN puts it back at this index through GME_ID.
        z.setProp("ind", room.childIndex(z));
        // Must run before the mark is read, or a shot whose conditions have been met since the
        // last pass would still be armed.
        ZOOM_CHECK_FUN(n);
        bool open = num(COMPLETE_ARR, size_t(n)) == 0;
        z.setHandCursor(open);
        if (open) {
            z.on(PointerType::Click, "ZOOM_PRESS_FUN", owner_,
                 [this](const PointerEvent& e) { ZOOM_PRESS_FUN(*e.current); });
        } else {
            z.off(PointerType::Click, "ZOOM_PRESS_FUN");
        }
    }
}

// This sets the mark but does not clear it. A row ("", 1, 1) counts 2 of 2 and completes the shot;
// ("", 1, 0) counts 1 of 2 and leaves it as it was. The test for 0 keeps an empty row from passing
// as complete.
void LevelEngine::ZOOM_CHECK_FUN(int n) {
    if (n < 1 || size_t(n) >= def.finishers.size()) return;
    const Table row = cell(buildZoomComplete(), size_t(n));
    size_t set = 0;
    for (size_t j = 1; j <= entries(row); ++j) set += num(row, j) == 1;
    if (set != 0 && set == entries(row)) COMPLETE_ARR[size_t(n)] = 1;
}

// [SECTION] opening and closing

void LevelEngine::ZOOM_PRESS_FUN(Clip& zoom) {
    GME_CLIP = zoom.shared_from_this();
    zoom.setHandCursor(false);
    zoom.off(PointerType::Click, "ZOOM_PRESS_FUN");
    zoom.gotoAndStop(2);
    GME_TOPCOUNT = int(zoom.prop("num"));
    GME_ID = int(zoom.prop("ind"));
    if (Clip* room = zoom.parent()) room->setChildIndex(zoom, room->numChildren() - 1);
    BTN_VISIBLE_FUN();
}

// Repeats the opening of a shot without touching GME_ID, so the index stored at the press is still
// there for closing.
void LevelEngine::ZOOM_RE_SET_FUN(Clip& room) {
    Clip& zoom = *GME_CLIP;
    zoom.setHandCursor(false);
    zoom.off(PointerType::Click, "ZOOM_PRESS_FUN");
    zoom.gotoAndStop(2);
    room.setChildIndex(zoom, room.numChildren() - 1);
    BTN_VISIBLE_FUN();
}

// Closes one layer per call: a nested view first, and the zoom shot only when DOWN_CLIP is empty.
// GME_ID must still hold the old index when the clip is put back, and GME_TOPCOUNT must be 0
// before BTN_VISIBLE_FUN, or the room's arrows would stay hidden.
void LevelEngine::DOWN_SET_FUN() {
    if (DOWN_CLIP) {
        ClipPtr view = DOWN_CLIP;
        view->gotoAndStop("a1");
        DOWN_CLIP.reset();
        return;
    }
    if (!GME_CLIP) return;  // nothing is open
    ClipPtr zoom = GME_CLIP;
    endOpenShot();
    if (Clip* room = zoom->parent()) room->setChildIndex(*zoom, GME_ID);
    zoom->gotoAndStop(1);
    GME_TOPCOUNT = 0;
    GME_ID = 0;
    GME_CLIP.reset();
    BTN_VISIBLE_FUN();
    // The room's own script is bound on the frame it shows, so it runs once more when this event is done.
    CLIP_PROCESS_FUN();
}

void LevelEngine::endOpenShot() {
    // Z_FUN binds the close-up's scripts under shotOwner_, so they end here; the zoom clip's own
    // label scripts belong to owner_ and stay bound for the next opening.
    shotOwner_.cancelAll();
    if (!puzzle_) return;
    // Not destroyed here: the puzzle may be the one whose handler closed the zoom shot.
    retiredPuzzles_.push_back(std::move(puzzle_));
    stage().post(owner_, "end puzzle", [this] { retiredPuzzles_.clear(); });
}

void LevelEngine::armPuzzle(std::unique_ptr<Puzzle> puzzle) {
    if (puzzle_) {
        retiredPuzzles_.push_back(std::move(puzzle_));
        stage().post(owner_, "end puzzle", [this] { retiredPuzzles_.clear(); });
    }
    puzzle_ = std::move(puzzle);
}

bool LevelEngine::shown(const Clip& closeUp) const {
    if (!GME_CLIP || GME_CLIP->currentFrame() != 2 || !closeUp.onStage()) return false;
    // Compares the object, not just the name: with GME_TOPCOUNT 7 the child m7_1 must be this very
    // clip, so one made afresh under that name does not count.
    return GME_CLIP->child(m(GME_TOPCOUNT) + "_1").get() == &closeUp;
}

// [SECTION] binding the scripts a level defines

void LevelEngine::Z_FUN(int n) {
    ClipPtr z = roomClip().ptr(m(n));
    if (size_t(n) < Z_CLIP.size()) Z_CLIP[size_t(n)] = z;
    // The label handlers hold the clip weakly, so they do not keep it alive by themselves, and one
    // that runs after the clip is gone returns at once.
    std::weak_ptr<Clip> weak = z;
    // A shot found in inRoom_ gets only these bindings; the a1 and a2 handlers below are for the
    // others.
    if (auto it = inRoom_.find(n); it != inRoom_.end()) {
        Place(*this, Place::Kind::InRoom, n, z, zName(n, "CLIPS_FUN_"), owner_)
            .bind(*z, zName(n, "CLIPS_FUN_"), it->second);
        return;
    }
    shell.bindLabels(*z, owner_,
                     {{"a1", zName(n, "CLIP_FUN_1"),
                       [this, n, weak] {
                           auto zoom = weak.lock();
                           if (!zoom) return;
                           zoom->gotoAndStop("a1");
                           auto it = shots_.find(n);
                           if (it == shots_.end() || !it->second.roomView) return;
                           Place p(*this, Place::Kind::Zoom, n, zoom, zName(n, "CLIP_FUN_1"), owner_);
                           it->second.roomView(p);
                       }},
                      {"a2", zName(n, "CLIP_FUN_2"), [this, n, weak] {
                           auto zoom = weak.lock();
                           if (!zoom) return;
                           zoom->gotoAndStop("a2");
                           auto it = shots_.find(n);
                           if (it == shots_.end()) return;
                           if (it->second.open) {
                               Place p(*this, Place::Kind::Zoom, n, zoom, zName(n, "CLIP_FUN_2"), owner_);
                               it->second.open(p);
                           }
                           // Comes last, so the zoom clip already stands on a2 and its open script
                           // has run when the close-up is looked up.
                           if (it->second.closeUp.empty()) return;
                           ClipPtr closeUp = zoom->ptr(m(n) + "_1");
                           Place(*this, Place::Kind::Zoom, n, closeUp, zName(n, "CLIP_SUB_FUN_"), shotOwner_)
                               .bind(*closeUp, zName(n, "CLIP_SUB_FUN_"), it->second.closeUp);
                       }}});
}

}  // namespace km

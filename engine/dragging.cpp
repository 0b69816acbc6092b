// Dragging items out of the panel and the five drop tests their use records choose.
#include <algorithm>

#include "engine/level_engine.hpp"

namespace km {

namespace {

using Layout = UseRecord::Layout;
using P = UseTarget::Place;

// Steps one past the present frame, so a clip resting at a label leaves it: at rest on frame 5, it
// goes on from 6.
void playOn(Clip& c) {
    c.gotoAndPlay(c.currentFrame() + 1);
}

// A target took the item: its flag is set before anything plays, the gate closes, and the target plays on
// from its next frame; its label scripts open the gate again at their final label.
void acceptDrop(LevelEngine& level, int flag, Clip& target) {
    level.setFlag(flag);
    level.DisabledFunc();
    playOn(target);
}

}  // namespace

// [SECTION] press, follow, release

void LevelEngine::PAN_DOWN_FUN(Clip& iconClip) {
    // Held as a shared pointer because the frame handler, the release and the drop tests all find
    // the dragged icon here, long after this call has returned.
    GME_DRAG_CLIP = iconClip.shared_from_this();
    int i = int(iconClip.prop("num"));
    if (!shell.HOME_PRESSED) {
        for (int f = 1; f <= def.windowFrames(); ++f) {
            // An item listed at index f opens the window on frame f instead of being dragged, but
            // only with the window shut or already on f. With the window on another frame the
            // press falls through to a drag, which is how such an item can be dropped on a target
            // in that window.
            if (num(GME_IN_WIN_ARR, size_t(f)) == i && (windowShut() || windowFrame() == f)) {
                GME_IN_WIN_PRESSED = true;
                GME_IN_WIN_NUM = f;
                GAME_LEVEL->at("IN_WIN_PAN").gotoAndStop(f);
                GAME_LEVEL->at("CloseBtn").setVisible(true);
                return;
            }
        }
    }
    UseRecord rec = useRecord(i);
    if (!rec.draggable || shell.HOME_PRESSED) return;
    // The record is kept from the press, so the release judges the drop by the use the item had
    // when it was lifted.
    dragRecord_ = std::move(rec);
    PAN_PRESSED = true;
    showCopy(i);
    Clip& copy = GAME_LEVEL->at("called");
    Point p = pointerInLevel();
    copy.setPosition(p.x, p.y);
    copy.setVisible(true);
    // The icon goes away only when nothing stays behind in the slot: for a three-piece item with
    // SameCount 2 it stays in view, with SameCount 1 it hides.
    if (pieces(i) == 1 || SameCount == 1) iconClip.setVisible(false);
    // Both handlers are put on by name, and PAN_UP_FUN takes them off by the same names; change a
    // name in both places.
    GAME_LEVEL->onEnterFrame("PAN_ENTER_FUN", owner_, [this] { PAN_ENTER_FUN(); });
    GAME_LEVEL->on(PointerType::Release, "PAN_UP_FUN", owner_, [this](const PointerEvent&) { PAN_UP_FUN(); });
}

void LevelEngine::PAN_ENTER_FUN() {
    Clip& copy = GAME_LEVEL->at("called");
    if (PAN_PRESSED) {
        Point p = pointerInLevel();
        // Each frame closes 80% of the gap that is left: with the pointer at x 200, a copy at 100
        // moves to 180, then to 196.
        copy.setPosition(copy.x() + 0.8 * (p.x - copy.x()), copy.y() + 0.8 * (p.y - copy.y()));
    }
    // The edges count as outside. Leaving the stage stops the following and gives the icon back,
    // but both handlers stay on until the release runs PAN_UP_FUN.
    if (copy.x() >= Stage::kWidth || copy.x() <= 0 || copy.y() >= Stage::kHeight || copy.y() <= 0) {
        PAN_PRESSED = false;
        copy.gotoAndStop(1);
        parkCopy(kParkAfterDrag);
        if (GME_DRAG_CLIP) GME_DRAG_CLIP->setVisible(true);
    }
}

// The drop tests must run before the copy is parked, since copyHits measures it where it now
// stands.
void LevelEngine::PAN_UP_FUN() {
    PAN_PRESSED = false;
    bool hit = false;
    const UseRecord& rec = dragRecord_;
    // Without a dragged icon the mode counts as 0 and no test is entered; MC_HIT_FUN reads the
    // icon's item number without checking the pointer.
    switch (GME_DRAG_CLIP ? rec.mode : 0) {
        case 1:
            hit = MC_HIT_FUN(rec);
            break;
        case 2:
            hit = IW_HIT_FUN(rec);
            break;
        case 3:
            hit = MC_INN_HIT_FUN(rec);
            break;
        case 4:
            hit = LENCE_HIT_FUN(rec);
            break;
        case 5:
            hit = LENCE_INWIND_HIT_FUN(rec);
            break;
        default:
            break;
    }
    // A drop that found no target, or whose record fits no drop test, leaves the item in its slot.
    if (!hit && GME_DRAG_CLIP) GME_DRAG_CLIP->setVisible(true);
    Clip& copy = GAME_LEVEL->at("called");
    copy.gotoAndStop(1);
    parkCopy(kParkAfterDrag);
    GAME_LEVEL->offEnterFrame("PAN_ENTER_FUN");
    GAME_LEVEL->off(PointerType::Release, "PAN_UP_FUN");
}

// [SECTION] targets

ClipPtr LevelEngine::dropTargetClip(const UseTarget& t) const {
    // Gives the target's clip only while its surroundings are on screen, otherwise null, which
    // dropMatches takes as a miss. A close-up with where 6 needs GME_TOPCOUNT 6 and GME_CLIP on
    // frame 2, and yields m6_1; a room target needs its room frame and GME_TOPCOUNT 0.
    switch (t.place) {
        case P::CloseUp:
            if (GME_TOPCOUNT != t.where || !GME_CLIP || GME_CLIP->currentFrame() != 2) return nullptr;
            return GME_CLIP->child("m" + std::to_string(t.where) + "_1");
        case P::Room:
            if (GME_FRAME != t.roomFrame || GME_TOPCOUNT != 0) return nullptr;
            return roomClip().child("m" + std::to_string(t.where));
        case P::Window:
            if (windowFrame() != t.where || windowFrame() == 0) return nullptr;
            return GAME_LEVEL->at("IN_WIN_PAN").child("in_" + std::to_string(t.where));
    }
    return nullptr;
}

// Only the hitMc area counts, not the whole target; a target without one on its present frame
// can't be hit.
bool LevelEngine::copyHits(const Clip& target) const {
    auto area = target.child("hitMc");
    return area && GAME_LEVEL->at("called").hitTestObject(*area);
}

bool LevelEngine::dropMatches(const UseTarget& t, bool needFlagClear, ClipPtr* hit) const {
    ClipPtr c = dropTargetClip(t);
    // The target must rest at exactly the label the record names, so an item dropped too early or
    // too late in a sequence is refused.
    if (!c || c->currentLabel() != t.label || !copyHits(*c)) return false;
    // Scene targets need the window shut; window targets stand in the open window.
    if (t.place != P::Window && !windowShut()) return false;
    // Callers that pass false let a target take the item again although its flag is already set.
    if (needFlagClear && flag(t.flag)) return false;
    *hit = c;
    return true;
}

// The order of the list decides when several targets fit. The result points into that list, so the
// list has to outlive it, and the Piece layout can reckon the target's index from it.
const UseTarget* LevelEngine::firstMatch(const std::vector<UseTarget>& targets, bool needFlagClear,
                                         ClipPtr* hit) const {
    for (auto& t : targets)
        if (dropMatches(t, needFlagClear, hit)) return &t;
    return nullptr;
}

// Used up: the icon shows again and the item leaves the panel; with several targets it stays, hidden.
void LevelEngine::useUp(size_t targets) {
    // With several targets the icon keeps the hidden state from the press, because PAN_UP_FUN
    // shows it again only after a miss.
    if (targets != 1) return;
    int item = int(GME_DRAG_CLIP->prop("num"));
    GME_DRAG_CLIP->setVisible(true);
    OBJECT_SPLICE_FUN(item);
}

// [SECTION] drop tests

bool LevelEngine::MC_HIT_FUN(const UseRecord& rec) {
    int item = int(GME_DRAG_CLIP->prop("num"));
    ClipPtr c;
    switch (rec.layout) {
        case Layout::CloseUp:
        case Layout::Room: {
            // One path serves both layouts: dropTargetClip has already told the places apart.
            const UseTarget* t = firstMatch(rec.targets, true, &c);
            if (!t) return false;
            acceptDrop(*this, t->flag, *c);
            useUp(rec.targets.size());
            return true;
        }
        case Layout::Piece: {
            const UseTarget* t = firstMatch(rec.targets, true, &c);
            if (!t) return false;
            // Slots are numbered from 1 in the order of the targets: the third target has index 2
            // and shows the child named prefix plus "3".
            size_t slotNumber = size_t(t - rec.targets.data()) + 1;
            // Set before the test of all flags below, so that the last piece counts itself.
            setFlag(t->flag);
            SAME_HIT_ARR = true;
            SameCount -= 1;
            c->at(t->prefix + std::to_string(slotNumber)).setVisible(true);
            // Until every target has its piece the clip stays at its label and the gate isn't
            // touched; the last piece sets the completion flag and plays the clip on.
            if (std::all_of(rec.targets.begin(), rec.targets.end(), [&](auto& u) { return flag(u.flag); })) {
                setFlag(rec.completionFlag);
                DisabledFunc();
                playOn(*c);
                GME_DRAG_CLIP->setVisible(true);
            }
            if (SameCount <= 0) {
                SAME_HIT_ARR = false;
                // With count and SameCount both back at 0, the next piece picked up is treated by
                // SM_CLIP_FUN as a first one and flies to the panel.
                GME_DRAG_CLIP->setProp("count", 0);
                OBJECT_SPLICE_FUN(item);
            } else {
                GME_DRAG_CLIP->at("stxt").setText(std::to_string(int(SameCount)));
            }
            return true;
        }
        case Layout::StateClip: {
            // Here the target's inner clip s_ plus the item number takes the item and plays on,
            // not the target itself. Both must be at their labels.
            std::string state = "s_" + std::to_string(item);
            const UseTarget* t = nullptr;
            for (auto& u : rec.targets) {
                // A candidate may fill c and still fail on its state label, so t and not c tells
                // whether a target was found.
                if (!dropMatches(u, true, &c)) continue;
                if (auto s = c->child(state); s && s->currentLabel() == u.stateLabel) {
                    t = &u;
                    break;
                }
            }
            if (!t) return false;
            acceptDrop(*this, t->flag, c->at(state));
            useUp(rec.targets.size());
            return true;
        }
        case Layout::Group: {
            const UseTarget* t = firstMatch(rec.targets, true, &c);
            if (!t) return false;
            setFlag(t->flag);
            c->at("s_" + std::to_string(item)).setVisible(true);
            useUp(rec.targets.size());
            // An empty list of group flags counts as complete, so the first item dropped would
            // play the target on at once.
            if (std::all_of(rec.groupFlags.begin(), rec.groupFlags.end(), [&](int f) { return flag(f); })) {
                setFlag(t->finishFlag);
                DisabledFunc();
                playOn(*c);
            }
            return true;
        }
        default:
            return false;
    }
}

bool LevelEngine::IW_HIT_FUN(const UseRecord& rec) {
    ClipPtr c;
    // Mode and layout must agree; a record with another layout finds no target and the item
    // returns to its slot.
    const UseTarget* t = rec.layout == Layout::Window ? firstMatch(rec.targets, true, &c) : nullptr;
    if (!t) return false;
    acceptDrop(*this, t->flag, *c);
    useUp(rec.targets.size());
    return true;
}

bool LevelEngine::MC_INN_HIT_FUN(const UseRecord& rec) {
    if (rec.layout != Layout::Lent) return false;
    ClipPtr c;
    // The window decides which half of the record applies, in step with dropMatches, which refuses
    // scene targets while the window is open.
    const UseTarget* t = firstMatch(windowShut() ? rec.closeUpHalf : rec.targets, true, &c);
    if (!t) return false;
    acceptDrop(*this, t->flag, *c);
    return true;  // kept hidden, whatever the number of targets
}

bool LevelEngine::LENCE_HIT_FUN(const UseRecord& rec) {
    ClipPtr c;
    // The flag needn't be clear, so the item works again whenever the target is back at its label.
    // There is no useUp: the item stays in GME_ARRAY, and after a hit its icon stays hidden.
    const UseTarget* t = rec.layout == Layout::Lens ? firstMatch(rec.targets, false, &c) : nullptr;
    if (!t) return false;
    acceptDrop(*this, t->flag, *c);
    return true;
}

bool LevelEngine::LENCE_INWIND_HIT_FUN(const UseRecord& rec) {
    ClipPtr c;
    // As in LENCE_HIT_FUN a set flag is no bar, but only records of the window layout are tried.
    const UseTarget* t = rec.layout == Layout::LensWindow ? firstMatch(rec.targets, false, &c) : nullptr;
    if (!t) return false;
    acceptDrop(*this, t->flag, *c);
    return true;
}

}  // namespace km

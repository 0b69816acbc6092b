// The inventory panel: icons laid out on the slot markers newest first, pickups flying into slot 0, pieces of
// multi-part items, removal, scrolling by pages and the second looks of items.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/level_engine.hpp"

namespace km {

namespace {

std::string md(int i) {
    return "md" + std::to_string(i);
}

// Whole numbers are written without decimals, 3.0 as "3"; others take the six decimals of
// std::to_string, 2.5 as "2.500000".
std::string countText(double n) {
    double whole = std::round(n);
    return whole == n ? std::to_string(long(whole)) : std::to_string(n);
}

}  // namespace

// The panel content and the drag copy of the frame on screen; the kept ones when the level clip shows none.
static Clip& panelContent(const LevelEngine& l) {
    // The panel on the present frame comes first and the kept clip only stands in for it, so
    // callers should ask again rather than hold the reference over a change of frame.
    if (auto pan = l.levelChild("PAN_MC")) return pan->at("CONT_MC");
    if (l.GME_PAN_CLIP) return *l.GME_PAN_CLIP;
    return l.GAME_LEVEL->at("PAN_MC");  // reports the missing panel
}

static Clip& dragCopy(const LevelEngine& l) {
    if (auto c = l.levelChild("called")) return *c;
    if (l.GME_CAL_CLIP) return *l.GME_CAL_CLIP;
    return l.GAME_LEVEL->at("called");
}

Clip& LevelEngine::icon(int item) const {
    return panelContent(*this).at(md(item));
}

// An item with no entries in its row still counts as one piece, so callers can take 1 to mean a
// single item.
int LevelEngine::pieces(int item) const {
    return std::max<int>(1, int(entries(cell(OBJECTTAKE_ARR, size_t(item)))));
}

// A pickup the table does not know (a level's slip) marks nothing.
void LevelEngine::markTaken(int item, int piece) {
    // Piece 0, which SM_CLIP_FUN passes when a name ends in no number, is dropped here too.
    if (item < 1 || piece < 1 || piece > pieces(item) || size_t(item) >= OBJECTTAKE_ARR.size()) return;
    OBJECTTAKE_ARR[size_t(item)][size_t(piece)] = 1;
}

bool LevelEngine::taken(int item, int piece) const {
    return num(cell(OBJECTTAKE_ARR, size_t(item)), size_t(piece)) == 1;
}

// [SECTION] arming at the start of play

void LevelEngine::OBJECT_INIT_FUN() {
    // Stores each icon's home, to which OBJECT_SPLICE_FUN returns it. This has to run before the
    // first OBJ_ARRANGE_FUN, or slot positions would be stored as homes.
    for (int i = 1; i <= GME_TOTAL; ++i) {
        Clip& c = icon(i);
        c.setProp("dx", c.x());
        c.setProp("dy", c.y());
    }
}

// Gives each icon the num by which PAN_DOWN_FUN and the drop tests know its item. It also zeroes
// count, so it must come before OBJECT_PROC_FUN, which fills count from the pieces taken.
void LevelEngine::OBJECT_DRAG_FUN() {
    for (int i = 1; i <= GME_TOTAL; ++i) {
        Clip& c = icon(i);
        c.setProp("count", 0);
        c.setProp("num", i);
        c.setKeyboardFocus(false);
        c.setHandCursor(true);
        c.on(PointerType::Press, "PAN_DOWN_FUN", owner_,
             [this](const PointerEvent& e) { PAN_DOWN_FUN(*e.current); });
    }
}

void LevelEngine::SCROLL_FUN() {
    Clip& pan = GAME_LEVEL->at("PAN_MC");
    armButton(pan.at("Up_Arr"), "Up_Arr_FUN", [this] { Up_Arr_FUN(); });
    armButton(pan.at("Down_Arr"), "Down_Arr_FUN", [this] { Down_Arr_FUN(); });
}

// [SECTION] layout

void LevelEngine::OBJ_ARRANGE_FUN() {
    // The place in GME_ARRAY is the slot: {7, 3} puts md7 on marker nn0 and md3 on nn1. Every held
    // item needs its marker.
    Clip& content = panelContent(*this);
    for (size_t k = 0; k < GME_ARRAY.size(); ++k) {
        int item = GME_ARRAY[k];
        Clip& c = icon(item);
        Clip& slotMarker = content.at("nn" + std::to_string(k));
        c.setPosition(slotMarker.x(), slotMarker.y());
        if (pieces(item) <= 1) continue;
        auto rec = useRecord(item);
        // The counter is refreshed only while some target still lacks its piece; an item without
        // targets never qualifies. The number comes from SameCount, not from the icon's count.
        bool placing =
            std::any_of(rec.targets.begin(), rec.targets.end(), [&](auto& t) { return !flag(t.flag); });
        if (placing) {
            Clip& counter = c.at("stxt");
            counter.setVisible(true);
            counter.setText(countText(SameCount));
        }
    }
}

// Rebuilds the panel from OBJECTTAKE_ARR. Each item goes in at the front, so the highest number
// ends in slot 0: items 2 and 5 taken give {5, 2}. It doesn't look for items already listed, so
// GME_ARRAY must not hold them yet.
void LevelEngine::OBJECT_PROC_FUN() {
    for (int i = 1; i <= GME_TOTAL; ++i) {
        if (pieces(i) == 1) {
            if (taken(i)) GME_ARRAY.insert(GME_ARRAY.begin(), i);
            continue;
        }
        int held = 0;
        // Counts the pieces taken, in whatever order: pieces 1 and 3 of three give 2.
        for (int p = 1; p <= pieces(i); ++p) held += taken(i, p);
        Clip& c = icon(i);
        c.setProp("count", held);
        if (held >= 1) {
            GME_ARRAY.insert(GME_ARRAY.begin(), i);
            c.at("stxt").setVisible(true);
            c.at("stxt").setText(std::to_string(held));
        }
    }
    OBJ_ARRANGE_FUN();
}

void LevelEngine::OBJECT_SPLICE_FUN(int item) {
    auto it = std::find(GME_ARRAY.begin(), GME_ARRAY.end(), item);
    // An item that isn't held changes nothing, so removing it twice does no harm.
    if (it == GME_ARRAY.end()) return;
    Clip& c = icon(item);
    // Sent home here because the layout below moves only items still in GME_ARRAY. The later ones
    // then close up: without 3, {7, 3, 5} moves md5 from nn2 to nn1.
    c.setPosition(c.prop("dx"), c.prop("dy"));
    GME_ARRAY.erase(it);
    OBJ_ARRANGE_FUN();
}

// [SECTION] pickups

void LevelEngine::SINGLE_OBJECT_PROC_FUN(Clip& container, const std::vector<int>& items) {
    for (int i : items) {
        Clip& p = container.at("obj" + std::to_string(i) + "_0");
        // A pickup taken earlier is hidden and gets no handler, so setting up the same container
        // again doesn't offer it twice.
        if (taken(i)) {
            p.setVisible(false);
            continue;
        }
        p.setHandCursor(true);
        p.setKeyboardFocus(false);
        p.setProp("num", i);
        p.on(PointerType::Click, "S_CLIP_FUN", owner_,
             [this](const PointerEvent& e) { S_CLIP_FUN(*e.current); });
    }
}

void LevelEngine::MULTIPLE_OBJECT_PROC_FUN(Clip& container, const std::vector<int>& items,
                                           const std::vector<std::vector<int>>& pieceLists) {
    // The two lists run in parallel and the shorter one ends the loop. Items {4} with pieces {{1,
    // 2}} arm obj4_1 and obj4_2.
    for (size_t k = 0; k < items.size() && k < pieceLists.size(); ++k) {
        int i = items[k];
        for (int p : pieceLists[k]) {
            Clip& c = container.at("obj" + std::to_string(i) + "_" + std::to_string(p));
            if (taken(i, p)) {
                c.setVisible(false);
                continue;
            }
            c.setKeyboardFocus(false);
            c.setHandCursor(true);
            // Only the item is stored on the clip; SM_CLIP_FUN reads the piece from the clip's
            // name.
            c.setProp("num", i);
            c.on(PointerType::Click, "SM_CLIP_FUN", owner_,
                 [this](const PointerEvent& e) { SM_CLIP_FUN(*e.current); });
        }
    }
}

void LevelEngine::showCopy(int item) {
    Clip& copy = dragCopy(*this);
    // The copy has one frame for each item, and the frame number is the item number.
    copy.gotoAndStop(item);
    // A fresh frame makes its children afresh: give the item its look again.
    for (auto& v : def.looks)
        if (v.item == item && flag(v.flag)) copy.at(md(item)).at("hit1").gotoAndStop(2);
}

void LevelEngine::parkCopy(Point at) {
    dragCopy(*this).setPosition(at.x, at.y);
}

// The item must be in GME_ARRAY already, but its icon takes its slot only on landing, when
// OBJ_ARRANGE_FUN runs after done. The gate stays shut for the whole flight.
void LevelEngine::flyToSlotZero(int item, std::function<void()> done) {
    DisabledFunc();
    showCopy(item);
    Clip& copy = dragCopy(*this);
    Point p = pointerInLevel();
    copy.setPosition(p.x, p.y);
    copy.setVisible(true);
    ClipPtr content = panelContent(*this).shared_from_this();
    // The panel is back on its first page after 0.2 s, well before the copy lands at 0.5 s, so
    // slot 0 is in place by then.
    stage().tween(owner_, content, {.y = 0.0}, 0.2, TweenEase::QuadOut);
    stage().tween(owner_, copy.shared_from_this(), {.x = kFlightEnd.x, .y = kFlightEnd.y}, 0.5,
                  TweenEase::SineIn, [this, done = std::move(done)] {
                      parkCopy(kParkAfterFlight);
                      EnabledFunc();
                      done();
                      OBJ_ARRANGE_FUN();
                  });
}

void LevelEngine::S_CLIP_FUN(Clip& pickup) {
    int i = int(pickup.prop("num"));
    pickup.setVisible(false);
    markTaken(i, 1);
    IN_WIN_OBJ_FUN();
    // An item is listed once at most: OBJECT_SPLICE_FUN erases a single entry, and a second would
    // keep the item in the panel.
    if (std::find(GME_ARRAY.begin(), GME_ARRAY.end(), i) == GME_ARRAY.end())
        GME_ARRAY.insert(GME_ARRAY.begin(), i);
    flyToSlotZero(i, [] {});  // zoomfun1
}

void LevelEngine::SM_CLIP_FUN(Clip& pickup) {
    int i = int(pickup.prop("num"));
    const std::string& name = pickup.name();
    int p = 0;
    auto under = name.rfind('_');
    // Reads the digits after the last underscore: obj4_12 gives piece 12. If there are none p
    // stays 0, and markTaken ignores it.
    if (under != std::string::npos) std::from_chars(name.data() + under + 1, name.data() + name.size(), p);
    pickup.setVisible(false);
    Clip& c = icon(i);
    Clip& counter = c.at("stxt");
    markTaken(i, p);
    // Only the first piece enters the panel with a flight; with SameCount at 2, another piece just
    // turns the counter to "3".
    if (c.prop("count") == 0 && SameCount == 0) {
        c.setProp("count", 1);
        SameCount = 1;
        c.setVisible(true);
        IN_WIN_OBJ_FUN();
        if (std::find(GME_ARRAY.begin(), GME_ARRAY.end(), i) == GME_ARRAY.end())
            GME_ARRAY.insert(GME_ARRAY.begin(), i);
        counter.setVisible(true);
        counter.setText(countText(SameCount));
        flyToSlotZero(i, [this, i] {  // zoomfun2
            Clip& t = icon(i).at("stxt");
            t.setVisible(true);
            // SameCount is read on landing, not captured at the start, so the text shows the
            // number held at that moment.
            t.setText(countText(SameCount));
        });
        return;
    }
    SameCount += 1;
    c.setVisible(true);
    IN_WIN_OBJ_FUN();
    counter.setVisible(true);
    counter.setText(countText(SameCount));
}

// [SECTION] scrolling

void LevelEngine::Up_Arr_FUN() {
    Clip& content = panelContent(*this);
    if (content.y() <= kLastPage) return;
    // The goal is reckoned from the present y, so a second slide begun halfway would stop between
    // pages; the gate opens again only when this one ends.
    DisabledFunc();
    stage().tween(owner_, content.shared_from_this(), {.y = content.y() - kPageStep}, 0.5, TweenEase::QuadOut,
                  [this] { EnabledFunc(); });
}

void LevelEngine::Down_Arr_FUN() {
    Clip& content = panelContent(*this);
    // The first page lies at y 0, the same place flyToSlotZero slides to.
    if (content.y() >= 0) return;
    DisabledFunc();
    stage().tween(owner_, content.shared_from_this(), {.y = content.y() + kPageStep}, 0.5, TweenEase::QuadOut,
                  [this] { EnabledFunc(); });
}

// [SECTION] looks

void LevelEngine::ObjectTakenOuterFun() {
    for (auto& v : def.looks) {
        if (!flag(v.flag)) continue;
        icon(v.item).at("hit1").gotoAndStop(2);
        Clip& copy = dragCopy(*this);
        // The copy has to stand on the item's frame before its child can be reached. The look
        // doesn't outlast a change of frame, which is why showCopy sets it again each time.
        copy.gotoAndStop(v.item);
        copy.at(md(v.item)).at("hit1").gotoAndStop(2);
    }
}

}  // namespace km

// The content contract of a level: every instance name, label and frame the engine and the level's scripts
// address, looked up in the library where the code will look for it.
#include <algorithm>
#include <set>

#include "engine/level_engine.hpp"

namespace km {

namespace {

// One symbol on one of its frames, named by the path the code reaches it by.
struct At {
    const Library& lib;
    // Null once a step of the path has failed or led to something without a symbol. Every check on
    // such a value stays silent, so one missing clip is reported once and not again for all that
    // should lie inside it.
    const Symbol* symbol;
    int frame;
    std::string path;
    // Shared by all values made from one another, so the list must outlive them; being a
    // reference, it can grow from const methods.
    std::vector<std::string>& problems;

    bool ok() const { return symbol != nullptr; }
    void fault(const std::string& what) const { problems.push_back(path + ": " + what); }

    const Placement* placement(const std::string& name) const {
        if (!symbol) return nullptr;
        // A name can be placed several times over different spans of frames, and only the span
        // holding this frame counts, both ends included: a placement from 2 to 5 is found on 5 but
        // not on 6.
        for (auto& p : symbol->layers)
            if (p.name == name && p.first <= frame && frame <= p.last) return &p;
        return nullptr;
    }
    // The child `name` on this frame, on the child's own frame `childFrame` (its start frame when 0).
    At child(const std::string& name, int childFrame = 0) const {
        const Placement* p = placement(name);
        if (!p) {
            if (symbol) fault("no child " + name + " on frame " + std::to_string(frame));
            return {lib, nullptr, 0, path + "." + name, problems};
        }
        const Symbol* s = p->symbol.empty() ? nullptr : lib.find(p->symbol);
        // The name itself was found, so nothing is reported, and further checks below it are
        // silent too; use textField where the kind matters.
        if (!s) return {lib, nullptr, 0, path + "." + name, problems};  // a graphic or a text field
        int f = childFrame;
        // Without a given frame the child stands where its placement starts it: at the start
        // label, or on frame 1 if there is no such label.
        if (f == 0) f = p->start ? s->frameOf(*p->start).value_or(1) : 1;
        return {lib, s, f, path + "." + name, problems};
    }
    void textField(const std::string& name) const {
        const Placement* p = placement(name);
        // A child of that name that isn't a text field is reported just like a missing one.
        if (symbol && (!p || !p->textField))
            fault("no text field " + name + " on frame " + std::to_string(frame));
    }
    // The frame of a label, or 0 (reported).
    int label(const std::string& l) const {
        if (!symbol) return 0;
        auto f = symbol->frameOf(l);
        if (!f) fault("no label \"" + l + "\"");
        return f.value_or(0);
    }
    // Stays on the same symbol and moves to the label's frame, so that the children looked up next
    // are those present at that label. A missing label is reported once and silences the rest of
    // the chain.
    At onLabel(const std::string& l) const {
        int f = label(l);
        return {lib, f ? symbol : nullptr, f, path + "@" + l, problems};
    }
    At onFrame(int f) const {
        if (symbol && f > symbol->frames) fault("no frame " + std::to_string(f));
        return {lib, symbol && f <= symbol->frames ? symbol : nullptr, f, path + "@" + std::to_string(f),
                problems};
    }
    void frames(int atLeast) const {
        if (symbol && symbol->frames < atLeast)
            fault("has " + std::to_string(symbol->frames) + " frames, not " + std::to_string(atLeast));
    }
    void labels(const std::vector<LabelStep>& steps) const {
        // Goes on after a missing label, so each one gets its own report.
        for (auto& s : steps) label(s.label);
    }
};

}  // namespace

std::string LevelEngine::contentGroup(int level) {
    return "level" + std::to_string(level);
}

ContentGroups::Hold LevelEngine::holdContent(MainClass& shell, int level) {
    return shell.services().content.hold(contentGroup(level));
}

// Collects every problem instead of stopping at the first; an empty list means that all the names
// looked for were found. The live level clip gives only its symbol and path, the rest is read from
// the library, and no clip is moved.
std::vector<std::string> LevelEngine::contentProblems() const {
    std::vector<std::string> problems;
    const Library& lib = shell.stage().library();
    At level{lib, GAME_LEVEL->symbol(), 1, GAME_LEVEL->path(), problems};
    if (!level.ok()) return {"the level clip has no symbol"};

    At play = level.onLabel("PLAYPAGE");
    play.child("Play_level");
    play.child("LOADBTN").frames(2);
    play.child("rateBtn");

    At page = level.onLabel("FinalPage");
    page.textField("total_txt");
    page.child("again_btn");
    page.child("NextLevel");
    page.child("rateBtn");
    page.child("popUp").child("okBtn");

    for (int k = 1; k <= def.roomCount(); ++k) {
        At room = level.onLabel("a" + std::to_string(k));
        // Room k must lie on frame k + 1, room 1 on frame 2: the room targets further down are
        // matched to their room by that number.
        if (room.ok() && room.frame != k + 1)
            room.fault("room " + std::to_string(k) + " is not on frame " + std::to_string(k + 1));
        for (const char* name :
             {"HOME_BTN", "HINT_BTN", "watch_vid", "RightBtn", "LeftBtn", "UpBtn", "DownBtn", "CloseBtn"})
            room.child(name);
        room.textField("Scoretxt");
        room.textField("TimeTxt");
        At home = room.child("HomeMc");
        home.child("hmeYesBtn");
        home.child("hmeNoBtn");
        room.child("popUp").child("okBtn");

        At pan = room.child("PAN_MC");
        pan.child("Up_Arr");
        pan.child("Down_Arr");
        At content = pan.child("CONT_MC");
        for (int i = 1; i <= def.GME_TOTAL; ++i) {
            At icon = content.child("md" + std::to_string(i));
            // The same bound as in pieces(): from two pieces on, the layout and the pickups write
            // a number into the icon's stxt.
            if (entries(cell(def.OBJECTTAKE_ARR, size_t(i))) > 1) icon.textField("stxt");
        }
        int held = 0;  // markers: at least one per item that can be held
        while (content.placement("nn" + std::to_string(held))) ++held;
        if (content.ok() && held < std::min(def.GME_TOTAL, 4)) content.fault("too few slot markers nn0..");
        At copy = room.child("called");
        // showCopy uses the item number as the frame, so the copy needs at least as many frames as
        // there are items.
        copy.frames(def.GME_TOTAL);
        for (auto& v : def.looks) {
            // The second look is frame 2 of hit1, both in the panel's icon and in the copy on that
            // item's frame, since showCopy and ObjectTakenOuterFun go to it by number.
            content.child("md" + std::to_string(v.item)).child("hit1").frames(2);
            copy.onFrame(v.item).child("md" + std::to_string(v.item)).child("hit1").frames(2);
        }

        At window = room.child("IN_WIN_PAN");
        window.label("empty");
        for (int f = 1; f <= def.windowFrames(); ++f) {
            At frame = window.onLabel("a" + std::to_string(f));
            // PAN_DOWN_FUN opens the window by frame number while the content is found by label,
            // so a<f> has to sit on frame f.
            if (frame.ok() && frame.frame != f)
                frame.fault("window frame " + std::to_string(f) + " is not on frame " + std::to_string(f));
            if (auto w = windows_.find(f); w != windows_.end() && !w->second.sub.empty())
                frame.child("in_" + std::to_string(f)).labels(w->second.sub);
        }

        const RoomDef& r = def.rooms[size_t(k)];
        At clip = room.child("Clip" + std::to_string(k));
        std::set<int> shots(r.shots.begin(), r.shots.end());
        // The listed shots and the run from first to the greater end are joined, and the set drops
        // doubles: shots {20} with first 3, last 5 and widerLast 6 give 3, 4, 5, 6 and 20.
        for (int n = r.first; n <= std::max(r.last, r.widerLast); ++n) shots.insert(n);
        for (int n : shots) {
            At z = clip.child("m" + std::to_string(n));
            // These shots play their steps on m<n> itself, so neither "a1" nor a close-up is asked
            // of them.
            if (auto in = inRoom_.find(n); in != inRoom_.end()) {
                z.labels(in->second);
                continue;
            }
            z.label("a1");
            auto s = shots_.find(n);
            // The close-up at "a2" is required only where steps are listed for it.
            if (s != shots_.end() && !s->second.closeUp.empty())
                z.onLabel("a2").child("m" + std::to_string(n) + "_1").labels(s->second.closeUp);
        }
        for (int i : r.pickups) clip.child("obj" + std::to_string(i) + "_0");

        // The drop areas of the use records whose targets lie in this room.
        for (int i = 1; i <= def.GME_TOTAL; ++i) {
            UseRecord rec = UseRecord::parse(cell(def.OBJECT_PROC_ARR, size_t(i)));
            if (rec.draggable && rec.layout == UseRecord::Layout::None)
                problems.push_back("item " + std::to_string(i) + ": its use record fits no drop test");
            auto all = rec.targets;
            // The close-up half goes after the targets, so that t + 1 below still equals the slot
            // number MC_HIT_FUN reckons for pieces.
            all.insert(all.end(), rec.closeUpHalf.begin(), rec.closeUpHalf.end());
            for (size_t t = 0; t < all.size(); ++t) {
                const UseTarget& u = all[t];
                // Finds the target in the library by the same names dropTargetClip uses in play. A
                // target of another room gives an empty value without a report; it is looked at
                // when the loop reaches its own room.
                At target = [&]() -> At {
                    std::string m = "m" + std::to_string(u.where);
                    switch (u.place) {
                        case UseTarget::Place::Window:
                            return window.onLabel("a" + std::to_string(u.where))
                                .child("in_" + std::to_string(u.where));
                        case UseTarget::Place::Room:
                            if (u.roomFrame != k + 1) return {lib, nullptr, 0, "", problems};
                            return clip.child(m);
                        case UseTarget::Place::CloseUp:
                            if (!shots.count(u.where)) return {lib, nullptr, 0, "", problems};
                            return clip.child(m).onLabel("a2").child(m + "_1");
                    }
                    return {lib, nullptr, 0, "", problems};
                }();
                if (!target.ok() || (u.place == UseTarget::Place::Window && k != 1))
                    continue;  // a window target once
                At there = target.onLabel(u.label);
                // Looked up on the frame of the target's label, because dropMatches tests the hit
                // area only while the target rests there.
                there.child("hitMc");
                std::string state = "s_" + std::to_string(i);
                if (rec.layout == UseRecord::Layout::StateClip) there.child(state).label(u.stateLabel);
                if (rec.layout == UseRecord::Layout::Group) there.child(state);
                // The name MC_HIT_FUN shows for this target: the second target, t = 1, needs the
                // prefix followed by "2".
                if (rec.layout == UseRecord::Layout::Piece) there.child(u.prefix + std::to_string(t + 1));
            }
        }
    }

    // The exit door lies in its zoom shot's room view at "a2".
    for (int k = 1; k <= def.roomCount(); ++k) {
        auto& shots = def.rooms[size_t(k)].shots;
        // Only the room's listed shots are searched, not its run from first to last; a room that
        // doesn't list the door's zoom is passed over.
        if (std::find(shots.begin(), shots.end(), def.door.zoom) == shots.end()) continue;
        std::string m = "m" + std::to_string(def.door.zoom);
        // With zoom 9 in room 2 the path runs from Clip2 to m9 at "a1", then m9_2 at "a2", then
        // door.
        At door = level.onLabel("a" + std::to_string(k))
                      .child("Clip" + std::to_string(k))
                      .child(m)
                      .onLabel("a1")
                      .child(m + "_2")
                      .onLabel("a2")
                      .child("door");
        for (const char* l : {"a1", "a2", "a3", "a4"}) door.label(l);
    }
    return problems;
}

}  // namespace km

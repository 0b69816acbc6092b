/*
 * Runs script steps on one clip: its timeline is moved directly, while flags, items, the gate and
 * timers go through the level. Callbacks for clicks, timers and labels share one path: each keeps
 * a seed and a weak clip pointer, and on firing it locks the clip, gives up if it is gone, or
 * grows a new Place for the script. The seed holds plain pointers, so the level and the owner must
 * still exist at that moment.
 */
#include "engine/place.hpp"

#include <cctype>

#include "engine/level_engine.hpp"

namespace km {

// Only an "a" followed by nothing but digits counts as numbered: with base "F", "a12" gives "F12",
// while "a", "a1b" and "end" give "F_a", "F_a1b" and "F_end".
std::string scriptName(const std::string& base, const std::string& label) {
    bool numbered = label.size() > 1 && label[0] == 'a';
    for (size_t i = 1; numbered && i < label.size(); ++i)
        numbered = std::isdigit(static_cast<unsigned char>(label[i]));
    return numbered ? base + label.substr(1) : base + "_" + label;
}

Place::Place(LevelEngine& level, Kind kind, int n, ClipPtr clip, std::string name, const Owner& owner)
    : level_(level), kind_(kind), n_(n), clip_(std::move(clip)), name_(std::move(name)), owner_(owner) {}

// Climbs from the clip itself through its parents, so it also works from a child deep inside the
// zoom shot. Names must match in full: for n = 3, "m3_1" is passed over and "m3" is returned. If
// the chain has no match, the room clip is asked for "m3".
Clip& Place::zoom() const {
    std::string want = "m" + std::to_string(n_);
    for (Clip* c = clip_.get(); c; c = c->parent())
        if (c->name() == want) return *c;
    return level_.roomClip().at(want);
}

Clip& Place::view() const {
    return zoom().at("m" + std::to_string(n_) + "_2");
}
Clip& Place::closeUp() const {
    return zoom().at("m" + std::to_string(n_) + "_1");
}

bool Place::flag(int j) const {
    return level_.flag(j);
}
void Place::setFlag(int j) const {
    level_.setFlag(j);
}
bool Place::taken(int item, int piece) const {
    return level_.taken(item, piece);
}
void Place::gateOff() const {
    level_.DisabledFunc();
}
void Place::gateOn() const {
    level_.EnabledFunc();
}

void Place::viewLook(const std::vector<std::pair<int, std::string>>& rules,
                     const std::vector<int>& hide) const {
    std::string label = "a1";
    // List order decides: with rules {7, "a3"}, {5, "a2"} and both flags set, the view goes to
    // "a3".
    for (auto& [f, l] : rules) {
        if (level_.flag(f)) {
            label = l;
            break;
        }
    }
    Clip& v = view();
    v.gotoAndStop(label);
    // Hiding comes after the jump, since which pictures are present depends on the frame shown.
    hideTaken(v, hide);
}

bool Place::exitDoorLook() const {
    bool shows = level_.flag(level_.def.door.shownFlag);
    view().gotoAndStop(shows ? "a2" : "a1");
    if (shows) level_.bindExitDoor(view().at("door"));
    return shows;
}

void Place::hideTaken(Clip& container, const std::vector<int>& items) const {
    for (int i : items) {
        if (!level_.taken(i)) continue;
        // The picture lies only on the looks that show the item.
        if (auto p = container.child("obj" + std::to_string(i) + "_0")) p->setVisible(false);
    }
}

void Place::waitFor(int item) const {
    clip_->stop();
    UseRecord rec = level_.useRecord(item);
    auto wanted = kind_ == Kind::Zoom     ? UseTarget::Place::CloseUp
                  : kind_ == Kind::InRoom ? UseTarget::Place::Room
                                          : UseTarget::Place::Window;
    std::string label = clip_->currentLabel();
    auto names = [&](const std::vector<UseTarget>& ts) {
        for (auto& t : ts)
            if (t.place == wanted && t.where == n_ && t.label == label) return true;
        return false;
    };
    // A match in either list is enough; a mismatch is only logged and the clip stays stopped.
    if (!names(rec.targets) && !names(rec.closeUpHalf))
        level_.stage().log().contentError(name_ + " waits for item " + std::to_string(item) +
                                          ", whose use record names no target at " + clip_->path() + " \"" +
                                          label + "\"");
}

void Place::offer(const std::vector<int>& items) const {
    level_.SINGLE_OBJECT_PROC_FUN(*clip_, items);
}

void Place::offerPieces(const std::vector<int>& items, const std::vector<std::vector<int>>& pieces) const {
    level_.MULTIPLE_OBJECT_PROC_FUN(*clip_, items, pieces);
}

void Place::working(int flag) const {
    if (flag) level_.setFlag(flag);
    level_.DisabledFunc();
}

void Place::done(const std::vector<int>& items) const {
    clip_->stop();
    level_.EnabledFunc();
    if (!items.empty()) offer(items);
}

void Place::trigger(PlaceFn onClick) const {
    Clip& t = clip_->at("clickmc");
    t.setKeyboardFocus(false);
    t.setHandCursor(true);
    // Zoom shot 3 gives "Z_3_CLIP_CLICK" whichever script is running; other kinds build on the
    // running script's name. The handler is later removed by this same key.
    std::string key = kind_ == Kind::Zoom ? "Z_" + std::to_string(n_) + "_CLIP_CLICK" : name_ + "_CLICK";
    std::weak_ptr<Clip> weak = clip_;
    t.on(PointerType::Click, key, owner_,
         [seed = seed(), weak, key, onClick = std::move(onClick)](const PointerEvent& e) {
             e.current->setHandCursor(false);
             // Removed before onClick runs, so a script that arms the trigger again under this key
             // keeps its new handler.
             e.current->off(PointerType::Click, key);
             auto c = weak.lock();
             if (!c) return;
             Place p = seed.grow(c, key);
             onClick(p);
         });
}

void Place::triggerPlays() const {
    trigger([](Place& p) { p.playFrom("a2"); });
}

void Place::triggerOpens() const {
    trigger([](Place& p) { p.stopAt("a2"); });
}

void Place::triggerNested() const {
    trigger([](Place& p) {
        p.nested();
        p.stopAt("a2");
    });
}

void Place::nested() const {
    level_.DOWN_CLIP = clip_;
}
void Place::releaseDown() const {
    level_.DOWN_CLIP.reset();
}

void Place::after(double ms, PlaceFn fn) const {
    std::weak_ptr<Clip> weak = clip_;
    level_.stage().after(owner_, ms, name_ + " timer",
                         [seed = seed(), weak, name = name_, fn = std::move(fn)] {
                             auto c = weak.lock();
                             if (!c) return;
                             Place p = seed.grow(c, name);
                             fn(p);
                         });
}

// The flag is tested when the timer is scheduled but set only when it fires, so a zoom shot closed
// earlier leaves it 0 and a later call starts a new wait.
void Place::autoClose(double ms, int onceFlag, bool gateOn) const {
    if (level_.flag(onceFlag)) return;
    after(ms, [onceFlag, gateOn](Place& p) {
        p.setFlag(onceFlag);
        if (gateOn) p.gateOn();
        p.close();
    });
}

void Place::close() const {
    level_.DOWN_SET_FUN();
}

void Place::arm(std::unique_ptr<Puzzle> puzzle) const {
    level_.armPuzzle(std::move(puzzle));
}

PuzzleHost& Place::host() const {
    return level_;
}

// The grown Place sits on `clip` but keeps this Place's kind and number, so zoom() and view()
// still look for the same m{n}. `clip` must be owned by a shared pointer; otherwise the weak one
// is empty and no step runs.
void Place::bind(Clip& clip, const std::string& name, const std::vector<LabelStep>& steps) const {
    std::weak_ptr<Clip> weak = clip.weak_from_this();
    std::vector<LabelScript> scripts;
    for (auto& s : steps) {
        std::string script = scriptName(name, s.label);
        scripts.push_back({s.label, script, [seed = seed(), weak, script, fn = s.fn] {
                               auto c = weak.lock();
                               if (!c) return;
                               Place p = seed.grow(c, script);
                               fn(p);
                           }});
    }
    level_.shell.bindLabels(clip, owner_, scripts);
}

}  // namespace km

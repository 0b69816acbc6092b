// The vocabulary of the label scripts that levels write: a Place is the clip a script acts on (a zoom shot's
// close-up or room view, an in-room object, an inspection-window frame) with the handful of things the
// game's scripts do there, worded as the level tables word them:
//
//   zoom shot 3, close-up "a1": flag 12 set: stop at "a3". Else stop; waits for item 5.
//   {"a1", [](Place& p) { if (p.flag(12)) p.stopAt("a3"); else p.waitFor(5); }}
//
// A zoom shot is a ShotScript: the room view's look, an optional step at the opening, and the close-up's
// label scripts. Scripts are plain values, so a shape that recurs is one function returning a ShotScript and
// the zoom shots of that shape are rows of a table:
//
//   ShotScript placeItem(int flag, int item, int handedOut) { ... }
//   for (auto& r : kPlaceItemRows) defineShot(r.zoom, placeItem(r.flag, r.item, r.handedOut));
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/clip.hpp"

namespace km {

class LevelEngine;
class Puzzle;
class PuzzleHost;
class Owner;
class Place;

using PlaceFn = std::function<void(Place&)>;

// The script of one frame label.
struct LabelStep {
    std::string label;
    PlaceFn fn;
};

struct ShotScript {
    PlaceFn roomView;  // at the zoom shot's "a1", after it stopped there (Z_{n}_CLIP_FUN_1)
    PlaceFn open;      // at "a2", after it stopped there (Z_{n}_CLIP_FUN_2)
    std::vector<LabelStep>
        closeUp;  // on the close-up `m{n}_1`, bound at every opening (Z_{n}_CLIP_SUB_FUN_k)
};

struct WindowScript {
    PlaceFn open;                // at the window's "a{f}", after it stopped there (IN_WIN_{f}_FUN)
    std::vector<LabelStep> sub;  // on the sub-clip `in_{f}` (IN_WIN_{f}_FUN_k)
};

class Place {
public:
    enum class Kind { Zoom, InRoom, Window };

    Place(LevelEngine& level, Kind kind, int n, ClipPtr clip, std::string name, const Owner& owner);

    LevelEngine& level() const { return level_; }
    Kind kind() const { return kind_; }
    int number() const { return n_; }  // zoom shot or in-room object n, window frame f
    Clip& clip() const { return *clip_; }
    const std::string& name() const { return name_; }  // the running script's game name

    // The clips of a zoom shot or in-room object: `m{n}`, its room view `m{n}_2`, its close-up `m{n}_1`.
    Clip& zoom() const;
    Clip& view() const;
    Clip& closeUp() const;

    bool flag(int j) const;
    void setFlag(int j) const;
    bool taken(int item, int piece = 1) const;
    void gateOff() const;
    void gateOn() const;

    // The timeline of clip().
    void stop() const { clip_->stop(); }
    void stopAt(const std::string& label) const { clip_->gotoAndStop(label); }
    void playFrom(const std::string& label) const { clip_->gotoAndPlay(label); }

    // The room view goes to the label of the first rule whose flag is set (the latest state first), else
    // "a1"; then the pictures of the listed items that have been taken are hidden in it.
    void viewLook(const std::vector<std::pair<int, std::string>>& rules,
                  const std::vector<int>& hideTaken = {}) const;
    // The exit door's zoom shot: once the level's door shows (its shown flag), the room view goes to "a2" and
    // its `door` gets the level end's label scripts; otherwise it goes to "a1". True when the door shows.
    bool exitDoorLook() const;
    // Hides the pictures `obj{i}_0` of taken items lying in a container.
    void hideTaken(Clip& container, const std::vector<int>& items) const;

    // Stop here and wait for the item's drop; the item's use record must name this place at this label.
    void waitFor(int item) const;
    // Offer the items lying in clip() (single pieces; pieces of multi-part items).
    void offer(const std::vector<int>& items) const;
    void offerPieces(const std::vector<int>& items, const std::vector<std::vector<int>>& pieces) const;
    // The working form: set the flag (0 for none) and switch the gate off.
    void working(int flag = 0) const;
    // The done form: stop, gate on, offer what lies here.
    void done(const std::vector<int>& items = {}) const;

    // Arms the trigger `clickmc` of clip(): no keyboard focus, a hand cursor, and a click that disarms it and
    // runs `onClick` on this place.
    void trigger(PlaceFn onClick) const;
    void triggerPlays() const;   // the click plays from "a2"
    void triggerOpens() const;   // the click goes to "a2" and stops there
    void triggerNested() const;  // as triggerOpens, and the close-up becomes the nested view
    void nested() const;         // the down arrow returns clip() to "a1" instead of closing the zoom shot
    void releaseDown() const;    // the next down press closes the zoom shot

    // A one-shot timer that lives as long as this place (the open zoom shot, or the controller).
    void after(double ms, PlaceFn fn) const;
    // Auto-close: while the once-flag is 0, `ms` later set it, switch the gate on (unless `gateOn` is false:
    // what follows the close opens it) and close the zoom shot.
    void autoClose(double ms, int onceFlag, bool gateOn = true) const;
    void close() const;  // DOWN_SET_FUN

    // A puzzle on the open close-up (ended when it closes).
    void arm(std::unique_ptr<Puzzle> puzzle) const;
    PuzzleHost& host() const;

    // Binds label scripts on another clip (a room view's animated child, a door): each step runs with a Place
    // on that clip, named `name` followed by the label's number.
    void bind(Clip& clip, const std::string& name, const std::vector<LabelStep>& steps) const;

private:
    // What a callback keeps of a place: everything but the clip, which it holds weakly (a callback stored on
    // a clip must not keep that clip or its parents alive).
    struct Seed {
        LevelEngine* level;
        Kind kind;
        int n;
        const Owner* owner;
        Place grow(ClipPtr clip, std::string name) const {
            return Place(*level, kind, n, std::move(clip), std::move(name), *owner);
        }
    };
    Seed seed() const { return {&level_, kind_, n_, &owner_}; }

    LevelEngine& level_;
    Kind kind_;
    int n_;
    ClipPtr clip_;
    std::string name_;
    const Owner& owner_;
};

// The script name of a label: `base` followed by k for "a{k}", by "_label" for any other label.
std::string scriptName(const std::string& base, const std::string& label);

}  // namespace km

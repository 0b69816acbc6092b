// Stage: the root of the display tree and the one event thread of the game.
//
// Time belongs to the host: the stage only moves when advanceTo() is called (the desktop loop passes real
// time, the headless runner a virtual clock). Everything that happens is an event on one queue ordered by due
// time and then by the order of scheduling: frame ticks (30 per second unless set otherwise), one-shot and
// repeating timers, posted notices. Pointer input and notices that arrive from outside run as events too.
//
// One frame tick, in this order:
//   1. advance   every playing clip on the stage moves one frame (looping at its end), rebuilding its
//                children and running the new frame's script
//   2. listeners per-frame listeners
//   3. tweens    every running tween takes its value for the new time; finished ones call back
// After every event, and after each step of a tick, the queue of deferred frame scripts (scripts bound to
// the frame a clip already shows) is drained until empty. Work posted during an event runs after it, behind
// what was already due at that instant (tests/platform/display_test.cpp pins the whole order).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "platform/display/clip.hpp"
#include "platform/display/log.hpp"
#include "platform/display/owner.hpp"
#include "platform/display/symbol.hpp"

namespace km {

using Micros = std::int64_t;

enum class TweenEase { QuadOut, SineIn, Linear };

struct TweenTarget {
    std::optional<double> x{}, y{}, alpha{}, scaleX{}, scaleY{}, rotation{};
};

class Stage {
public:
    static constexpr double kWidth = 800, kHeight = 480;

    explicit Stage(const Library& library, int fps = 30);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    const Library& library() const { return library_; }
    Log& log() { return log_; }
    int fps() const { return fps_; }

    // The invisible root that holds the main timeline and anything else put on the stage.
    Clip& root() { return *root_; }
    // An instance of a library symbol, on its first frame (or `start`), not yet on the stage.
    // An unknown symbol is a content error.
    ClipPtr create(const std::string& symbol, std::string instanceName = {});

    // [SECTION] time
    Micros now() const { return now_; }
    double nowMs() const { return double(now_) / 1000.0; }
    // Runs every event due up to and including `t`, in order.
    void advanceTo(Micros t);
    void advanceMs(double ms) { advanceTo(now_ + Micros(ms * 1000.0 + 0.5)); }
    // The time of the next frame tick.
    Micros nextTick() const;
    // Runs events up to and including the next frame tick.
    void runOneFrame() { advanceTo(nextTick()); }

    // [SECTION] scheduling
    using EventId = std::uint64_t;
    // A callback at a time from now, unless the owner is gone or it was cancelled by then.
    EventId after(const Owner& owner, double ms, std::string name, std::function<void()> fn);
    // A callback as soon as the current event has finished (notices from services use this).
    EventId post(const Owner& owner, std::string name, std::function<void()> fn) {
        return after(owner, 0, std::move(name), std::move(fn));
    }
    void cancel(EventId id);
    bool pending(EventId id) const;

    // Runs one event from outside (a notice, a test step) with the dispatch rules: content errors are caught
    // and logged, deferred frame scripts drained afterwards.
    void dispatch(const std::string& name, const std::function<void()>& fn);
    // Runs a handler inside an event: a content error stops this handler only.
    void invoke(const std::string& name, const std::function<void()>& fn);

    // [SECTION] pointer input, in design coordinates
    void pointerDown(Point p);
    void pointerMove(Point p);
    void pointerUp(Point p);
    Point pointer() const { return pointer_; }
    bool pointerIsDown() const { return pointerDown_; }
    // The clip that would take a press at a point, or null.
    Clip* hitTarget(Point p);
    // Whether the pointer over this point should show the hand: a hand-cursor clip with a listener under it.
    bool handCursorAt(Point p);
    // The armed clip (a hand cursor and a click or press listener) that the pointer went down on, for as
    // long as that pointer stays down: the renderer draws it pressed. Null when nothing armed is held.
    Clip* pressedButton() const;

    // [SECTION] tweens
    // Moves clip properties to their targets over `seconds`; `done` runs once, right after the final value.
    void tween(const Owner& owner, ClipPtr clip, TweenTarget target, double seconds, TweenEase ease,
               std::function<void()> done = {});
    int runningTweens() const { return int(tweens_.size()); }

    // [SECTION] diagnostics
    // Called with the name of every frame script as it runs (the scenario runner's --trace).
    void setTrace(std::function<void(const std::string&)> t) { trace_ = std::move(t); }

    // Internal to the display model.
    void deferFrameScript(Clip& clip, int frame);
    void traceScript(const std::string& name) {
        if (trace_) trace_(name);
    }
    std::uint64_t framesRun() const { return ticks_; }

private:
    struct Event {
        Micros due;
        std::uint64_t seq;
        EventId id;
        bool operator>(const Event& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct Scheduled {
        OwnerRef owner;
        std::string name;
        std::function<void()> fn;
    };
    struct Deferred {
        std::weak_ptr<Clip> clip;
        int frame;
        unsigned long visits;
    };
    struct Tween {
        OwnerRef owner;
        ClipPtr clip;
        TweenTarget from, to;
        Micros start, duration;
        TweenEase ease;
        std::function<void()> done;
    };

    void tick();
    void drainDeferred();
    void collectPlaying(Clip& c, std::vector<std::weak_ptr<Clip>>& out);
    void collectEnterFrame(Clip& c, std::vector<std::weak_ptr<Clip>>& out);
    void dispatchPointer(PointerType type, Clip* target, Point p);
    void scheduleTick();

    const Library& library_;
    Log log_;
    int fps_;
    ClipPtr root_;
    Micros now_ = 0;
    std::uint64_t seq_ = 0;
    EventId nextId_ = 1;
    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> queue_;
    std::map<EventId, Scheduled> scheduled_;
    std::uint64_t ticks_ = 0;
    EventId tickEvent_ = 0;
    Owner self_;
    int depth_ = 0;
    std::vector<Deferred> deferred_;
    std::vector<Tween> tweens_;
    Point pointer_;
    bool pointerDown_ = false;
    std::weak_ptr<Clip> pressTarget_;
    std::function<void(const std::string&)> trace_;
};

// Repeating or one-shot timer, started and stopped by its owner. Destroying the timer cancels it, so a timer
// kept as a member never calls into a destroyed object.
class Timer {
public:
    // repeatCount 0: repeats until stopped.
    Timer(Stage& stage, std::string name, double delayMs, int repeatCount, std::function<void()> fn);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start();  // no effect while running
    void stop();
    void reset();  // stop and count from zero again
    bool running() const { return running_; }
    int currentCount() const { return count_; }
    double delayMs() const { return delayMs_; }

private:
    void schedule();

    Stage& stage_;
    std::string name_;
    double delayMs_;
    int repeatCount_;
    std::function<void()> fn_;
    bool running_ = false;
    int count_ = 0;
    Stage::EventId event_ = 0;
    Owner owner_;
};

// Binds frame scripts by label: for each (label, name, handler) the handler becomes the script of the frame
// that carries the label. A label the clip lacks is a content error (logged; the other labels are bound).
struct LabelScript {
    std::string label;
    std::string name;
    std::function<void()> fn;
};
void bindLabels(Clip& clip, const Owner& owner, const std::vector<LabelScript>& scripts);

}  // namespace km

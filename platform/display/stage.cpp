/*
 * Runs timed callbacks on a clock that the host moves, and builds the frame tick, timers, tweens
 * and pointer events on them. advanceTo() takes due events off the queue and hands each to
 * dispatch(), as pointer input does directly; dispatch() runs it and, when the outermost event
 * ends, drains the deferred frame scripts. queue_ holds only times and ids while the callbacks
 * live in scheduled_, so an event is cancelled by removing its id there. Handlers may change the
 * display tree and the lists being walked, so the code walks copies and checks owners before it
 * calls.
 */
#include "platform/display/stage.hpp"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

// Maps the elapsed share t (0 to 1) to the share of the distance covered. At t = 0.5 QuadOut gives
// 0.75, SineIn about 0.29 and Linear 0.5.
double easeTween(TweenEase e, double t) {
    switch (e) {
        case TweenEase::QuadOut: return t * (2 - t);
        case TweenEase::SineIn: return 1 - std::cos(t * M_PI / 2);
        case TweenEase::Linear: return t;
    }
    return t;
}

// A button as the player sees it: the hand over it and something listening for the tap.
bool armed(const Clip& c) {
    return c.handCursor() && (c.hasListener(PointerType::Click) || c.hasListener(PointerType::Press));
}

}  // namespace

// At least 1 fps, since nextTick() divides by it. The root gets no symbol, and the first tick is
// due one frame after time 0.
Stage::Stage(const Library& library, int fps) : library_(library), fps_(std::max(1, fps)) {
    root_ = std::make_shared<Clip>(*this, nullptr, "", std::map<std::string, std::string>{});
    scheduleTick();
}

Stage::~Stage() {
    // Children hold a reference to the stage; drop them before the stage goes.
    tweens_.clear();
    deferred_.clear();
    scheduled_.clear();
}

// Does not return null: an unknown symbol is logged and gives a clip without a symbol. For a
// symbol from a group, s.keep goes into the clip, so the group outlives its removal from the
// library.
ClipPtr Stage::create(const std::string& symbol, std::string instanceName) {
    Library::Found s = library_.lookup(symbol);
    if (!s.symbol) {
        log_.contentError("unknown symbol " + symbol);
        return std::make_shared<Clip>(*this, nullptr, std::move(instanceName), std::map<std::string, std::string>{});
    }
    return std::make_shared<Clip>(*this, s.symbol, std::move(instanceName),
                                  std::map<std::string, std::string>{}, std::move(s.keep));
}

// [SECTION] time

Micros Stage::nextTick() const {
    // Worked out from the tick count rather than by adding a rounded period, so rounding does not
    // build up: at 30 fps the ticks fall at 33333, 66666 and 100000 microseconds.
    return Micros((ticks_ + 1) * 1000000 / std::uint64_t(fps_));
}

void Stage::scheduleTick() {
    Micros due = nextTick();
    tickEvent_ = nextId_++;
    scheduled_[tickEvent_] = Scheduled{self_, "frame tick", [this] { tick(); }};
    queue_.push({due, seq_++, tickEvent_});
}

// Events that a callback schedules at or before t run in this same call, because the queue is
// looked at afresh each time round. During a callback now_ is the time the event was due, not t,
// so delays started there count from the due time.
void Stage::advanceTo(Micros t) {
    while (!queue_.empty() && queue_.top().due <= t) {
        Event e = queue_.top();
        queue_.pop();
        auto it = scheduled_.find(e.id);
        // A cancelled event stays in queue_ until its time comes and is dropped here.
        if (it == scheduled_.end()) continue;
        Scheduled s = std::move(it->second);
        // Taken out before it runs, so pending() is false for an event inside its own callback.
        scheduled_.erase(it);
        now_ = std::max(now_, e.due);
        if (!s.owner.alive()) continue;
        dispatch(s.name, s.fn);
    }
    now_ = std::max(now_, t);
}

// [SECTION] scheduling

Stage::EventId Stage::after(const Owner& owner, double ms, std::string name, std::function<void()> fn) {
    EventId id = nextId_++;
    // A negative delay counts as 0. With a delay of 0 the event is due now, and its higher seq
    // puts it behind events already queued for that instant.
    Micros due = now_ + Micros(std::llround(std::max(0.0, ms) * 1000.0));
    scheduled_[id] = Scheduled{owner, std::move(name), std::move(fn)};
    queue_.push({due, seq_++, id});
    return id;
}

void Stage::cancel(EventId id) { scheduled_.erase(id); }

bool Stage::pending(EventId id) const { return scheduled_.count(id) > 0; }

void Stage::invoke(const std::string& name, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ContentError& e) {
        log_.contentError(std::string(e.what()) + " [in " + name + "]");
    }
}

// Only the outermost call drains. A dispatch() made from inside a handler takes depth_ from 1 to 2
// and back to 1, so the scripts wait until the outer event is done.
void Stage::dispatch(const std::string& name, const std::function<void()>& fn) {
    ++depth_;
    invoke(name, fn);
    --depth_;
    if (depth_ == 0) drainDeferred();
}

void Stage::deferFrameScript(Clip& clip, int frame) {
    for (auto& d : deferred_) {
        // One entry per clip, frame and visit is enough: the script is looked up when the queue is
        // drained, so binding again before then simply runs the newer one.
        if (d.clip.lock().get() == &clip && d.frame == frame && d.visits == clip.visits_) return;
    }
    // Runs when the current event has finished; bindings made outside any event run with the next one.
    deferred_.push_back({clip.weak_from_this(), frame, clip.visits_});
}

// Raises depth_ so that a dispatch() made by a script does not start a second drain inside this
// one. Scripts deferred meanwhile join the end of the queue and run in this same loop.
void Stage::drainDeferred() {
    ++depth_;
    while (!deferred_.empty()) {
        Deferred d = deferred_.front();
        deferred_.erase(deferred_.begin());
        ClipPtr c = d.clip.lock();
        // Drops the entry if the clip is gone, off the stage, on another frame, or back on the
        // same frame in a later visit.
        if (!c || !c->onStage() || c->frame_ != d.frame || c->visits_ != d.visits) continue;
        auto it = c->frameScripts_.find(d.frame);
        if (it == c->frameScripts_.end() || !it->second.owner.alive()) continue;
        // Copied, because the script may bind a new one to this frame while it runs.
        auto fn = it->second.fn;
        std::string name = it->second.name;
        traceScript(name);
        invoke(name, fn);
    }
    --depth_;
}

// [SECTION] the frame tick

void Stage::collectPlaying(Clip& c, std::vector<std::weak_ptr<Clip>>& out) {
    if (c.playing_) out.push_back(c.weak_from_this());
    for (auto& ch : c.children_) collectPlaying(*ch, out);
}

void Stage::collectEnterFrame(Clip& c, std::vector<std::weak_ptr<Clip>>& out) {
    if (!c.enterFrame_.empty()) out.push_back(c.weak_from_this());
    for (auto& ch : c.children_) collectEnterFrame(*ch, out);
}

void Stage::tick() {
    ++ticks_;
    scheduleTick();  // first, so the next tick keeps its place before anything this tick schedules
    // 1. advance: the clips that were playing when the tick began, parents before children.
    std::vector<std::weak_ptr<Clip>> playing;
    collectPlaying(*root_, playing);
    // Advancing a clip may destroy, stop or remove others in the list, hence the weak pointers and
    // the second check. A clip that starts playing during this loop waits for the next tick.
    for (auto& w : playing) {
        ClipPtr c = w.lock();
        if (c && c->playing_ && c->onStage()) c->advance();
    }
    drainDeferred();

    // 2. per-frame listeners
    std::vector<std::weak_ptr<Clip>> listening;
    collectEnterFrame(*root_, listening);
    for (auto& w : listening) {
        ClipPtr c = w.lock();
        if (!c) continue;
        auto entries = c->enterFrame_;
        for (auto& e : entries) {
            if (e.owner.alive()) invoke(e.key, e.fn);
        }
    }
    drainDeferred();

    // 3. tweens
    auto running = std::move(tweens_);
    tweens_.clear();
    std::vector<std::function<void()>> finished;
    for (auto& tw : running) {
        // A tween whose owner is gone is dropped: the clip stays where it is and done is not
        // called.
        if (!tw.owner.alive()) continue;
        double t = tw.duration <= 0 ? 1.0 : std::min(1.0, double(now_ - tw.start) / double(tw.duration));
        // For example, x from 100 to 200 with QuadOut at half time gives k = 0.75 and x = 175. At
        // the end the target itself is set instead of the mix, so no rounding error remains.
        double k = t >= 1.0 ? 1.0 : easeTween(tw.ease, t);
        auto mix = [k](const std::optional<double>& a, const std::optional<double>& b) {
            return *a + (*b - *a) * k;
        };
        Clip& c = *tw.clip;
        if (tw.to.x) c.setX(t >= 1.0 ? *tw.to.x : mix(tw.from.x, tw.to.x));
        if (tw.to.y) c.setY(t >= 1.0 ? *tw.to.y : mix(tw.from.y, tw.to.y));
        if (tw.to.alpha) c.setAlpha(t >= 1.0 ? *tw.to.alpha : mix(tw.from.alpha, tw.to.alpha));
        if (tw.to.scaleX) c.setScaleX(t >= 1.0 ? *tw.to.scaleX : mix(tw.from.scaleX, tw.to.scaleX));
        if (tw.to.scaleY) c.setScaleY(t >= 1.0 ? *tw.to.scaleY : mix(tw.from.scaleY, tw.to.scaleY));
        if (tw.to.rotation) c.setRotation(t >= 1.0 ? *tw.to.rotation : mix(tw.from.rotation, tw.to.rotation));
        if (t >= 1.0) {
            if (tw.done) finished.push_back(std::move(tw.done));
        } else {
            tweens_.push_back(std::move(tw));
        }
    }
    // Tweens started during this tick were appended to tweens_ by their callers; keep them.
    for (auto& done : finished) invoke("tween end", done);
}

// Starting values are read now, and only for the properties the target sets; tick() relies on both
// sides being filled alike. The first change comes with the next tick, even for a duration of 0.
// The tween holds the clip by shared pointer, so the clip lives at least until it ends.
void Stage::tween(const Owner& owner, ClipPtr clip, TweenTarget target, double seconds, TweenEase ease,
                  std::function<void()> done) {
    if (!clip) return;
    TweenTarget from;
    if (target.x) from.x = clip->x();
    if (target.y) from.y = clip->y();
    if (target.alpha) from.alpha = clip->alpha();
    if (target.scaleX) from.scaleX = clip->scaleX();
    if (target.scaleY) from.scaleY = clip->scaleY();
    if (target.rotation) from.rotation = clip->rotation();
    tweens_.push_back(Tween{owner, std::move(clip), from, target, now_, Micros(std::llround(seconds * 1e6)),
                            ease, std::move(done)});
}

// [SECTION] pointer

Clip* Stage::hitTarget(Point p) { return root_->hitTarget(p); }

bool Stage::handCursorAt(Point p) {
    // Goes up through the parents, so artwork nested inside a button counts as the button.
    for (Clip* c = hitTarget(p); c; c = c->parent())
        if (armed(*c)) return true;
    return false;
}

Clip* Stage::pressedButton() const {
    if (!pointerDown_) return nullptr;
    for (Clip* c = pressTarget_.lock().get(); c; c = c->parent())
        if (armed(*c)) return c;
    return nullptr;
}

void Stage::dispatchPointer(PointerType type, Clip* target, Point p) {
    if (!target) return;
    // The chain is fixed when the event starts: handlers may move or remove clips.
    std::vector<ClipPtr> chain;
    // Runs from the target up to the root, and the shared pointers keep these clips alive until
    // the last handler returns.
    for (Clip* c = target; c; c = c->parent()) chain.push_back(c->shared_from_this());
    for (auto& c : chain) {
        auto entries = c->listeners_;
        for (auto& l : entries) {
            if (l.type != type || !l.owner.alive()) continue;
            // Skip listeners removed by an earlier handler of this event.
            if (!c->hasListener(type, l.key)) continue;
            PointerEvent ev{type, p, target, c.get()};
            invoke(l.key, [&] { l.fn(ev); });
        }
    }
}

void Stage::pointerDown(Point p) {
    pointer_ = p;
    pointerDown_ = true;
    dispatch("press", [&] {
        Clip* t = hitTarget(p);
        pressTarget_ = t ? t->weak_from_this() : std::weak_ptr<Clip>();
        if (t) dispatchPointer(PointerType::Press, t, p);
    });
}

void Stage::pointerMove(Point p) { pointer_ = p; }

void Stage::pointerUp(Point p) {
    pointer_ = p;
    pointerDown_ = false;
    dispatch("release", [&] {
        // Held by shared pointers, so the comparison below still works if a release handler
        // removes the clip.
        ClipPtr t = hitTarget(p) ? hitTarget(p)->shared_from_this() : nullptr;
        ClipPtr pressed = pressTarget_.lock();
        pressTarget_.reset();
        if (t) dispatchPointer(PointerType::Release, t.get(), p);
        // A click needs press and release on the same object, which must still take the pointer.
        if (t && pressed && t == pressed && hitTarget(p) == t.get()) dispatchPointer(PointerType::Click, t.get(), p);
    });
}

// [SECTION] Timer

Timer::Timer(Stage& stage, std::string name, double delayMs, int repeatCount, std::function<void()> fn)
    : stage_(stage), name_(std::move(name)), delayMs_(delayMs), repeatCount_(repeatCount), fn_(std::move(fn)) {}

// An event_ of 0 means nothing is scheduled; ids start from 1, so cancelling it has no effect.
Timer::~Timer() { stage_.cancel(event_); }

// Does not reset count_, so a stopped timer goes on counting from where it was.
void Timer::start() {
    if (running_) return;
    running_ = true;
    schedule();
}

void Timer::stop() {
    running_ = false;
    stage_.cancel(event_);
    event_ = 0;
}

void Timer::reset() {
    stop();
    count_ = 0;
}

void Timer::schedule() {
    event_ = stage_.after(owner_, delayMs_, name_, [this] {
        event_ = 0;
        ++count_;
        // With repeatCount 3, counts 1 and 2 schedule the next call and count 3 is the last.
        // running_ is already false when the last handler runs, so that handler can start the
        // timer again.
        bool last = repeatCount_ > 0 && count_ >= repeatCount_;
        if (last) {
            running_ = false;
        } else {
            schedule();  // before the handler, which may stop or reset the timer
        }
        fn_();
    });
}

// [SECTION] label scripts

void bindLabels(Clip& clip, const Owner& owner, const std::vector<LabelScript>& scripts) {
    for (auto& s : scripts) {
        auto frame = clip.frameOf(s.label);
        if (!frame) {
            clip.stage().log().contentError("missing label \"" + s.label + "\" of " + clip.path() + " [binding " +
                                            s.name + "]");
            continue;
        }
        clip.setFrameScript(*frame, owner, s.name, s.fn);
    }
}

}  // namespace km

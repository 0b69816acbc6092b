// The timeline display model: frame scripts, gotos, child lifetime, stops, pointer events, time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/stage.hpp"
#include "tests/platform/library_builder.hpp"

namespace km {
namespace {

using test::box;
using test::graphic;
using test::instance;
using test::SymbolBuilder;

// Drives a Stage over a small library made in the constructor and checks what the handlers pushed
// into `calls`, or the state the clips are left in. `put` places a clip on the root and `bind`
// gives it a frame script that records its own name; dispatch, the pointer calls, runOneFrame and
// advanceMs then set things going. Handlers are registered with an Owner and end with it. A stage
// runs 30 frames a second, which the tests that mix ticks and milliseconds rely on.
class DisplayTest : public ::testing::Test {
protected:
    DisplayTest() {
        // A button: a 20 x 20 square.
        { SymbolBuilder(lib, "Button", 1).layer(graphic({box(0, 0, 20, 20)})); }
        // A lamp with two looks, resting on each.
        { SymbolBuilder(lib, "Lamp", 2).stopAt(1).stopAt(2).layer(graphic({box(0, 0, 10, 10)}, 1, 2)); }
        // A five-frame animation with labels; `keep` spans frames 1..5, `early` 1..2, `late` 4..5.
        {
            // The builder is a temporary: the symbol enters `lib` when this statement ends and its
            // destructor runs. Label "a3" is on frame 4, not 3, so frame 3 still counts as "a2".
            SymbolBuilder(lib, "Anim", 5)
                .label("a1", 1)
                .label("a2", 2)
                .label("a3", 4)
                .layer(instance("keep", "Lamp", 1, 5))
                .layer(instance("early", "Lamp", 1, 2))
                .layer(instance("late", "Lamp", 4, 5, 30, 0));
        }
        // A panel holding two buttons, one above the other in stacking order.
        {
            SymbolBuilder(lib, "Panel", 1)
                .layer(instance("under", "Button", 1, 1, 0, 0))
                .layer(instance("over", "Button", 1, 1, 10, 0));
        }
        stage = std::make_unique<Stage>(lib);
    }

    // The returned pointer keeps the clip usable after it has left the tree, which the tests on
    // removal and on child lifetime need.
    ClipPtr put(const std::string& symbol, const std::string& name) {
        auto c = stage->create(symbol, name);
        stage->root().addChild(c);
        return c;
    }
    // `name` is both the script's name and the text it records. The script holds its own copy,
    // because it runs after this call's arguments are gone.
    void bind(Clip& c, const std::string& label, const std::string& name) {
        bindLabels(c, owner, {{label, name, [this, name] { calls.push_back(name); }}});
    }

    // Declared before `stage`, so it is destroyed after the stage that was built on it.
    Library lib;
    std::unique_ptr<Stage> stage;
    // Declared after `stage`, so the registrations made with it end while the stage still exists.
    Owner owner;
    std::vector<std::string> calls;
};

// A goto runs the target's script before it returns. The goto inside s2 therefore runs s3 to its
// end between "s2 in" and "s2 out", and "after goto" comes last.
TEST_F(DisplayTest, GotoRunsTheTargetScriptAtOnceAndNestedGotosNest) {
    auto a = put("Anim", "a");
    a->stop();
    bindLabels(*a, owner,
               {{"a2", "s2",
                 [&] {
                     calls.push_back("s2 in");
                     a->gotoAndStop("a3");
                     calls.push_back("s2 out");
                 }},
                {"a3", "s3", [&] { calls.push_back("s3"); }}});
    stage->dispatch("test", [&] {
        a->gotoAndStop("a2");
        calls.push_back("after goto");
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"s2 in", "s3", "s2 out", "after goto"}));
    // "a3" is frame 4. Coming back out of the nested goto does not bring frame 2 back.
    EXPECT_EQ(a->currentFrame(), 4);
}

TEST_F(DisplayTest, GotoToTheShownFrameRunsNothingButTakesThePlayState) {
    auto a = put("Anim", "a");
    stage->dispatch("bind", [&] { bind(*a, "a1", "s1"); });
    // The binding was on the shown frame, so s1 ran once when that dispatch ended. Clearing leaves
    // only what the goto itself would run.
    calls.clear();
    stage->dispatch("test", [&] { a->gotoAndStop("a1"); });
    EXPECT_TRUE(calls.empty());
    // The clip was playing when placed, so this shows that the stop took effect although the frame
    // did not change.
    EXPECT_FALSE(a->playing());
}

TEST_F(DisplayTest, BindingOnTheShownFrameRunsOnceAfterTheDispatch) {
    auto a = put("Anim", "a");
    stage->dispatch("test", [&] {
        bind(*a, "a1", "s1");
        calls.push_back("binder returns");
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"binder returns", "s1"}));
    // 10 ms is less than a frame of about 33.3 ms, so the clip is still on frame 1 and a second
    // run could only come from the binding.
    stage->advanceMs(10);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DisplayTest, BindingOnTheShownFrameDoesNotRunIfTheClipMovedAwayFirst) {
    auto a = put("Anim", "a");
    auto b = put("Anim", "b");
    // Two ways to lose a deferred script before the dispatch ends: `a` goes to another frame, and
    // `b` leaves the stage while still on its frame 1.
    stage->dispatch("test", [&] {
        bind(*a, "a1", "left frame");
        a->gotoAndStop("a2");
        bind(*b, "a1", "left stage");
        stage->root().removeChild(*b);
    });
    EXPECT_TRUE(calls.empty());
}

TEST_F(DisplayTest, RebindingReplacesTheScript) {
    auto a = put("Anim", "a");
    a->stop();
    bind(*a, "a2", "first");
    // The two bindings share a label but not a script name, so it is the label that decides what
    // is replaced.
    bind(*a, "a2", "second");
    stage->dispatch("test", [&] { a->gotoAndStop("a2"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST_F(DisplayTest, ChildrenKeptAcrossFramesKeepStateAndEnteringChildrenStartFresh) {
    auto a = put("Anim", "a");
    a->stop();
    ClipPtr keep = a->child("keep");
    ClipPtr early = a->child("early");
    ASSERT_TRUE(keep && early);
    EXPECT_EQ(a->child("late"), nullptr);
    stage->dispatch("test", [&] {
        // The child's state is changed before its parent moves from frame 1 to 4. Frame 2 and x 77
        // afterwards show that neither the entry state nor the placed position was applied again.
        keep->gotoAndStop(2);
        keep->setX(77);
        a->gotoAndStop(4);
    });
    EXPECT_EQ(a->child("keep"), keep);
    EXPECT_EQ(keep->currentFrame(), 2);
    EXPECT_EQ(keep->x(), 77);
    EXPECT_EQ(a->child("early"), nullptr);
    EXPECT_EQ(early->parent(), nullptr);  // left the tree, still a valid object
    ClipPtr late = a->child("late");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->currentFrame(), 1);
    // 30 is the x that Anim's own placement of `late` gives it.
    EXPECT_EQ(late->x(), 30);
    // Back to frame 1 and on again: `late` comes back as a new object.
    stage->dispatch("test", [&] {
        late->gotoAndStop(2);
        a->gotoAndStop(1);
        a->gotoAndStop(4);
    });
    // The test still holds the old object, so a new one cannot have the same address and the
    // comparison is reliable. Its frame 1, after the old one was sent to 2, shows that no state
    // was taken over.
    EXPECT_NE(a->child("late"), late);
    EXPECT_EQ(a->child("late")->currentFrame(), 1);
}

TEST_F(DisplayTest, PlayingIntoALabelRunsItsScriptAndAuthoredStopsStop) {
    auto a = put("Anim", "a");  // plays from frame 1
    auto lamp = put("Lamp", "lamp");
    EXPECT_TRUE(a->playing());
    EXPECT_FALSE(lamp->playing());  // stops on its frame 1
    bindLabels(*a, owner, {{"a3", "s3", [&] {
                                 calls.push_back("s3");
                                 a->stop();
                             }}});
    // The third tick reaches frame 4, where the script stops the clip; the last two ticks then
    // find nothing to advance, so s3 runs once.
    for (int i = 0; i < 5; ++i) stage->runOneFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"s3"}));
    EXPECT_EQ(a->currentFrame(), 4);
    stage->dispatch("test", [&] { lamp->gotoAndPlay(2); });
    EXPECT_FALSE(lamp->playing());  // frame 2 has a stop and no script
}

TEST_F(DisplayTest, APlayingClipLoopsAtItsEnd) {
    auto a = put("Anim", "a");
    // Five ticks show frames 2, 3, 4, 5 and then 1 again; the two further on lead to frame 3.
    for (int i = 0; i < 5; ++i) stage->runOneFrame();
    EXPECT_EQ(a->currentFrame(), 1);
    EXPECT_EQ(a->currentLabel(), "a1");
    stage->runOneFrame();
    stage->runOneFrame();
    EXPECT_EQ(a->currentFrame(), 3);
    EXPECT_EQ(a->currentLabel(), "a2");  // the last label at or before frame 3
}

TEST_F(DisplayTest, OneTickPerFrameAtTheFrameRate) {
    for (int i = 1; i <= 31; ++i) {
        stage->runOneFrame();
        ASSERT_EQ(stage->framesRun(), std::uint64_t(i));
    }
    // The clock is in whole microseconds. Adding a rounded 33333 for each of the 31 frames would
    // give 1033323, so a tick's time has to come from the frame count, not from a running sum.
    EXPECT_EQ(stage->now(), 1033333);  // 31 frames of 1/30 s
    stage->advanceMs(1000);
    // Frame 61 is due at 61/30 s, which is 2033333 in whole microseconds: exactly where this
    // advance ends. Work due at the end of an advance is thus included.
    EXPECT_EQ(stage->framesRun(), 61u);
}

TEST_F(DisplayTest, AClickNeedsPressAndReleaseOnTheSameObjectAndBubbles) {
    auto p = put("Panel", "p");
    // `under` now covers x 100..120 and `over` 110..130, so 115 lies in both, 102 only in `under`
    // and 125 only in `over`.
    p->setPosition(100, 100);
    Clip& over = p->at("over");
    Clip& under = p->at("under");
    over.on(PointerType::Click, "over", owner, [&](const PointerEvent&) { calls.push_back("over"); });
    under.on(PointerType::Click, "under", owner, [&](const PointerEvent&) { calls.push_back("under"); });
    p->on(PointerType::Click, "panel", owner, [&](const PointerEvent& e) {
        // The target is the graphic inside the button, so the button is its parent. The click
        // climbs from there through `over` to the panel, and its target stays the same.
        calls.push_back(std::string("panel from ") + (e.target->parent() == &over ? "over" : "?"));
    });
    stage->pointerDown({115, 105});  // where both overlap: the upper one
    stage->pointerUp({115, 105});
    EXPECT_EQ(calls, (std::vector<std::string>{"over", "panel from over"}));
    calls.clear();
    stage->pointerDown({102, 105});  // only `under`
    stage->pointerUp({125, 105});    // released on `over`
    // Press and release found different buttons, so neither gets a click, and nor does the panel
    // that holds both.
    EXPECT_TRUE(calls.empty());
}

TEST_F(DisplayTest, AGatedSubtreeGetsNothing) {
    auto p = put("Panel", "p");
    p->at("over").on(PointerType::Press, "k", owner, [&](const PointerEvent&) { calls.push_back("press"); });
    // The gate is set on the panel, while the listener sits on its child: the child is cut off
    // without any change of its own.
    p->setMouseChildren(false);
    stage->pointerDown({15, 5});
    stage->pointerUp({15, 5});
    EXPECT_TRUE(calls.empty());
    p->setMouseChildren(true);
    stage->pointerDown({15, 5});
    EXPECT_EQ(calls, (std::vector<std::string>{"press"}));
}

TEST_F(DisplayTest, EventsDueAtOneInstantRunInSchedulingOrder) {
    for (int i = 0; i < 4; ++i) stage->after(owner, 50, "t", [&, i] { calls.push_back(std::to_string(i)); });
    stage->after(owner, 20, "early", [&] {
        calls.push_back("early");
        // Scheduled at 20 ms for 30 ms later, so it is due at 50 like the four numbered ones. It
        // was scheduled after them and so runs last.
        stage->after(owner, 30, "late", [&] { calls.push_back("late"); });
    });
    // Stops one millisecond short of the shared instant, so that the last step runs the five
    // together.
    stage->advanceMs(49);
    EXPECT_EQ(calls, (std::vector<std::string>{"early"}));
    stage->advanceMs(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"early", "0", "1", "2", "3", "late"}));
}

// One frame tick in the stage's order: the playing clips advance (their new frames' scripts, then the
// scripts deferred by them), the per-frame listeners (then what they deferred), the tweens (values, then
// the finished ones' callbacks). Work posted during the tick runs after it, in posting order, behind a
// timer that was already due at the tick's instant.
TEST_F(DisplayTest, AFramesStepsAndThePostedWorkRunInOneOrder) {
    auto anim = put("Anim", "anim");  // playing: the tick takes it to "a2"
    auto still1 = put("Anim", "still1"), still2 = put("Anim", "still2");  // resting on "a1"
    // They are on frame 1 already, so this only stops them. Left playing, they would leave "a1" in
    // the tick and the scripts deferred to that frame would be lost.
    still1->gotoAndStop(1), still2->gotoAndStop(1);
    auto b = put("Button", "b");
    auto note = [this](const std::string& what) { return [this, what] { calls.push_back(what); }; };
    auto post = [&](const std::string& what) { stage->post(owner, what, note(what)); };
    bindLabels(*anim, owner,
               {{"a2", "a2", [&] {
                     calls.push_back("frame script");
                     post("posted by the frame script");
                     // `still1` shows "a1" at this moment, so its script is deferred to the end of
                     // the step that is running, and runs before the listener.
                     bindLabels(*still1, owner, {{"a1", "s1", note("deferred by the frame script")}});
                 }}});
    b->onEnterFrame("listener", owner, [&] {
        calls.push_back("listener at x " + std::to_string(int(b->x())));
        post("posted by the listener");
        bindLabels(*still2, owner, {{"a1", "s2", note("deferred by the listener")}});
    });
    // The duration is in seconds and is exactly one frame, so the tween starts and ends within the
    // one tick. The listener still reads x 0, and the tween's end reads 100.
    stage->tween(owner, b, {.x = 100}, 1.0 / stage->fps(), TweenEase::Linear, [&] {
        calls.push_back("tween end at x " + std::to_string(int(b->x())));
        post("posted by the tween's end");
    });
    // In milliseconds, unlike the tween: due at the very instant of the first tick, though it runs
    // behind the tick's own steps.
    stage->after(owner, 1000.0 / stage->fps(), "timer", note("timer due at the tick"));

    stage->runOneFrame();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"frame script", "deferred by the frame script", "listener at x 0",
                                        "deferred by the listener", "tween end at x 100",
                                        "timer due at the tick", "posted by the frame script",
                                        "posted by the listener", "posted by the tween's end"}));
}

TEST_F(DisplayTest, ATweenEndsExactlyOnItsTargetAndCallsBackOnce) {
    auto b = put("Button", "b");
    int done = 0;
    stage->tween(owner, b, {.x = 123.5, .y = -40}, 0.5, TweenEase::SineIn, [&] { ++done; });
    // Half of the 0.5 s. Only the bounds are checked here, so the test does not depend on the
    // exact curve.
    stage->advanceMs(250);
    EXPECT_GT(b->x(), 0);
    EXPECT_LT(b->x(), 123.5);
    // Runs 750 ms past the end: the values must rest on the target without overshoot, and `done`
    // must not rise again.
    stage->advanceMs(1000);
    EXPECT_DOUBLE_EQ(b->x(), 123.5);
    EXPECT_DOUBLE_EQ(b->y(), -40);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(stage->runningTweens(), 0);
}

TEST_F(DisplayTest, NothingRunsForADestroyedOwner) {
    auto b = put("Button", "b");
    auto a = put("Anim", "a");
    a->stop();
    int fired = 0;
    struct Holder {
        Holder(Stage& s, int& fired) : timer(s, "tick", 10, 0, [&fired] { ++fired; }) {}
        Timer timer;
        Owner owner;
    };
    auto h = std::make_unique<Holder>(*stage, fired);
    h->timer.start();
    stage->after(h->owner, 15, "one-shot", [&] { ++fired; });
    stage->tween(h->owner, b, {.x = 50}, 0.1, TweenEase::QuadOut, [&] { ++fired; });
    b->on(PointerType::Press, "p", h->owner, [&](const PointerEvent&) { ++fired; });
    bindLabels(*a, h->owner, {{"a2", "s", [&] { ++fired; }}});
    // At 10 ms only the timer is due; the one-shot waits for 15 ms and the tween's end for 100 ms.
    stage->advanceMs(10);
    EXPECT_EQ(fired, 1);
    // Destroys the timer and the owner together, with the next tick, the one-shot and the tween's
    // callback still to come.
    h.reset();
    stage->advanceMs(500);
    stage->pointerDown({5, 5});
    stage->dispatch("goto", [&] { a->gotoAndStop("a2"); });
    EXPECT_EQ(fired, 1);
}

TEST_F(DisplayTest, RepeatingTimerStopsAndResets) {
    int fired = 0;
    Timer t(*stage, "t", 1000, 0, [&] { ++fired; });
    t.start();
    t.start();  // no second schedule
    stage->advanceMs(3000);
    EXPECT_EQ(fired, 3);
    t.stop();
    stage->advanceMs(2000);
    EXPECT_EQ(fired, 3);
    t.reset();
    // Started again at 5000 ms, the timer counts a full interval from there: nothing at 5999, the
    // fourth firing at 6000.
    t.start();
    stage->advanceMs(999);
    EXPECT_EQ(fired, 3);
    stage->advanceMs(1);
    EXPECT_EQ(fired, 4);
}

TEST_F(DisplayTest, BoundingBoxHitTestInStageCoordinates) {
    auto p = put("Panel", "p");
    auto b = put("Button", "b");
    // The button now covers 29..49 by 19..39 and shares a single pixel with `over`. `under` ends
    // at x 20, so the same place misses it.
    b->setPosition(29, 19);  // touches `over` (10..30) at its corner
    EXPECT_TRUE(b->hitTestObject(p->at("over")));
    EXPECT_FALSE(b->hitTestObject(p->at("under")));
    // Halving the panel's width moves `over` to 5..15 on the stage, so the scale of a parent has
    // to count in the test.
    p->setScaleX(0.5);
    EXPECT_FALSE(b->hitTestObject(p->at("over")));
}

// What a mask hides is no part of the box: the box ends at the mask, and a clip masked out whole has none.
TEST_F(DisplayTest, AMaskedClipsBoxEndsAtItsMask) {
    auto p = put("Panel", "p");
    auto whole = p->bounds();
    ASSERT_TRUE(whole);
    // The panel spans 0..30 by 0..20; a mask over its left half leaves a box 15 wide at full
    // height.
    p->setMask(Rect{whole->x, whole->y, whole->w / 2, whole->h});
    auto half = p->bounds();
    ASSERT_TRUE(half);
    EXPECT_DOUBLE_EQ(half->w, whole->w / 2);
    EXPECT_DOUBLE_EQ(half->h, whole->h);
    // This mask begins at x 40, past the panel's right edge at 30, so nothing shows and there is
    // no box.
    p->setMask(Rect{whole->right() + 10, whole->y, 5, 5});
    EXPECT_FALSE(p->bounds());
}

TEST_F(DisplayTest, AStrokedOutlineTakesThePointerAlongItsStroke) {
    Shape cable;
    cable.kind = Shape::Kind::Path;
    cable.contours = {{{0, 0}, {100, 0}, {100, 40}}};
    // A width of 6 reaches 3 to either side of the line. (50, 2) is 2 away and (99, 30) is 1 away,
    // while (50, 20) is 20 from the nearest segment.
    cable.stroke.width = 6;
    { SymbolBuilder(lib, "Cable", 1).layer(graphic({cable})); }
    auto c = put("Cable", "cable");
    c->on(PointerType::Press, "k", owner, [&](const PointerEvent&) { calls.push_back("press"); });
    stage->pointerDown({50, 2});   // on the stroke
    stage->pointerDown({50, 20});  // inside the bend, not on the outline
    stage->pointerDown({99, 30});
    EXPECT_EQ(calls, (std::vector<std::string>{"press", "press"}));
}

TEST_F(DisplayTest, AMissingNameStopsOnlyTheRunningHandler) {
    auto a = put("Anim", "a");
    int after = 0;
    stage->dispatch("test", [&] {
        // Asking `at` for a missing child abandons this handler, so the line after it is skipped.
        // The stage counts one content error, and the next dispatch runs as usual.
        a->at("nothing").setX(1);
        ++after;
    });
    stage->dispatch("next", [&] { ++after; });
    EXPECT_EQ(after, 1);
    EXPECT_EQ(stage->log().contentErrors(), 1);
}

// The one reading of a colour's text, for the loader and for colours that placements pass to "$name".
TEST(ColourTest, OnlyHashWithSixOrEightHexDigitsIsAColour) {
    // Six digits get a full alpha of ff. The signed cases are there because common number parsers
    // accept a leading + or -, which a colour must not.
    const std::pair<const char*, std::optional<Rgba>> cases[] = {
        {"#d03020", 0xd03020ff},    {"#D03020", 0xd03020ff},   {"#d0302080", 0xd0302080},
        {"#00000000", 0x00000000},  {"#d0302", std::nullopt},  {"#d030208", std::nullopt},
        {"d0302080", std::nullopt}, {"#d0302g", std::nullopt}, {"#+03020", std::nullopt},
        {"#-03020", std::nullopt},  {"", std::nullopt},        {"#d03020 ", std::nullopt},
    };
    // The quotes in the message make a trailing blank visible when a case fails.
    for (auto& [text, rgba] : cases) EXPECT_EQ(parseColour(text), rgba) << '"' << text << '"';
}

}  // namespace
}  // namespace km

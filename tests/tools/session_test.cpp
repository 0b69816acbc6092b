// The session: what each command does to a running app, on a tiny game of a few scripted lines.
#include "tools/scenario/session.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/content/loader.hpp"

namespace km::scenario {
namespace {

// Main has 30 frames and rests on the first; Btn, Broken, AdBtn and Go are 100 x 40 buttons; Level holds
// the inventory icon PAN_MC.CONT_MC.md3 and a drop target Slot.
const char* kContent = R"({
  "symbols": {
    "Box": { "layers": [ { "shapes": [ { "rect": [0, 0, 100, 40], "fill": "#808080" } ] } ] },
    "Cont": { "layers": [ { "name": "md3", "symbol": "Box", "at": [600, 20] } ] },
    "Pan": { "layers": [ { "name": "CONT_MC", "symbol": "Cont", "at": [50, 0] } ] },
    "LevelClip": { "layers": [ { "name": "Slot", "symbol": "Box", "at": [200, 300] },
                               { "name": "PAN_MC", "symbol": "Pan", "at": [0, 30] } ] },
    "Main": { "frames": 30, "labels": { "a1": 1, "a2": 3 }, "stops": [1], "layers": [
      { "name": "Go", "symbol": "Box", "at": [0, 420] },
      { "name": "Btn", "symbol": "Box", "at": [0, 0] },
      { "name": "Broken", "symbol": "Box", "at": [0, 100] },
      { "name": "AdBtn", "symbol": "Box", "at": [0, 200] },
      { "name": "Level", "symbol": "LevelClip" } ] }
  }
})";

// Records what reaches it as `shell.events`; a click on Btn saves a click count, plays a sound, opens an
// address and arms the guard that prevents the back key; a click on Broken asks for a clip the content lacks;
// Go plays the main timeline.
class ScriptedGame : public Game {
public:
    // All wiring happens here, so the game answers commands as soon as the starter returns it. The
    // World is kept by reference and has to outlive the game.
    explicit ScriptedGame(World& w) : world_(w), main_(w.stage.create("Main", "main")) {
        w.stage.root().addChild(main_);
        main_->at("Btn").on(PointerType::Click, "Btn", owner_, [this](const PointerEvent&) {
            events_.push_back("click");
            Record& r = world_.store.record("Kestrelmoor-01");
            // The count continues from whatever the record holds: a device that starts with 4
            // gives 5 on the first click, and then nothing is flushed, because only a count of 1
            // is.
            int clicks = r.has("clicks") ? r.get("clicks")->get<int>() + 1 : 1;
            r.set("clicks", clicks);
            if (clicks == 1) r.flush();  // later clicks stay in memory only
            // From now on the key handler below prevents the default of each key, so back no
            // longer exits. The flag lives in the game object and starts false again after a
            // restart.
            guard_ = true;
            world_.services.sound.play("Button");
            world_.services.browser.open("https://example.org/help");
        });
        // Asking for a child that is not there raises the content error; the name given to the
        // listener, Broken, is what ends up in the message.
        main_->at("Broken").on(PointerType::Click, "Broken", owner_,
                               [this](const PointerEvent&) { main_->at("Nope").setX(1); });
        main_->at("Go").on(PointerType::Click, "Go", owner_, [this](const PointerEvent&) { main_->play(); });
        // The handler adds no event of its own, so shell.count stays 0 until the ad is dismissed.
        main_->at("AdBtn").on(PointerType::Click, "AdBtn", owner_, [this](const PointerEvent&) {
            ad_ = world_.ads.createInterstitial();
            // Both handlers are connected before load() is called, so no signal can be missed, and
            // the ad shows itself once it has loaded.
            ad_->loaded.connect(owner_, "show", [this] { ad_->show(); });
            ad_->dismissed.connect(owner_, "dismissed", [this] { events_.push_back("dismissed"); });
            ad_->load();
        });
        Clip& level = main_->at("Level");
        level.at("PAN_MC").at("CONT_MC").at("md3").on(PointerType::Press, "md3", owner_,
                                                      [this](const PointerEvent&) {
                                                          events_.push_back("press md3");
                                                          // The Slot handler subtracts this from the frame
                                                          // count at release to get the length of the drag in
                                                          // frames.
                                                          pressFrame_ = world_.stage.framesRun();
                                                      });
        level.at("Slot").on(PointerType::Release, "Slot", owner_, [this](const PointerEvent&) {
            events_.push_back("release Slot");
            dragFrames_ = int(world_.stage.framesRun() - pressFrame_);
        });
        // The function is empty on purpose of the trace test, which needs only a named label
        // script that runs when main reaches frame 3.
        bindLabels(*main_, owner_, {{"a2", "MAIN_A2_FUN", [] {}}});
        Lifecycle& life = w.lifecycle;
        // The key is noted before the guard is looked at, so shell.events shows prevented keys as
        // well.
        life.keyPressed.connect(owner_, "keys", [this](KeyEvent& e) {
            events_.push_back("key");
            if (guard_) e.preventDefault();
        });
        life.deactivated.connect(owner_, "deactivated", [this] { events_.push_back("deactivate"); });
        life.stageActivated.connect(owner_, "stage", [this] { events_.push_back("stage activate"); });
        life.activated.connect(owner_, "app", [this] { events_.push_back("activate"); });
        w.network.changed.connect(owner_, "net", [this] {
            events_.push_back(world_.network.interfaces()->at(0).active ? "online" : "offline");
        });
    }
    ClipPtr mainTimeline() override { return main_; }
    ClipPtr levelClip() const override { return main_->child("Level"); }
    // An empty result becomes the "no such field" failure in scripts, so a new field has to be
    // named here before a script can read it.
    std::optional<nlohmann::json> shellField(std::string_view name) const override {
        if (name == "events") return events_;
        if (name == "count") return events_.size();
        if (name == "dragFrames") return dragFrames_;
        return std::nullopt;
    }

private:
    World& world_;
    ClipPtr main_;
    nlohmann::json events_ = nlohmann::json::array();
    bool guard_ = false;
    std::uint64_t pressFrame_ = 0;
    int dragFrames_ = 0;
    std::shared_ptr<InterstitialAd> ad_;
    // Declared last and so destroyed first: the listeners tied to this owner end before the ad,
    // the events and the clip they use.
    Owner owner_;
};

class ScenarioSession : public ::testing::Test {
protected:
    // EXPECT and not ASSERT, because a constructor cannot use the fatal form. When the content
    // fails to load, the library stays empty.
    ScenarioSession() {
        auto loaded = loadLibraryText(kContent, "session.jsonc");
        EXPECT_TRUE(loaded.library) << loaded.error;
        if (loaded.library) library = std::move(*loaded.library);
    }

    // Each call builds a new Session, so app and device state do not carry over from one run to
    // the next within a test; only library and out are shared, and out keeps growing. A script
    // that does not parse comes back as a failed Outcome with the parser's line.
    Outcome run(const std::string& text, bool trace = false, GameStarter starter = scripted()) {
        auto parsed = parseScript(text, "t.scn");
        EXPECT_TRUE(parsed.script) << parsed.error.line << ": " << parsed.error.message;
        if (!parsed.script) return {false, parsed.error.line, parsed.error.message};
        Session session(library, std::move(starter), std::nullopt, out, trace);
        return session.run(*parsed.script);
    }
    // Static because run uses it as a default argument, where no object is at hand.
    static GameStarter scripted() {
        return [](World& w) { return std::make_unique<ScriptedGame>(w); };
    }
    void expectPass(const std::string& text) {
        Outcome o = run(text);
        EXPECT_TRUE(o.passed) << "line " << o.line << ": " << o.message;
    }
    // The message is compared whole, so any change to the session's wording shows up here.
    void expectFail(const std::string& text, int line, const std::string& message) {
        Outcome o = run(text);
        EXPECT_FALSE(o.passed);
        EXPECT_EQ(o.line, line);
        EXPECT_EQ(o.message, message);
    }

    Library library;
    std::ostringstream out;
};

// A tap takes no time of its own: play starts from frame 1, and the three ticks inside 100 ms lead
// to frame 4.
TEST_F(ScenarioSession, TimeRunsFrameByFrameAndUntilStopsAsSoonAsItHolds) {
    // Frames are counted well after start-up, whose first tick the stage runs twice.
    expectPass(
        "wait 1000\n"
        "expect main.frame = 1\n"  // resting on its stop
        "tap Go\n"
        "wait 100\n"  // three ticks of 33 ms
        "expect main.frame = 4\n"
        "until main.frame = 9\n"
        "expect main.frame = 9\n"
        "until main.frame = 9\n"  // holds already: no frame passes
        "expect main.frame = 9\n");
    // Six ticks fit into 200 ms, which takes main from frame 1 to 7. Main has 30 frames, so 40 can
    // never hold and the time limit must end the wait.
    expectFail("wait 1000\ntap Go\nuntil main.frame = 40 within 200\n", 3,
               "still not so after 200 ms: expected main.frame = 40, got 7");
}

// After the exit, commands still run without failing but nothing reaches the game: of key, tap and
// deactivate only the key is counted. In the last script the count is 3, for key, click and key.
TEST_F(ScenarioSession, ABackKeyTheGameDoesNotPreventExitsAndStopsTheClock) {
    expectPass(
        "key back\n"
        "expect shell.events[0] = key\n"
        "expect exited = true\n"
        "wait 1000\n"
        "expect main.frame = 1\n"
        "tap Btn\n"
        "deactivate\n"
        "expect shell.count = 1\n");
    // The until gives up at once instead of waiting out its limit, since no further frame can
    // change the answer.
    expectFail("key back\nuntil main.frame = 2\n", 2,
               "the app has exited, so it stays so: expected main.frame = 2, got 1");
    // Once the game prevents it, the back key is the game's alone; the menu key never exits.
    expectPass("key menu\ntap Btn\nkey back\nexpect shell.count = 3\nexpect exited = false\n");
}

// Four commands give five events, because activate sends two notices, the stage's before the
// app's. Values with a space need quotes in the script.
TEST_F(ScenarioSession, NoticesArriveInOrder) {
    expectPass(
        "deactivate\n"
        "activate\n"
        "network offline\n"
        "network online\n"
        "expect shell.events[0] = deactivate\n"
        "expect shell.events[1] = \"stage activate\"\n"
        "expect shell.events[2] = activate\n"
        "expect shell.events[3] = offline\n"
        "expect shell.events[4] = online\n");
}

TEST_F(ScenarioSession, AContentErrorFailsTheCommandThatCausedIt) {
    expectFail("wait 10\ntap Broken\nwait 10\n", 2,
               "content error: missing clip main.Nope (frame 1) [in Broken]");
}

// Of the clip properties used here, exists alone answers for a clip that is not there; the others
// fail with the deepest clip found and the first name missing below it. An expect puts its own
// text before the reason, while a tap reports the reason alone.
TEST_F(ScenarioSession, AMissingClipOrFieldFailsWithItsPath) {
    expectPass(
        "expect Nope.exists = false\nexpect Level.Slot.exists = true\nexpect @level.Slot.exists = true\n");
    expectFail("expect Level.Nope.Deeper.frame = 1\n", 1,
               "expected Level.Nope.Deeper.frame = 1, but no clip Level.Nope.Deeper: main.Level has no child "
               "Nope on frame 1");
    expectFail("expect shell.NOPE = 1\n", 1, "expected shell.NOPE = 1, but no such field shell.NOPE");
    expectFail("expect level.HIT_ID_ARR[1] = 1\n", 1,
               "expected level.HIT_ID_ARR[1] = 1, but no such field level.HIT_ID_ARR");
    // The scripted game offers no current room, so @room fails before m1 is looked for.
    expectFail("expect @room.m1.frame = 1\n", 1,
               "expected @room.m1.frame = 1, but no clip @room.m1: there is no current room (@room)");
    expectFail("tap Nope\n", 1, "no clip Nope: main has no child Nope on frame 1");
    expectFail("expect browser.last = x\n", 1,
               "expected browser.last = x, but nothing was opened in the browser");
}

// The first click sets the count to 1 and flushes; the second sets 2 in memory only. The restart
// must read back 1, so it may not save pending changes on the way out, even after 200 ms of
// running time.
TEST_F(ScenarioSession, RestartKeepsWhatWasFlushedAndNothingElse) {
    expectPass(
        "tap Btn\n"
        "tap Btn\n"
        "expect store.Kestrelmoor-01.clicks = 2\n"
        "expect sound.count = 2\n"
        "wait 200\n"
        "restart\n"
        "expect browser.count = 2\n"  // the device's browser and speaker outlive the app
        "expect browser.last = \"https://example.org/help\"\n"
        "expect sound.count = 2\n"
        "expect store.Kestrelmoor-01.clicks = 1\n"  // the second click was never flushed
        "expect main.frame = 1\n"
        "expect shell.count = 0\n"
        "key back\n"  // a new process: the guard of the old one is gone
        "expect exited = true\n"
        "restart\n"
        "expect exited = false\n");
}

// The load time is exact: tapped at 0, the ad is not up at 999 ms and is up at 1000. The record
// given as 4 is there before the first command, and the click makes it 5.
TEST_F(ScenarioSession, DeviceLinesAreWhatTheAppStartsOn) {
    expectPass(
        "device ads fill 1 1000\n"
        "device record Kestrelmoor-01 \"{\\\"clicks\\\":4}\"\n"
        "expect store.Kestrelmoor-01.clicks = 4\n"
        "tap AdBtn\n"
        "wait 999\n"
        "expect ads.interstitial.shown = 0\n"
        "wait 1\n"
        "expect ads.interstitial.shown = 1\n"
        "close-ad\n"
        "tap Btn\n"
        "expect store.Kestrelmoor-01.clicks = 5\n");
    // Without fill the loaded signal never comes, so show is never called, however long the script
    // waits.
    expectPass("device ads nofill\ntap AdBtn\nwait 1000\nexpect ads.interstitial.shown = 0\n");
}

// The tap and the drag fall on the ad and must leave no event, which makes dismissed the first
// one. Closing the ad gives touches back to the game, so the same tap then arrives as a click.
TEST_F(ScenarioSession, AFullScreenAdTakesEveryTouchUntilItIsClosed) {
    expectPass(
        "tap AdBtn\n"
        "wait 400\n"  // the simulated load
        "expect ads.interstitial.shown = 1\n"
        "tap Btn\n"
        "drag 3 Level.Slot\n"
        "expect shell.count = 0\n"
        "close-ad\n"
        "expect shell.events[0] = dismissed\n"
        "tap Btn\n"
        "expect shell.events[1] = click\n");
    // Closing with no ad up is a failure, so a script cannot pass while the ad it counts on is
    // missing.
    expectFail("close-ad\n", 1, "no full-screen ad is up to close");
}

// Item 3 stands for the icon md3. Inside Level its corner lies at (650, 50), the sum of (0, 30),
// (50, 0) and (600, 20), and the drag ends on the Slot at (200, 300). Press and release must each
// reach their own listener.
TEST_F(ScenarioSession, DragPressesTheIconAndReleasesOnTheTargetTenFramesLater) {
    expectPass(
        "wait 1000\n"  // frames are counted well after start-up, whose first tick the stage runs twice
        "drag 3 Level.Slot\n"
        "expect shell.events[0] = \"press md3\"\n"
        "expect shell.events[1] = \"release Slot\"\n"
        "expect shell.dragFrames = 10\n");
}

TEST_F(ScenarioSession, AStartThatAsksForMissingContentFailsOnTheFirstLine) {
    Outcome o = run("wait 10\n", false, fixtureStarter());  // this library has a Main: the fixture starts
    EXPECT_TRUE(o.passed) << o.message;
    library.symbols.erase("Main");
    o = run("wait 10\n", false, fixtureStarter());
    EXPECT_FALSE(o.passed);
    EXPECT_EQ(o.line, 1);
    EXPECT_EQ(o.message, "at start-up: content error: unknown symbol Main");
}

TEST_F(ScenarioSession, TraceNamesEveryLabelScriptWithItsTime) {
    Outcome o = run("wait 1000\ntap Go\nwait 100\n", true);
    EXPECT_TRUE(o.passed) << o.message;
    // Two ticks at 30 frames a second are 66.67 ms, so the time is rounded from 1066.67. The name
    // is the one given to bindLabels.
    EXPECT_EQ(out.str(), "trace 1067 ms MAIN_A2_FUN\n");  // frame 3, two ticks after the tap at 1000 ms
}

// A print that cannot be answered writes the reason in place of the value, and the script goes on.
// The output is compared whole, so this test makes a single run.
TEST_F(ScenarioSession, PrintShowsValuesAndProblemsWithoutFailing) {
    expectPass("print main.frame\nprint Nope.x\n");
    EXPECT_EQ(out.str(),
              "t.scn:1: main.frame = 1\n"
              "t.scn:2: Nope.x = no clip Nope: main has no child Nope on frame 1\n");
}

}  // namespace
}  // namespace km::scenario

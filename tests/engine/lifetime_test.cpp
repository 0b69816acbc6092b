// A controller the shell drops is never called again: whatever delay it had started (a flight, a scroll, the
// offline notice, an auto-close, a puzzle's feedback, the score's tick) ends with it. Run under the
// sanitizers, these also prove that nothing touches the destroyed controller.
#include "tests/engine/engine_test.hpp"

namespace km::test {
namespace {

struct Delay {
    const char* name;
    std::function<void(EngineTest&)> start;
    std::function<bool(EngineTest&)> ranOn;  // whether what the delay would do has happened
};

class Lifetime : public EngineTest, public ::testing::WithParamInterface<Delay> {};

TEST_P(Lifetime, DroppingTheControllerEndsItsDelays) {
    startLevel();
    newGame();
    GetParam().start(*this);
    stage().dispatch("drop", [&] { shell().dropLevel(1); });
    wait(3000);
    EXPECT_EQ(shell().Obj1, nullptr);
    EXPECT_FALSE(GetParam().ranOn(*this));
}

void pickUp(EngineTest& t) {
    t.goRight();
    t.tap("Clip2.obj1_0");
}
bool copyParked(EngineTest& t) {
    return t.clip("called")->x() == 1000;
}

void scroll(EngineTest& t) {
    t.give({9, 10, 12, 11, 13});
    t.tap("PAN_MC.Up_Arr");
}
bool scrolled(EngineTest& t) {
    return t.clip("PAN_MC.CONT_MC")->y() == -399;
}

void offline(EngineTest& t) {
    t.network().setOnline(false);
    t.stage().dispatch("network", [&] { t.network().changed.emit(); });
}
bool noticeUp(EngineTest& t) {
    return t.dialogUp("popUp");
}

void sealDoor(EngineTest& t) {
    t.give({6});
    t.openZoom(2);
    t.dropOn(6, t.closeUp(2));
    t.until([&] { return t.label(t.closeUp(2)) == "a3"; }, "the door sealed");
}
bool closed(EngineTest& t) {
    return t.clip("Clip1.m2")->currentFrame() == 1;
}

void wrongRune(EngineTest& t) {
    t.setFlags({17});
    t.goRight();
    t.openZoom(7);
    t.tap(t.closeUp(7) + ".clickmc");
    t.tap(t.closeUp(7) + ".c2");  // its red glow would be taken off 300 ms later
}
bool glowCleared(EngineTest& t) {
    return t.clip("Clip2.m7.m7_1.c2")->filters().empty();
}

void nothing(EngineTest&) {}
bool scoreShown(EngineTest& t) {
    return t.clip("Scoretxt")->text() != "0";
}

INSTANTIATE_TEST_SUITE_P(Delays, Lifetime,
                         ::testing::Values(Delay{"PickupFlight", pickUp, copyParked},
                                           Delay{"Scroll", scroll, scrolled},
                                           Delay{"OfflineNotice", offline, noticeUp},
                                           Delay{"AutoClose", sealDoor, closed},
                                           Delay{"PuzzleFeedback", wrongRune, glowCleared},
                                           Delay{"ScoreTick", nothing, scoreShown}),
                         [](const auto& delay) { return std::string(delay.param.name); });

}  // namespace
}  // namespace km::test

// The workshop's switchboard (zoom shot 20): the patch cable powers it, and its four cables are linked by
// picking their two sockets in order; a wrong pair pulls every cable out again.
#include "tests/level1/level1_test.hpp"

namespace km::test {
namespace {

using namespace level1;

constexpr double kFlashMs = 300;    // a pick's flash, the gate closed
constexpr double kFailureMs = 500;  // the fault lamp's look, the gate closed
constexpr double kCableMs = 350;    // a linked cable's fade-in, with a frame to spare

class Switchboard : public Level1Test {
protected:
    // A new game in the workshop.
    void enterWorkshop() {
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        goToRoom(2);
    }
    // The switchboard powered and open on its sockets, the pair puzzle armed.
    void openPowered() {
        ASSERT_NO_FATAL_FAILURE(enterWorkshop());
        setFlags({SwitchboardPowered});
        openZoom(20);
        ASSERT_EQ(label(closeUp(20)), "a3");
    }

    std::string part(const std::string& name) const { return closeUp(20) + "." + name; }
    std::string socket(int b) const { return part("c" + std::to_string(b)); }
    std::string cable(int k) const { return part("l" + std::to_string(k)); }
    int frameOf(const std::string& path) const { return clip(path) ? clip(path)->currentFrame() : 0; }
    bool armed(int b) const {
        ClipPtr c = clip(socket(b));
        return c && c->handCursor() && c->hasListener(PointerType::Click, "Z20_ORDER_CLICK");
    }
    // Which of the four cables show.
    std::vector<bool> cables() const {
        std::vector<bool> shown;
        for (int k = 1; k <= 4; ++k) shown.push_back(visible(cable(k)));
        return shown;
    }

    // Plugs the patch cable in. Its icon is pressed on its upper plug: the picture is a loop of cable with
    // nothing drawn at its centre, where a press falls through to the slot below.
    void plugInPatchCable() {
        Point plug = level()->icon(PatchCable).localToStage({-18, -21});
        stage().pointerDown(plug);
        Point to = centreOf(*clip(part("hitMc")));
        stage().pointerMove(to);
        frames(12);
        stage().pointerUp(to);
    }
    void tapSocket(int b) { tap(socket(b)); }
    // A pick: the socket flashes with the gate closed, then counts.
    void pick(int b) {
        tapSocket(b);
        wait(kFlashMs);
    }
    // Picks a pair and lets its cable fade in.
    void link(int first, int second) {
        pick(first);
        pick(second);
        wait(kCableMs);
    }
};

TEST_F(Switchboard, ThePatchCableOpensItAndTheLinkedCablesGiveTheTorch) {
    ASSERT_NO_FATAL_FAILURE(enterWorkshop());
    give({PatchCable});
    openZoom(20);
    ASSERT_EQ(label(closeUp(20)), "a1");
    EXPECT_FALSE(armed(1));

    plugInPatchCable();
    EXPECT_EQ(flagOf(SwitchboardPowered), 1);
    EXPECT_FALSE(inPanel(PatchCable));
    EXPECT_FALSE(gateOpen());  // the cable goes in and the board lights up untouched
    untilLabel(closeUp(20), "a3");
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(cables(), (std::vector<bool>{false, false, false, false}));  // no cable before its link
    EXPECT_EQ(frameOf(part("try_mc")), 1);
    for (int b = 1; b <= 8; ++b) EXPECT_TRUE(armed(b)) << b;
    down();
    EXPECT_EQ(label(roomView(20)), "a2");

    openZoom(20);
    ASSERT_EQ(label(closeUp(20)), "a3");
    for (int k = 1; k <= 4; ++k) link(2 * k - 1, 2 * k);
    // Every cable in: the sockets go dead, and a moment later the drawer slides out with the torch.
    EXPECT_EQ(cables(), (std::vector<bool>{true, true, true, true}));
    for (int b = 1; b <= 8; ++b) EXPECT_FALSE(armed(b)) << b;
    EXPECT_FALSE(gateOpen());
    EXPECT_EQ(flagOf(SwitchboardLinked), 0);
    untilLabel(closeUp(20), "a5");
    EXPECT_EQ(flagOf(SwitchboardLinked), 1);
    EXPECT_TRUE(gateOpen());

    // Left in the drawer, the torch is still there on the next opening, and taking it finishes the board.
    down();
    EXPECT_EQ(label(roomView(20)), "a3");
    EXPECT_TRUE(visible(roomView(20) + ".obj17_0"));
    openZoom(20);
    EXPECT_EQ(label(closeUp(20)), "a5");
    pickUp(Torch, closeUp(20));
    wait(1000);
    EXPECT_TRUE(inPanel(Torch));
    down();
    EXPECT_FALSE(visible(roomView(20) + ".obj17_0"));
    EXPECT_EQ(level()->COMPLETE_ARR[20], 1);
    EXPECT_FALSE(clip(zoom(20))->handCursor());
}

// A pick is counted once its flash is over; while it flashes the gate is closed, so a second socket cannot
// be picked at the same time.
TEST_F(Switchboard, APickFlashesItsSocketWithTheInputOff) {
    ASSERT_NO_FATAL_FAILURE(openPowered());
    tapSocket(1);
    EXPECT_EQ(frameOf(socket(1)), 2);
    EXPECT_FALSE(gateOpen());
    tapSocket(2);  // kept out by the gate
    EXPECT_EQ(frameOf(socket(2)), 1);
    wait(kFlashMs);
    EXPECT_EQ(frameOf(socket(1)), 1);
    EXPECT_TRUE(gateOpen());

    pick(2);
    // The cable fades in; it shows at once and is fully there at the end.
    ASSERT_TRUE(visible(cable(1)));
    EXPECT_LT(clip(cable(1))->alpha(), 1);
    wait(kCableMs);
    EXPECT_EQ(clip(cable(1))->alpha(), 1);
    EXPECT_EQ(cables(), (std::vector<bool>{true, false, false, false}));
}

// Any pair but the four, in their order, lights the fault lamp for half a second with the input off; then
// every cable comes out, those linked before too, and picking starts afresh.
TEST_F(Switchboard, AWrongPairPullsEveryCableOut) {
    struct Case {
        const char* what;
        int first, second;
    };
    const Case cases[] = {
        {"a pair picked the wrong way round", 2, 1},
        {"the same socket twice", 1, 1},
        {"a socket and another's partner", 3, 6},
        {"two sockets of the top row", 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(openPowered());
        link(7, 8);
        link(3, 4);
        ASSERT_EQ(cables(), (std::vector<bool>{false, true, false, true}));

        pick(c.first);
        pick(c.second);
        EXPECT_EQ(frameOf(part("try_mc")), 2);
        EXPECT_FALSE(gateOpen());
        EXPECT_EQ(cables(), (std::vector<bool>{false, true, false, true}));  // until the look is over
        tapSocket(5);                                                        // kept out by the gate
        wait(kFailureMs - 10);
        EXPECT_FALSE(gateOpen());
        EXPECT_EQ(frameOf(socket(5)), 1);

        wait(10);
        EXPECT_TRUE(gateOpen());
        EXPECT_EQ(frameOf(part("try_mc")), 1);
        EXPECT_EQ(cables(), (std::vector<bool>{false, false, false, false}));
        for (int b = 1; b <= 8; ++b) {
            EXPECT_TRUE(armed(b)) << b;
            EXPECT_EQ(frameOf(socket(b)), 1) << b;
        }
        // Both picks were cleared: the next pair is judged on its own.
        link(1, 2);
        EXPECT_EQ(cables(), (std::vector<bool>{true, false, false, false}));
        EXPECT_EQ(flagOf(SwitchboardLinked), 0);
    }
}

// The puzzle lives as long as the close-up: closed while a cable fades in, nothing of it runs on, and the
// next opening starts with every socket free.
TEST_F(Switchboard, ClosingWhileACableFadesInEndsThePuzzle) {
    ASSERT_NO_FATAL_FAILURE(openPowered());
    link(1, 2);
    link(3, 4);
    link(5, 6);
    pick(7);
    pick(8);
    ASSERT_TRUE(gateOpen());
    down();
    wait(1000);
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
    EXPECT_EQ(flagOf(SwitchboardLinked), 0);
    EXPECT_TRUE(gateOpen());

    openZoom(20);
    ASSERT_EQ(label(closeUp(20)), "a3");
    EXPECT_EQ(cables(), (std::vector<bool>{false, false, false, false}));
    link(5, 6);
    EXPECT_EQ(cables(), (std::vector<bool>{false, false, true, false}));
}

}  // namespace
}  // namespace km::test

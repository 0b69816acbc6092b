// Room 2, the workshop: zoom shots 12 to 22, and the switchboard's pair puzzle of zoom shot 20.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/puzzles/puzzle_common.hpp"
#include "levels/level1/level1.hpp"
#include "levels/level1/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level1 {

namespace {

// [SECTION] the switchboard of zoom shot 20
//
// Eight sockets c1..c8 and four cables l1..l4: cable k links socket 2k-1 to socket 2k, picked in that order.
// A pick flashes its socket with the input gate closed; the pair is judged when the second pick is in. A
// right pair fades its cable in; a wrong one lights the sign `try_mc`, and a moment later every cable comes
// out again. The engine ends the puzzle when the close-up closes, and with it its timers and tween.
class PairPuzzle : public Puzzle {
public:
    static constexpr int kSockets = 8;
    static constexpr int kCables = kSockets / 2;
    static constexpr double kFlashMs = 300;       // a pick's flash, the gate closed
    static constexpr double kFailureMs = 500;     // the failure look, the gate closed
    static constexpr double kCableSeconds = 0.3;  // a linked cable fading in
    static constexpr double kSolvedMs = 300;      // from the last cable to the drawer opening

    PairPuzzle(LevelEngine& level, ClipPtr closeUp)
        : level_(level),
          closeUp_(std::move(closeUp)),
          sockets_(puzzle::parts(*closeUp_, 'c', kSockets)),
          cables_(puzzle::parts(*closeUp_, 'l', kCables)),
          sign_(closeUp_->ptr("try_mc")) {
        arm();
    }

    // Each cable not yet in, from its odd socket to the next; a pick already made is finished first, and a
    // wrong first pick leaves only the failure (and a fresh start) to come.
    std::vector<ClipPtr> answer() const override {
        if (second_ || (first_ && first_ % 2 == 0)) return {};
        std::vector<ClipPtr> presses;
        if (first_) presses.push_back(sockets_[size_t(first_)]);  // the started pair's second socket
        for (int k = 1; k <= kCables; ++k) {
            if (cables_[size_t(k - 1)]->visible() || 2 * k - 1 == first_) continue;
            presses.push_back(sockets_[size_t(2 * k - 2)]);
            presses.push_back(sockets_[size_t(2 * k - 1)]);
        }
        return presses;
    }

private:
    // Both picks empty, the sign quiet, every socket ready for a pick; the cables keep their look.
    void arm() {
        first_ = second_ = 0;
        sign_->gotoAndStop(1);
        for (int b = 1; b <= kSockets; ++b) {
            Clip& s = socket(b);
            s.gotoAndStop(1);
            s.setProp("num", b);
            s.setKeyboardFocus(false);
            puzzle::arm(s, "Z20_ORDER_CLICK", owner_, [this, b] { Z20_ORDER_CLICK(b); });
        }
        for (auto& c : cables_) c->gotoAndStop(2);
    }

    // After a wrong pair every cable comes out, those linked before included.
    void reset_func() {
        level_.gateOn();
        arm();
        for (auto& c : cables_) c->setVisible(false);
    }

    void Z20_ORDER_CLICK(int b) {
        socket(b).gotoAndStop(2);
        level_.gateOff();
        after(kFlashMs, "Z20_checkFun3", [this, b] { Z20_checkFun3(b); });
    }

    // The flash is over: the socket becomes a pick unless both are taken (a cable is fading in).
    void Z20_checkFun3(int b) {
        level_.gateOn();
        socket(b).gotoAndStop(1);
        if (!first_) {
            first_ = b;
            return;
        }
        if (second_) return;
        second_ = b;
        if (first_ % 2 == 1 && second_ == first_ + 1) {
            link(*cables_[size_t(second_ / 2 - 1)]);
            return;
        }
        sign_->gotoAndStop(2);
        first_ = second_ = 0;
        level_.gateOff();
        after(kFailureMs, "reset_func", [this] { reset_func(); });
    }

    void link(Clip& cable) {
        cable.setAlpha(0);
        cable.setVisible(true);
        level_.stage().tween(owner_, cable.shared_from_this(), {.alpha = 1}, kCableSeconds,
                             TweenEase::QuadOut, [this] {
                                 first_ = second_ = 0;
                                 winCheck();
                             });
    }

    void winCheck() {
        for (auto& c : cables_)
            if (!c->visible()) return;
        for (int b = 1; b <= kSockets; ++b) puzzle::disarm(socket(b), "Z20_ORDER_CLICK");
        level_.gateOff();
        after(kSolvedMs, "Z20_ORDER_CLICK finish", [this] { closeUp_->gotoAndPlay("a4"); });
    }

    Clip& socket(int b) const { return *sockets_[size_t(b - 1)]; }

    void after(double ms, const std::string& name, std::function<void()> fn) {
        level_.stage().after(owner_, ms, name, std::move(fn));
    }

    LevelEngine& level_;
    ClipPtr closeUp_;
    std::vector<ClipPtr> sockets_, cables_;
    ClipPtr sign_;
    int first_ = 0, second_ = 0;  // the socket numbers picked, 0 for none
    Owner owner_;                 // last: dies first
};

Arming pairPuzzle() {
    return [](Place& p) { p.arm(std::make_unique<PairPuzzle>(p.level(), p.clip().shared_from_this())); };
}

}  // namespace

void Level1::defineRoom2() {
    defineShot(12, clue(MagnifyingGlass, EngravingMagnified));
    // The shelf has no room-view script: the key's picture lies on the zoom-shot clip itself.
    defineShot(13, {.roomView = [](Place& p) { p.hideTaken(p.zoom(), {DiaryKey}); },
                    .open = {},
                    .closeUp = {{"a1", [](Place& p) { p.done({DiaryKey}); }}}});
    defineShot(14, puzzleFirst(ButtonBoxSolved, 0, puzzleOf(SEQUENCE_PUZZLES, 14), {BrassKey}, true));
    defineShot(15, nestedPuzzle(ToolboxOpened, puzzleOf(DIAL_PUZZLES, 15), {CrankHandle}));
    defineShot(16, puzzleFirst(KnockPanelSolved, 0, puzzleOf(SEQUENCE_PUZZLES, 16), {}));
    defineShot(17, placeItem(Opener::waitFor(Battery), RadioPowered, {}));
    defineShot(18, puzzleFirst(BellowsSolved, BellowsSolved, puzzleOf(SEQUENCE_PUZZLES, 18), {OilCan}));
    // The organ's puzzle sets OrganPlayed; the compartment's opening sets OrganCompartmentOpen, which the
    // close-up tests.
    defineShot(19, puzzleFirst(OrganCompartmentOpen, OrganCompartmentOpen, puzzleOf(SEQUENCE_PUZZLES, 19),
                               {Candle}));
    // The patch cable powers the switchboard; its four cables, once linked, open the drawer with the torch.
    defineShot(20, twoStage(Opener::waitFor(PatchCable), SwitchboardPowered, {.arm = pairPuzzle()},
                            SwitchboardLinked, {Torch}));
    defineShot(21, placeItem(Opener::waitFor(Fuse), FuseFitted, {LightBulb}));
    defineShot(22, twoStage(Opener::waitFor(Crowbar), CrateOpened, {.arm = puzzleOf(DIAL_PUZZLES, 22)},
                            CrateSwitchesSet, {Fuse}));
}

}  // namespace km::level1

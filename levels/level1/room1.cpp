// Room 1, the study: zoom shots 1 to 11.
//
// [SECTION] 1 the terrarium and the snake
// [SECTION] 4 the exit door
// [SECTION] 8 the wicker basket
// [SECTION] 9 the cuckoo automaton (the timed press)
// [SECTION] 11 the brass button panel
// [SECTION] the room's zoom shots (the recurring shapes as rows: 2, 3, 5, 6, 7, 10)
#include <memory>
#include <string>
#include <vector>

#include "levels/level1/level1.hpp"
#include "levels/level1/puzzle_instances.hpp"
#include "levels/shapes.hpp"

namespace km::level1 {

namespace {

constexpr double kAutoCloseMs = 120;  // a close-up that closes itself shows its result this long first

// [SECTION] 1 the terrarium and the snake

// The snake in the terrarium's room view (bound there once the terrarium is open): once the terrarium has
// closed itself it slides out to the basket, and at the end the basket starts to react.
std::vector<LabelStep> snakeSteps() {
    return {{"a1",
             [](Place& s) {
                 if (s.flag(SnakeMoved)) return s.stopAt("a3");
                 if (s.flag(TerrariumClosedOnce)) return s.playFrom("a2");
                 s.stop();
             }},
            {"a2", [](Place& s) { s.working(SnakeMoved); }},
            {"a3", [](Place& s) {
                 s.stop();
                 if (s.flag(BasketAvailable)) return;
                 s.setFlag(BasketAvailable);
                 s.gateOn();
                 LevelEngine& level = s.level();
                 level.COMPLETE_ARR[8] = 0;
                 Clip& room = *s.zoom().parent();
                 const RoomDef& study = level.def.rooms[1];
                 level.ZOOM_CALL_FUN(room, study.first, study.last);
                 // The basket's sign, on its closed look (a slot may hold the basket opened already).
                 if (ClipPtr view = room.at("m8").child("m8_2"))
                     if (ClipPtr sign = view->child("sas")) sign->setVisible(true);
             }}};
}

ShotScript terrarium() {
    return {.roomView =
                [](Place& p) {
                    p.viewLook({{TerrariumUnlocked, "a2"}});
                    if (p.flag(TerrariumUnlocked))
                        p.bind(p.view().at("snake"), "Z_1_CLIP_snake_FUN_", snakeSteps());
                },
            .open = {},
            .closeUp = {{"a1",
                         [](Place& p) {
                             if (p.flag(TerrariumUnlocked)) return p.stopAt("a4");
                             p.stop();
                             p.triggerNested();  // into the lock's four drums
                         }},
                        {"a2",
                         [arm = puzzleOf(DIAL_PUZZLES, 1)](Place& p) {
                             if (p.flag(TerrariumUnlocked)) return p.stopAt("a4");
                             p.stop();
                             arm(p);
                         }},
                        {"a3",
                         [](Place& p) {
                             p.working(TerrariumUnlocked);
                             p.releaseDown();
                         }},
                        {"a4", [](Place& p) {
                             p.stop();
                             p.autoClose(kAutoCloseMs, TerrariumClosedOnce);
                         }}}};
}

// [SECTION] 4 the exit door

ShotScript exitDoor() {
    return {.roomView = [](Place& p) { p.exitDoorLook(); },
            .open = {},
            .closeUp = {{"a1",
                         [](Place& p) {
                             if (p.flag(DoorLockSolved)) return p.stopAt("a4");
                             p.stop();
                             p.triggerOpens();  // the cover over the tile lock
                         }},
                        {"a2",
                         [arm = puzzleOf(SWAP_PUZZLES, 4)](Place& p) {
                             if (p.flag(DoorLockSolved)) return p.stopAt("a4");
                             p.stop();
                             p.gateOn();
                             arm(p);
                         }},
                        {"a3", [](Place& p) { p.gateOff(); }},
                        {"a4", [](Place& p) {
                             p.stop();
                             p.autoClose(kAutoCloseMs, DoorShotClosedOnce);
                         }}}};
}

// [SECTION] 8 the wicker basket

ShotScript basket() {
    return {.roomView =
                [](Place& p) {
                    p.viewLook({{BasketOpened, "a2"}});
                    if (!p.flag(BasketOpened) && p.flag(BasketAvailable)) p.view().at("sas").setVisible(true);
                },
            .open = {},
            .closeUp = {{"a1",
                         [](Place& p) {
                             p.stop();
                             if (p.flag(BasketOpened)) return p.stopAt("a3");
                             if (p.flag(SnakeMoved)) p.playFrom("a2");
                         }},
                        {"a2", [](Place& p) { p.working(BasketOpened); }},
                        {"a3", [](Place& p) { p.done(); }}}};
}

// [SECTION] 9 the cuckoo automaton (the timed press)

// The glows of the automaton's button: `Z_9_Ansglow` and `Z_9_Frmglow`.
constexpr Glow Z_9_Ansglow{0x00ff00ff, 1, 30, 30, 2, 1, true, false};
constexpr Glow Z_9_Frmglow{0xff0000ff, 1, 30, 30, 2, 1, true, false};

// The automaton's button `c1`: a press counts only while the bird is out (the close-up's "a3" stretch) and
// only once the knock panel has told the player when to press. Armed on the open close-up, so its timers end
// when the close-up closes.
class TimedPress : public Puzzle {
public:
    static constexpr double kRightMs = 500;
    static constexpr double kWrongMs = 300;

    TimedPress(PuzzleHost& host, ClipPtr closeUp) : host_(host), closeUp_(std::move(closeUp)) {}

    bool on(const Clip& closeUp) const { return closeUp_.get() == &closeUp; }

    // The button, while the bird is out once the knock panel has told when.
    std::vector<ClipPtr> answer() const override {
        bool now =
            closeUp_->currentLabel() == "a3" && host_.flag(KnockPanelSolved) && !host_.flag(AutomatonSolved);
        return now ? std::vector<ClipPtr>{closeUp_->ptr("c1")} : std::vector<ClipPtr>{};
    }

    // No keyboard focus, a hand cursor and the click handler; arming again changes nothing.
    void armButton() {
        Clip& c1 = closeUp_->at("c1");
        c1.setKeyboardFocus(false);
        c1.setHandCursor(true);
        c1.on(PointerType::Click, "NUM_CHANGE_FUN_Z_9", owner_,
              [this](const PointerEvent& e) { press(*e.current); });
    }

private:
    void press(Clip& c1) {
        if (closeUp_->currentLabel() == "a3" && host_.flag(KnockPanelSolved)) {
            host_.gateOff();
            host_.setFlag(AutomatonSolved);
            c1.setHandCursor(false);
            c1.off(PointerType::Click, "NUM_CHANGE_FUN_Z_9");
            c1.setGlow(Z_9_Ansglow);
            host_.stage().after(owner_, kRightMs, "NUM_CHANGE_FUN_Z_9 finish", [this] {
                closeUp_->at("c1").clearFilters();
                closeUp_->gotoAndStop("a6");
            });
            return;
        }
        // The cycle runs on meanwhile.
        c1.setGlow(Z_9_Frmglow);
        host_.gateOff();
        host_.stage().after(owner_, kWrongMs, "Z_9_RemGlowFun", [this] {
            host_.gateOn();
            closeUp_->at("c1").clearFilters();
        });
    }

    PuzzleHost& host_;
    ClipPtr closeUp_;
    Owner owner_;  // last: dies first
};

// Arms `c1` on every label of the cycle; the press is armed once per opening.
void armAutomatonButton(Place& p) {
    auto* press = dynamic_cast<TimedPress*>(p.level().armedPuzzle());
    if (!press || !press->on(p.clip())) {
        auto fresh = std::make_unique<TimedPress>(p.host(), p.clip().shared_from_this());
        press = fresh.get();
        p.arm(std::move(fresh));
    }
    press->armButton();
}

ShotScript automaton() {
    auto cycling = [](Place& p) {
        if (p.flag(AutomatonSolved)) return p.stopAt("a6");
        armAutomatonButton(p);
    };
    return {.roomView =
                [](Place& p) {
                    p.viewLook({{AutomatonSolved, "a2"}}, {TelescopeLens});
                },
            .open = {},
            .closeUp = {{"a1",
                         [](Place& p) {
                             if (p.flag(AutomatonSolved)) return p.stopAt("a6");
                             armAutomatonButton(p);
                             p.playFrom("a2");
                         }},
                        {"a2", cycling},
                        {"a3", cycling},
                        {"a4", cycling},
                        {"a5", [](Place& p) { p.stopAt("a1"); }},  // the next round starts from "a1"
                        {"a6", [](Place& p) { p.done({TelescopeLens}); }}}};
}

// [SECTION] 11 the brass button panel

ShotScript buttonPanel() {
    return {.roomView =
                [](Place& p) {
                    p.viewLook({{ButtonPanelSolved, "a3"}, {ButtonPanelUncovered, "a2"}});
                },
            .open = {},
            .closeUp = {{"a1",
                         [](Place& p) {
                             if (p.flag(ButtonPanelUncovered)) return p.stopAt("a2");
                             p.stop();
                             p.trigger([](Place& q) {  // the cover lifts
                                 q.setFlag(ButtonPanelUncovered);
                                 q.stopAt("a2");
                             });
                         }},
                        {"a2",
                         [arm = puzzleOf(SEQUENCE_PUZZLES, 11)](Place& p) {
                             if (p.flag(ButtonPanelSolved)) return p.stopAt("a4");
                             p.stop();
                             arm(p);
                         }},
                        {"a3", [](Place& p) { p.gateOff(); }},
                        // The lamps light again on every opening.
                        {"a4",
                         [](Place& p) {
                             if (p.flag(ButtonPanelSolved)) p.playFrom("a4");
                         }},
                        {"a5", [](Place& p) { p.gateOff(); }},
                        {"a6", [](Place& p) { p.done(); }}}};
}

}  // namespace

// [SECTION] the room's zoom shots (the recurring shapes as rows: 2, 3, 5, 6, 7, 10)

void Level1::defineRoom1() {
    defineShot(1, terrarium());
    defineShot(2, placeItem(Opener::trigger(), DrawerOpened, {PuzzleBox}));
    defineShot(3, twoStage(Opener::waitFor(BrassKey), CabinetUnlocked, {.arm = puzzleOf(SEQUENCE_PUZZLES, 3)},
                           CabinetButtonPressed, {MagnifyingGlass}));
    defineShot(4, exitDoor());
    defineShot(5, placeItem(Opener::waitFor(OilCan), StrongboxOiled, {Diary}));
    defineShot(6, twoStage(Opener::trigger(), CupboardOpened, {.arm = puzzleOf(DIAL_PUZZLES, 6)},
                           CupboardSwitchesSet, {Note}));
    defineShot(7, placeItem(Opener::waitFor(CrankHandle), MusicBoxWound, {}));
    defineShot(8, basket());
    defineShot(9, automaton());
    defineShot(10, placeItem(Opener::waitFor(CogWheel), ClockCogFitted, {Battery}));
    defineShot(11, buttonPanel());
}

}  // namespace km::level1

// Level flow: the level's play page, the start of play, the heads-up display, score and countdown, the
// network check, the level end sequence and the final page.
#include <limits>

#include "engine/level_engine.hpp"

namespace km {

namespace {

constexpr double kDialogParkedY = -800;

}  // namespace

// The name must match the one a later off() passes: Play_level_Fun and LOADBTN_Fun disarm their
// buttons by it. The handler is tied to owner_, which retire() cancels.
void LevelEngine::armButton(Clip& button, const std::string& name, std::function<void()> fn) {
    button.setKeyboardFocus(false);
    button.setHandCursor(true);
    button.on(PointerType::Click, name, owner_, [fn = std::move(fn)](const PointerEvent&) { fn(); });
}

// Dialogs are shown at (0, 0) and parked at y -800.
void LevelEngine::showDialog(std::string_view name, bool show) {
    if (auto d = levelChild(name)) d->setPosition(0, show ? 0 : kDialogParkedY);
}

// The constructor passes false, so an arrow the clip lacks at that point is left null; INIT_FUN
// passes true once the level stands on a room frame. Index 0 stays empty so that the arrow numbers
// 1 to 4 serve as indexes.
void LevelEngine::fillArrows(bool required) {
    static const char* names[] = {"", "RightBtn", "LeftBtn", "UpBtn", "DownBtn"};
    for (size_t i = 1; i < GME_VIS_BTNARR.size(); ++i)
        GME_VIS_BTNARR[i] = required ? GAME_LEVEL->ptr(names[i]) : levelChild(names[i]);
}

Point LevelEngine::pointerInLevel() const {
    return GAME_LEVEL->stageToLocal(shell.stage().pointer());
}

// [SECTION] the level clip's label scripts

void LevelEngine::CLIP_PROCESS_FUN() {
    std::vector<LabelScript> scripts{{"PLAYPAGE", "CLIP_PLAY_FUN", [this] { CLIP_PLAY_FUN(); }}};
    for (int k = 1; k <= def.roomCount(); ++k)
        scripts.push_back(
            {"a" + std::to_string(k), "CLIP_" + std::to_string(k) + "_FUN", [this, k] { CLIP_FUN(k); }});
    scripts.push_back({"FinalPage", "FINAL_PAGE_FUN", [this] { FINAL_PAGE_FUN(); }});
    shell.bindLabels(*GAME_LEVEL, owner_, scripts);
}

// [SECTION] play page

void LevelEngine::CLIP_PLAY_FUN() {
    GAME_LEVEL->gotoAndStop("PLAYPAGE");
    bool saved = slotHasData();
    // Loading comes before the choice below because GameComplete is itself a saved field. A saved
    // game that was completed takes the else branch, which clears the slot and starts from fresh
    // tables.
    if (saved) LOAD_FUN();
    Clip& load = GAME_LEVEL->at("LOADBTN");
    if (saved && !GameComplete) {
        load.gotoAndStop(2);
        armButton(load, "LOADBTN_Fun", [this] { LOADBTN_Fun(); });
    } else {
        load.gotoAndStop(1);
        load.setHandCursor(false);
        load.off(PointerType::Click, "LOADBTN_Fun");
        slot.clear();
        GAME_RESET_FUN();
    }
    armButton(GAME_LEVEL->at("Play_level"), "Play_level_Fun", [this] { Play_level_Fun(); });
    armButton(GAME_LEVEL->at("rateBtn"), "rateBtnFun", [this] { shell.rateBtnFun(); });
}

void LevelEngine::Play_level_Fun() {
    shell.playSound("Button");
    shell.LevelCompletbg = false;
    GAME_LEVEL->at("Play_level").off(PointerType::Click, "Play_level_Fun");
    // The play page may have loaded a saved game into the tables, so both the slot and the tables
    // are emptied before the first room opens.
    slot.clear();
    GAME_RESET_FUN();
    GAME_LEVEL->gotoAndStop("a1");
    INIT_FUN();
    OBJECT_PROC_FUN();
}

void LevelEngine::LOADBTN_Fun() {
    shell.playSound("Button");
    GAME_LEVEL->at("LOADBTN").off(PointerType::Click, "LOADBTN_Fun");
    // CLIP_PLAY_FUN has already filled the fields from the slot, so only the place is left to
    // restore: GME_FRAME 4 reopens room 3, as room k sits on frame k + 1.
    GAME_LEVEL->gotoAndStop(GME_FRAME);
    INIT_FUN();
    OBJ_ARRANGE_FUN();
}

// [SECTION] start of play

void LevelEngine::INIT_FUN() {
    // Run by a new and a continued game alike, after the jump to a room frame. This flag is one of
    // the gates in playConditions(), without which the timers started at the end would tick but
    // count nothing.
    shell.GAME_STARTED = true;
    GAME_LEVEL->at("watch_vid").setVisible(false);
    showDialog("HomeMc", false);
    showDialog("popUp", false);
    GAME_LEVEL->at("IN_WIN_PAN").gotoAndStop("empty");
    GME_STARTED = true;
    fillArrows(true);
    IN_WIN_PAN_FUN();
    BTN_VISIBLE_FUN();
    BTN_PROCESS_FUN();
    SCROLL_FUN();
    HINT_HOME_FUN();
    // The panel clip is kept because REMOVE_LIST goes through its icons at the end of the level.
    GME_PAN_CLIP = GAME_LEVEL->at("PAN_MC").ptr("CONT_MC");
    GME_CAL_CLIP = GAME_LEVEL->ptr("called");
    OBJECT_DRAG_FUN();
    OBJECT_INIT_FUN();
    // The texts show the counts the game goes on from (a continued game's, or the authored start).
    GAME_LEVEL->at("Scoretxt").setText(std::to_string(Score));
    GAME_LEVEL->at("TimeTxt").setText(std::to_string(TIMECNT));
    gid.start();
    tInt.start();
}

// [SECTION] heads-up display

void LevelEngine::HINT_HOME_FUN() {
    armButton(GAME_LEVEL->at("HOME_BTN"), "HOME_BTN", [this] {
        shell.playSound("Button");
        // Setting this pauses score and countdown through playConditions() while the dialog is up;
        // the timers themselves keep ticking. The No button clears it and counting resumes.
        shell.HOME_PRESSED = true;
        showDialog("HomeMc", true);
    });
    Clip& home = GAME_LEVEL->at("HomeMc");
    armButton(home.at("hmeYesBtn"), "hmeYesBtn", [this] {
        shell.playSound("Button");
        // The save reads this controller's fields, so it has to come before leaveLevel gives the
        // controller up.
        SAVE_FUN();
        showDialog("HomeMc", false);
        gid.stop();
        tInt.stop();
        shell.leaveLevel(def.number);  // this controller is dropped: the rest is the shell's
    });
    armButton(home.at("hmeNoBtn"), "hmeNoBtn", [this] {
        shell.playSound("Button");
        shell.HOME_PRESSED = false;
        showDialog("HomeMc", false);
    });
    armButton(GAME_LEVEL->at("HINT_BTN"), "HINT_BTN", [this] {
        shell.playSound("Button");
        shell.HINT_PRESSED = true;
        shell.HINT_CHECK_FUN();
        if (auto w = levelChild("watch_vid")) w->setVisible(false);
    });
    showDialog("popUp", false);
    armButton(GAME_LEVEL->at("popUp").at("okBtn"), "okBtn", [this] {
        shell.playSound("Button");
        // Leaving the app by this button keeps the level, as every other way out does.
        SAVE_FUN();
        shell.services().lifecycle.exit();
    });
    // The signal reports changes only, so the state at the start of play is read by the direct
    // call that follows.
    shell.services().network.changed.connect(owner_, "INTERNETCHECKFUN", [this] { isConnectionOn(); });
    isConnectionOn();
}

// One active interface is enough: for inactive, active, inactive the loop stops at the second with
// hasWifi true. With no list, or an empty one, hasWifi keeps its previous value.
void LevelEngine::isConnectionOn() {
    if (auto list = shell.services().network.interfaces()) {
        for (auto& i : *list) {
            hasWifi = i.active;
            if (i.active) break;
        }
    }
    if (hasWifi) {
        showDialog("popUp", false);
        // The banner is renewed only when coming back from an offline pause, not on each network
        // change.
        if (shell.gameInterPause) {
            shell.gameInterPause = false;
            shell.destroyAd();
            shell.banner_new();
        }
    } else if (GAME_LEVEL->currentFrame() >= 2) {
        // Play pauses at once through playConditions(), while the notice follows after the delay.
        // Frames below 2 lie before the first room, so nothing is paused there.
        shell.gameInterPause = true;
        stage().after(owner_, 1000, "offline notice", [this] {
            shell.services().sound.stopAll();
            showDialog("popUp", true);
        });
    }
}

// [SECTION] score and countdown

bool LevelEngine::playConditions() const {
    return shell.GAME_STARTED && !shell.HINT_PRESSED && !shell.GAME_DEACTIVE && !shell.HOME_PRESSED &&
           !shell.gameInterPause;
}

void LevelEngine::gametimer() {
    if (!playConditions()) return;
    // The score stops at the largest number it can hold instead of running over.
    constexpr int kTop = std::numeric_limits<int>::max();
    // The test subtracts from the limit instead of adding to Score, so it cannot overflow itself.
    // With a 32-bit int, 2147483640 still gains 7 and lands exactly on 2147483647; anything above
    // it is set to that limit.
    Score = Score > kTop - 7 ? kTop : Score + 7;
    if (auto t = levelChild("Scoretxt")) t->setText(std::to_string(Score));
}

void LevelEngine::timerFun() {
    if (!playConditions()) return;
    TIMECNT -= 1;
    // The countdown wraps: after 1 comes 480, so 0 reaches neither the text nor the slot.
    // savedGameProblem relies on this when it accepts only 1 to 480.
    if (TIMECNT <= 0) {
        TIMECNT = kCountdown;
        tInt.reset();  // a fresh period from now
        tInt.start();
    }
    if (auto t = levelChild("TimeTxt")) t->setText(std::to_string(TIMECNT));
}

// [SECTION] level end

void LevelEngine::bindExitDoor(Clip& door) {
    // The scripts hold the door weakly, so they do not keep a clip alive that the timeline has
    // replaced; a script that finds it gone leaves the clip alone.
    std::weak_ptr<Clip> weak = door.weak_from_this();
    std::string name = "Z_" + std::to_string(def.door.zoom) + "_CLIP_door_FUN_";
    shell.bindLabels(door, owner_,
                     {{"a1", name + "1",
                       [this, weak] {
                           auto d = weak.lock();
                           if (!d) return;
                           // Tested first because opensFlag stays set once the door has opened.
                           // The other order would play the opening again instead of going on to
                           // a4.
                           if (flag(def.door.doneFlag)) {
                               d->gotoAndStop("a4");
                           } else if (flag(def.door.opensFlag)) {
                               d->gotoAndPlay("a2");
                           } else {
                               d->stop();
                           }
                       }},
                      {"a2", name + "2",
                       [this] {
                           // Marked as the opening starts, not when it ends, so a door bound again
                           // later goes straight to a4.
                           setFlag(def.door.doneFlag);
                           DisabledFunc();
                           for (size_t a : {1, 2})
                               if (GME_VIS_BTNARR[a]) GME_VIS_BTNARR[a]->setVisible(false);
                           shell.LevelCompletbg = true;
                       }},
                      {"a3", name + "3",
                       [this, weak] {
                           if (auto d = weak.lock()) d->stop();
                           shell.startLevelEndBreak();
                       }},
                      {"a4", name + "4", [this, weak] {
                           if (auto d = weak.lock()) d->stop();
                           // Lifts the gate that a2 put down. The jump comes last, since the final
                           // page's own script resets the tables.
                           EnabledFunc();
                           REMOVE_LIST();
                           GAME_LEVEL->gotoAndStop("FinalPage");
                       }}});
}

void LevelEngine::REMOVE_LIST() {
    gid.stop();
    tInt.stop();
    shell.GAME_STARTED = false;
    // Null until INIT_FUN has run, so a level left from the play page has no icons to unhook.
    if (GME_PAN_CLIP) {
        for (int i = 1; i <= GME_TOTAL; ++i)
            if (auto md = GME_PAN_CLIP->child("md" + std::to_string(i)))
                md->off(PointerType::Press, "PAN_DOWN_FUN");
    }
    shell.services().sound.stopAll();
}

// The shell calls this to finish the level, and it is the final page's label script: going to the page runs
// the page's steps once.
void LevelEngine::FINAL_PAGE_FUN() {
    // Called from a room, this only makes the jump; the page's label script then calls it again,
    // now on the right frame, and the steps run. Without the return they would run twice.
    auto page = GAME_LEVEL->frameOf("FinalPage");
    if (page && GAME_LEVEL->currentFrame() != *page) {
        GAME_LEVEL->gotoAndStop("FinalPage");
        return;
    }
    pageSteps();
}

void LevelEngine::pageSteps() {
    GAME_LEVEL->gotoAndStop("FinalPage");
    GAME_LEVEL->at("total_txt").setText(std::to_string(Score));
    EnabledFunc();
    GAME_RESET_FUN();
    shell.resetLevelEndBreak();
    // GAME_RESET_FUN leaves TIMECNT alone, so the countdown is put back separately.
    TIMECNT = kCountdown;
    // A finished game must not be offered for continuing: with the slot empty, the play page shows
    // its new-game look.
    slot.clear();
    armButton(GAME_LEVEL->at("again_btn"), "AGAINBTN_FUN", [this] { AGAINBTN_FUN(); });
    armButton(GAME_LEVEL->at("rateBtn"), "rateBtnFun", [this] { shell.rateBtnFun(); });
    armButton(GAME_LEVEL->at("NextLevel"), "NextLevelFun", [this] { NextLevelFun(); });
}

void LevelEngine::NextLevelFun() {
    GAME_RESET_FUN();
    slot.clear();
    gid.stop();
    shell.services().sound.stopAll();
    // Last, because the shell drops this controller here.
    shell.leaveLevel(def.number);
}

void LevelEngine::AGAINBTN_FUN() {
    GAME_RESET_FUN();
    slot.clear();
    gid.stop();
    shell.services().sound.stopAll();
    // The play page's script finds the slot empty and arms only the new-game button, so play
    // restarts from there and not directly in a room.
    GAME_LEVEL->gotoAndStop("PLAYPAGE");
}

}  // namespace km

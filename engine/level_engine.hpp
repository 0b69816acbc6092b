// LevelEngine: the machinery every level controller carries. Level1, Level2 and Level3 derive from it, hand
// it their LevelDef and define the label scripts of their zoom shots, in-room objects and window frames.
//
// [SECTION] level state and save slot
// [SECTION] level flow and heads-up display
// [SECTION] rooms and zoom shots
// [SECTION] inventory panel and pickups
// [SECTION] dragging and use records
// [SECTION] inspection window
// [SECTION] scripts a level defines (zoom shots, in-room objects, window frames, the exit door, puzzles)
// [SECTION] the contracts with the shell and the puzzles
//
// Fields and operations keep the game's names. Everything a handler needs is looked up when it runs, so a
// clip that the timeline rebuilt is found afresh; clips the engine keeps (GME_CLIP, GME_PAN_CLIP, ...) are
// the ones the game keeps.
//
// How a level is made (tests/engine/fixture/ is a worked example):
//   1. A LevelDef with the level's sizes, rooms, completion rows, initial tables, looks, exit door and save
//      keys (level_def.hpp; tables.hpp builds rows in the game's shape).
//   2. A class deriving from LevelEngine whose constructor defines the scripts: defineShot(n, ShotScript)
//      for every zoom shot, defineInRoom(n, steps) for the in-room object, defineWindow(f, WindowScript) for
//      the window frames (the vocabulary is in place.hpp). The exit door's room view calls bindExitDoor.
//   3. Its content in content/levelN/, the group loaded as the player enters the level (contentGroup): the
//      level clip built from the shared level UI (content/engine/ui.jsonc says how), with contentProblems()
//      empty in the level's content test.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/level_def.hpp"
#include "engine/place.hpp"
#include "engine/puzzles/puzzle_host.hpp"
#include "engine/tables.hpp"
#include "engine/use_record.hpp"
#include "platform/display/stage.hpp"
#include "platform/services/store.hpp"
#include "shell/level_controller.hpp"
#include "shell/main_class.hpp"

namespace km {

class LevelEngine : public LevelController, public PuzzleHost {
public:
    // Panel geometry and parking places, in level-clip coordinates.
    static constexpr double kPageStep = 399;
    static constexpr double kLastPage = -3192;   // nine pages: 0, -399, ..., -3192
    static constexpr Point kFlightEnd{735, 95};  // slot 0 on the top page
    static constexpr Point kParkAfterFlight{1000, 800};
    static constexpr Point kParkAfterDrag{1000, 0};
    static constexpr int kCountdown = 480;

    // The content group of level n, its own folder of the content; the rest is loaded from the start.
    static std::string contentGroup(int level);
    // Level n's content group, asked of the platform as the shell enters the level; it stays while held.
    static ContentGroups::Hold holdContent(MainClass& shell, int level);

    // Opens the save slot, fills the arrow list, sets the continue button and binds the level clip's label
    // scripts; the play page's script runs when the current event has finished.
    LevelEngine(MainClass& shell, ClipPtr levelClip, LevelDef def);
    ~LevelEngine() override;
    LevelEngine(const LevelEngine&) = delete;
    LevelEngine& operator=(const LevelEngine&) = delete;

    MainClass& shell;
    const LevelDef def;

    // [SECTION] level state and save slot
    ClipPtr GAME_LEVEL;  // GAME_LEVEL_1 / _2 / _3: the level clip
    int GME_FRAME = 2;
    int GME_TOPCOUNT = 0;
    int GME_ID = 0;
    int GME_TOTAL = 0;
    std::vector<int> GME_ARRAY;  // newest first
    Table HIT_ID_ARR, COMPLETE_ARR, ZOOM_COMPLETE_ARR, OBJECTTAKE_ARR, OBJECT_PROC_ARR;
    Table GME_BTNARR, GME_LBLARR, GME_IN_WIN_ARR, GME_IN_WIN_OBJ_ARR;
    bool GME_IN_WIN_PRESSED = false;
    int GME_IN_WIN_NUM = 0;
    double SameCount = 0;
    bool SAME_HIT_ARR = false;
    bool PAN_PRESSED = false;
    bool GME_STARTED = false;
    bool GME_FINKEY = false;
    bool GameComplete = false;
    int Score = 0;
    int TIMECNT = kCountdown;
    bool hasWifi = false;
    Record& slot;

    void GAME_RESET_FUN();
    void SAVE_FUN() override;
    void LOAD_FUN();
    // The slot holds a saved game (a slot that could not be used was moved aside when it was opened).
    bool slotHasData() const { return slot.size() > 0; }
    // ZOOM_COMPLETE_ARR as the current flags and taken marks give it.
    Table buildZoomComplete() const;

    // [SECTION] level flow and heads-up display
    Timer gid;   // score, `gametimer`
    Timer tInt;  // countdown, `timerFun`
    void CLIP_PROCESS_FUN();
    void CLIP_PLAY_FUN();
    void Play_level_Fun();
    void LOADBTN_Fun();
    void INIT_FUN();
    void HINT_HOME_FUN();
    void isConnectionOn();
    void gametimer();
    void timerFun();
    bool playConditions() const;
    void REMOVE_LIST() override;
    void FINAL_PAGE_FUN() override;
    void NextLevelFun();
    void AGAINBTN_FUN();
    void DisabledFunc() { shell.Main_DisabledFunc(); }
    void EnabledFunc() { shell.Main_EnabledFunc(); }
    // Binds the exit door's label scripts (the level end sequence); the door zoom shot's room view calls it.
    void bindExitDoor(Clip& door);

    // [SECTION] rooms and zoom shots
    std::array<ClipPtr, 5> GME_VIS_BTNARR;  // 1 RightBtn, 2 LeftBtn, 3 UpBtn, 4 DownBtn
    ClipPtr GME_CLIP;
    ClipPtr DOWN_CLIP;
    std::vector<ClipPtr> Z_CLIP;  // Z_CLIP[n] is Z_{n}_CLIP
    void CLIP_FUN(int room);      // CLIP_{k}_FUN, the room entry
    void ZOOM_SHOTS_FUN(int room);
    void Z_FUN(int n);
    void BTN_PROCESS_FUN();
    void BTN_PROC_ARR(int arrow);
    void BTN_VISIBLE_FUN();
    void ZOOM_CALL_FUN(Clip& room, int first, int last);
    void ZOOM_CHECK_FUN(int n);
    void ZOOM_PRESS_FUN(Clip& zoom);
    void ZOOM_RE_SET_FUN(Clip& room);
    void DOWN_SET_FUN();
    // The room clip `Clip{k}` of the room on screen.
    Clip& roomClip() const;
    int currentRoom() const { return GME_FRAME - 1; }

    // [SECTION] inventory panel and pickups
    ClipPtr GME_PAN_CLIP;  // PAN_MC.CONT_MC
    ClipPtr GME_CAL_CLIP;  // the drag copy `called`
    void OBJECT_INIT_FUN();
    void OBJECT_DRAG_FUN();
    void SCROLL_FUN();
    void OBJ_ARRANGE_FUN();
    void OBJECT_PROC_FUN();
    void SINGLE_OBJECT_PROC_FUN(Clip& container, const std::vector<int>& items);
    // pieces[k] lists the piece numbers of items[k].
    void MULTIPLE_OBJECT_PROC_FUN(Clip& container, const std::vector<int>& items,
                                  const std::vector<std::vector<int>>& pieces);
    void S_CLIP_FUN(Clip& pickup);
    void SM_CLIP_FUN(Clip& pickup);
    void OBJECT_SPLICE_FUN(int item);
    void Up_Arr_FUN();
    void Down_Arr_FUN();
    void ObjectTakenOuterFun();
    Clip& icon(int item) const;  // md{i}
    int pieces(int item) const;  // taken marks of the item (1 for a single-piece item)
    bool taken(int item, int piece = 1) const;

    // [SECTION] dragging and use records
    ClipPtr GME_DRAG_CLIP;
    void PAN_DOWN_FUN(Clip& icon);
    void PAN_ENTER_FUN();
    void PAN_UP_FUN();
    // The drop tests of the dragged item's use record: true when a target took the item.
    bool MC_HIT_FUN(const UseRecord& rec);
    bool IW_HIT_FUN(const UseRecord& rec);
    bool MC_INN_HIT_FUN(const UseRecord& rec);
    bool LENCE_HIT_FUN(const UseRecord& rec);
    bool LENCE_INWIND_HIT_FUN(const UseRecord& rec);
    UseRecord useRecord(int item) const { return UseRecord::parse(cell(OBJECT_PROC_ARR, size_t(item))); }

    // [SECTION] inspection window
    ClipPtr GME_IW_CLIP, Z_IN_WIN_CLIP;  // IN_WIN_PAN
    void IN_WIN_PAN_FUN();
    void CLOSE_BTN_FUN();
    void IN_WIN_OBJ_FUN();
    bool windowShut() const;
    int windowFrame() const;  // the frame the window shows, 0 when shut

    // [SECTION] scripts a level defines
    void defineShot(int n, ShotScript script) { shots_[n] = std::move(script); }
    void defineInRoom(int n, std::vector<LabelStep> steps) { inRoom_[n] = std::move(steps); }
    void defineWindow(int f, WindowScript script) { windows_[f] = std::move(script); }
    // The open close-up's puzzle; arming another replaces it. Closing the zoom shot, leaving the room or
    // dropping the controller ends it.
    void armPuzzle(std::unique_ptr<Puzzle> puzzle);
    Puzzle* armedPuzzle() const { return puzzle_.get(); }
    // What the engine and the level's scripts address in the content that the library lacks: instance names,
    // labels, frames and drop areas, each as "path: what is missing". Empty when the level's content fits.
    std::vector<std::string> contentProblems() const;

    // [SECTION] the contracts with the shell and the puzzles
    void retire() override;
    std::optional<nlohmann::json> field(std::string_view name) const override;

    Stage& stage() override { return shell.stage(); }
    int levelNumber() const override { return def.number; }
    bool flag(int n) const override { return num(HIT_ID_ARR, size_t(n)) == 1; }
    void setFlag(int n) override;
    void gateOff() override { DisabledFunc(); }
    void gateOn() override { EnabledFunc(); }
    void removeItem(int item) override { OBJECT_SPLICE_FUN(item); }
    void releaseDown() override { DOWN_CLIP.reset(); }
    bool shown(const Clip& closeUp) const override;

    // A child of the level clip, or null.
    ClipPtr levelChild(std::string_view name) const { return GAME_LEVEL->child(name); }

private:
    void resetState();
    void markTaken(int item, int piece);
    void openSlot();
    void fillArrows(bool required);
    void showDialog(std::string_view name, bool show);
    void armButton(Clip& button, const std::string& name, std::function<void()> fn);
    Point pointerInLevel() const;
    void endOpenShot();
    void flyToSlotZero(int item, std::function<void()> done);
    void showCopy(int item);
    void parkCopy(Point at);
    bool dropMatches(const UseTarget& t, bool needFlagClear, ClipPtr* hit) const;
    ClipPtr dropTargetClip(const UseTarget& t) const;
    bool copyHits(const Clip& target) const;
    const UseTarget* firstMatch(const std::vector<UseTarget>& targets, bool needFlagClear,
                                ClipPtr* hit) const;
    void useUp(size_t targets);
    bool windowRuleHolds(int frame) const;
    void pageSteps();

    UseRecord dragRecord_;  // the dragged item's, read once when the drag starts
    std::map<int, ShotScript> shots_;
    std::map<int, std::vector<LabelStep>> inRoom_;
    std::map<int, WindowScript> windows_;
    std::unique_ptr<Puzzle> puzzle_;
    std::vector<std::unique_ptr<Puzzle>> retiredPuzzles_;
    Owner shotOwner_;  // what lives only while a zoom shot is open: its close-up's scripts, triggers, timers
    Owner owner_;      // last: dies first
};

// Why a save slot's data is not a game of this level that can be continued: a key missing or of another
// shape than the level writes, or a value play cannot produce. Empty when it can be continued.
std::string savedGameProblem(const LevelDef& def, const nlohmann::json& data);

}  // namespace km

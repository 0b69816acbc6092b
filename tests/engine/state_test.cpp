// Level state and the save slot: what is written, when, what comes back, and slots that cannot be continued.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "tests/engine/engine_test.hpp"

namespace km::test {
namespace {

using Json = nlohmann::json;

// The list is taken by value, so the caller's keeps its order and the comparison ignores it.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class SaveSlot : public EngineTest {
protected:
    // Going home through the confirmation is what writes the slot in these tests.
    void leaveByHome() {
        tap("HOME_BTN");
        tap("HomeMc.hmeYesBtn");
    }
    // Frame 2 means there is a saved game to continue, frame 1 that there is none.
    int loadButtonFrame() { return clip("LOADBTN")->currentFrame(); }
    bool brokenSlotKept() {
        // Whatever follows the prefix is ignored, so the check does not depend on how the rest of
        // the name is formed.
        for (auto& [name, bytes] : saves)
            if (name.starts_with("Kestrelmoor-01.broken")) return true;
        return false;
    }
};

class SaveKeys : public SaveSlot, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(SaveKeys, RoundTripWritesExactlyTheLevelsKeysAndReadsThemBack) {
    auto keys = GetParam();
    // The definition is replaced before startLevel() so that the level starts with these keys; the
    // lambda holds its own copy of them.
    levelDef = [keys] {
        LevelDef d = fixtureDef();
        d.saveKeys = keys;
        return d;
    };
    startLevel();
    newGame();
    goRight();
    tap("Clip2.obj1_0");  // the key flies into the panel
    wait(600);
    setFlags({2, 17});
    level()->Score = 350;
    level()->TIMECNT = 200;
    std::map<std::string, Json> saved;
    // These values are taken before leaving and used twice: against the slot's contents, then
    // against the fields of the level continued after the restart.
    for (auto& k : keys) saved[k] = *level()->field(k);
    leaveByHome();

    EXPECT_EQ(sorted(slot().keys()), sorted(keys));
    for (auto& k : keys) EXPECT_EQ(*slot().get(k), saved[k]) << k;
    EXPECT_EQ(slot().get("OBJECTTAKE_ARR")->at(1), Json::array({"", 1}))
        << "nested rows keep their empty first element";
    EXPECT_EQ(*slot().get("GME_ARRAY"), Json::array({1}));
    // Counting from 1 skips each row's first element. A plain string has size 1 in nlohmann::json,
    // so an element that is one gives the inner loop nothing to check.
    for (auto& row : *slot().get("ZOOM_COMPLETE_ARR"))
        for (size_t j = 1; j < row.size(); ++j) EXPECT_EQ(row[j], 0);

    restart();
    EXPECT_EQ(loadButtonFrame(), 2);
    continueGame();
    EXPECT_EQ(lclip()->currentLabel(), "a2");
    for (auto& k : keys) EXPECT_EQ(*level()->field(k), saved[k]) << k;
    EXPECT_EQ(slotOf(1), 0);
}

// Only the length tells the two lists apart: 17 keys give "Level1", any other number
// "Levels2And3". GoogleTest needs unique names, so a change in the length of either list can call
// for a change here.
INSTANTIATE_TEST_SUITE_P(PerLevel, SaveKeys, ::testing::Values(kSaveKeysLevel1, kSaveKeysLevels2And3),
                         [](const auto& keys) { return keys.param.size() == 17 ? "Level1" : "Levels2And3"; });

TEST_F(SaveSlot, NeverPlayedOffersOnlyANewGame) {
    startLevel();
    EXPECT_EQ(slot().size(), 0u);
    EXPECT_EQ(loadButtonFrame(), 1);
    // With nothing saved, continuing has no effect and the play page stays.
    continueGame();
    EXPECT_EQ(lclip()->currentLabel(), "PLAYPAGE");
}

TEST_F(SaveSlot, NewGameOverASlotStartsAfreshButKeepsScoreAndCountdown) {
    startLevel();
    newGame();
    goRight();
    tap("Clip2.obj1_0");
    wait(600);
    level()->Score = 350;
    level()->TIMECNT = 200;
    leaveByHome();
    restart();
    newGame();
    // Starting anew empties the slot and resets items, marks and room, yet the score of 350 and
    // the countdown of 200 carry over from it.
    EXPECT_EQ(slot().size(), 0u);
    EXPECT_EQ(level()->Score, 350);
    EXPECT_EQ(level()->TIMECNT, 200);
    EXPECT_TRUE(panel().empty());
    EXPECT_FALSE(level()->taken(1));
    EXPECT_EQ(lclip()->currentLabel(), "a1");
}

TEST_F(SaveSlot, ASlotMarkedCompleteIsNoSavedGame) {
    startLevel();
    newGame();
    setFlags({1});
    level()->Score = 70;
    // The mark goes into the slot on leaving; the restart then drops the slot and its flags but
    // still takes over the score of 70.
    level()->GameComplete = true;
    leaveByHome();
    restart();
    EXPECT_EQ(loadButtonFrame(), 1);
    EXPECT_EQ(slot().size(), 0u);
    EXPECT_FALSE(level()->flag(1));
    EXPECT_FALSE(level()->GameComplete);
    EXPECT_EQ(level()->Score, 70);
}

// A save that fails (the device full) is no longer reported as success: the notice over the screen says so,
// play goes on under it, and what was saved before stays on the device.
TEST_F(SaveSlot, ASaveThatFailsIsToldAndPlayGoesOnWithTheOldSaveKept) {
    startLevel();
    newGame();
    setFlags({1});
    leaveByHome();
    // A notice that does not exist yet counts as not shown, and one that exists counts only while
    // its y is 0.
    auto shown = [&] {
        ClipPtr notice = app->shell.GAME_MC->child("saveNotice");
        return notice && notice->y() == 0;
    };
    EXPECT_FALSE(shown()) << "a save that worked shows nothing";
    restart();
    continueGame();
    setFlags({3});
    // Flag 3 is set after the last good save, so only a save that fails can hold it; the end of
    // the test uses that to tell the two apart.
    app->store.full = true;
    leaveByHome();
    EXPECT_TRUE(shown()) << "the failed save is not told";
    EXPECT_EQ(screen(), "a4");
    EXPECT_TRUE(gateOpen());
    wait(4100);
    EXPECT_FALSE(shown()) << "the notice stays for good";
    // Leaving the app while the save fails: the notice waits for the player to come back.
    tap(app->shell.GAME_MC->ptr("L1"));
    until([&] { return gateOpen() && app->shell.LOADPANCLIP->currentLabel() == "a1"; },
          "the level's play page");
    continueGame();
    app->stage.dispatch("deactivate", [&] { app->lifecycle.deactivated.emit(); });
    // Six seconds in the background would outlast the notice, which is gone after 4100 ms in the
    // foreground. It is still up 3900 ms after the return, so its time runs from the activation.
    wait(6000);
    EXPECT_TRUE(shown());
    app->stage.dispatch("activate", [&] { app->lifecycle.stageActivated.emit(); });
    wait(3900);
    EXPECT_TRUE(shown()) << "hidden before the player could see it";
    app->store.full = false;
    // A new app has only the store to read from, so flag 1 set and flag 3 clear show that the
    // first save is what it holds.
    app.reset();
    startLevel();
    continueGame();
    EXPECT_TRUE(level()->flag(1));
    EXPECT_FALSE(level()->flag(3)) << "the failed save changed the device";
}

// A slot that lacks a key, holds a wrong type, a value play cannot produce or marks that disagree, or cannot
// be read, is not continued and not lost.
struct Broken {
    const char* name;
    std::function<void(Json&)> spoil;  // null: the file is not JSON at all
};

class BrokenSlot : public SaveSlot, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenSlot, IsMovedAsideAndTheLevelStartsWithoutOne) {
    startLevel();
    newGame();
    setFlags({1, 3});
    leaveByHome();
    // The app goes before the bytes are edited, so no running game holds the old slot or writes
    // over the spoiled one; the saves map outlives it.
    app.reset();
    std::string& bytes = saves.at("Kestrelmoor-01");
    if (GetParam().spoil) {
        Json data = Json::parse(bytes);
        GetParam().spoil(data);
        bytes = data.dump();
    } else {
        // This text breaks off inside an array, so parsing it fails.
        bytes = "{\"HIT_ID_ARR\": [\"\", 1, ";
    }

    startLevel();
    EXPECT_EQ(loadButtonFrame(), 1);
    EXPECT_EQ(slot().size(), 0u);
    EXPECT_TRUE(brokenSlotKept());
    EXPECT_FALSE(level()->flag(1));
    newGame();
    EXPECT_EQ(lclip()->currentLabel(), "a1");
}

// Each spoiler changes one thing in a save that was good, with flags 1 and 3 set and no item
// taken. The 32-bit cases need care: (1 << 32) + 2 cut to 32 bits is 2 and (1 << 32) + 3 is 3,
// small numbers that could pass for a room and an item, so they fail only if read at full width.
INSTANTIATE_TEST_SUITE_P(
    Slots, BrokenSlot,
    ::testing::Values(
        Broken{"MissingKey", [](Json& d) { d.erase("HIT_ID_ARR"); }},
        Broken{"NumberAsText", [](Json& d) { d["GME_FRAME"] = "a2"; }},
        Broken{"TableOfAnotherShape",
               [](Json& d) {
                   // The elements are of the right kind but there are only three, while the level
                   // uses flags up to at least 17.
                   d["HIT_ID_ARR"] = Json::array({"", 1, 0});
               }},
        Broken{"LabelWhereANumberBelongs", [](Json& d) { d["COMPLETE_ARR"][3] = "a1"; }},
        Broken{"RoomThatDoesNotExist", [](Json& d) { d["GME_FRAME"] = 9; }},
        Broken{"OpenZoomShotOfAnotherRoom", [](Json& d) { d["GME_TOPCOUNT"] = 6; }},
        Broken{"ItemThatDoesNotExist", [](Json& d) { d["GME_ARRAY"] = Json::array({99}); }},
        // Numbers are read as they are written, never cut down to fit.
        Broken{"RoomBeyond32Bits", [](Json& d) { d["GME_FRAME"] = (std::int64_t(1) << 32) + 2; }},
        Broken{"ItemBeyond32Bits",
               [](Json& d) { d["GME_ARRAY"] = Json::array({(std::int64_t(1) << 32) + 3}); }},
        Broken{"NegativeScore", [](Json& d) { d["Score"] = -7; }},
        Broken{"CountdownBelowOne", [](Json& d) { d["TIMECNT"] = std::numeric_limits<int>::min(); }},
        Broken{"CountdownAboveItsStart", [](Json& d) { d["TIMECNT"] = 481; }},
        Broken{"FlagOtherThanZeroOrOne", [](Json& d) { d["HIT_ID_ARR"][2] = 2; }},
        Broken{"ZoomCompleteTableNotAsBuilt", [](Json& d) { d["ZOOM_COMPLETE_ARR"][1][1] = 1; }},
        Broken{"ArrowsThatAreNotTheLevels", [](Json& d) { d["GME_BTNARR"][2][1] = 0; }},
        // Marks that disagree could leave the door out of reach.
        Broken{"PanelItemNeverTaken", [](Json& d) { d["GME_ARRAY"] = Json::array({3}); }},
        Broken{"ZoomShotFinishedWithoutItsItem", [](Json& d) { d["COMPLETE_ARR"][3] = 1; }},
        Broken{"Unreadable", nullptr}),
    [](const auto& slot) { return std::string(slot.param.name); });

TEST_F(SaveSlot, ContinueReopensTheSavedZoomShotWithOnlyTheDownArrowAndTheWindowShut) {
    startLevel();
    newGame();
    give({5});
    openZoom(3);
    press(5);  // the letter opens the inspection window
    release();
    // An assertion, because the check for "empty" after continuing proves nothing unless the
    // window was open when the game was saved.
    ASSERT_EQ(label("IN_WIN_PAN"), "a1");
    leaveByHome();
    restart();
    continueGame();
    stage().runOneFrame();

    EXPECT_EQ(level()->GME_TOPCOUNT, 3);
    // Frame 2 is the open zoom shot; the room view rests on frame 1.
    EXPECT_EQ(clip("Clip1.m3")->currentFrame(), 2);
    EXPECT_EQ(label(closeUp(3)), "a1");
    EXPECT_TRUE(visible("DownBtn"));
    EXPECT_FALSE(visible("RightBtn"));
    EXPECT_FALSE(visible("LeftBtn"));
    EXPECT_FALSE(clip("Clip1.m1")->hasListener(PointerType::Click))
        << "the room's other zoom shots wait for the close";
    EXPECT_EQ(label("IN_WIN_PAN"), "empty");

    // Closing the restored zoom shot must arm the room's others and bring its arrows back, just as
    // after one opened by a tap.
    down();
    stage().runOneFrame();
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
    EXPECT_TRUE(clip("Clip1.m1")->hasListener(PointerType::Click));
    EXPECT_TRUE(visible("RightBtn"));
}

}  // namespace
}  // namespace km::test

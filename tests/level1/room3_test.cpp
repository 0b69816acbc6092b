// The library (room 3 of level 1): the gramophone that takes its record in the room and replays its tune
// until the organ is solved, the telescope that takes its lens only with its cap off, and the crowbar lying
// on the rug.
#include "tests/level1/level1_test.hpp"

namespace km::test {
namespace {

using namespace level1;

class Library : public Level1Test {
protected:
    static constexpr const char* kGramophone = "Clip3.m32";
    static constexpr const char* kHorn = "Clip3.m32.clickmc";
    static constexpr const char* kCrowbar = "Clip3.obj2_0";

    void toLibrary() {
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        goToRoom(3);
        ASSERT_EQ(room(), 3);
    }
    // A hand cursor and a click handler: a tap would do something.
    bool armed(const std::string& path) const {
        ClipPtr c = clip(path);
        return c && c->handCursor() && c->hasListener(PointerType::Click);
    }
    void putRecordOn() {
        give({level1::Record});
        dropOn(level1::Record, kGramophone);
        untilLabel(kGramophone, "a3");
    }
    // Leaves the library and comes back: the room clip is made afresh and its scripts run again.
    void reenter() {
        goLeft();
        goRight();
        ASSERT_EQ(room(), 3);
    }
};

// Before its record is on, the gramophone's horn does nothing; the record goes on only in the open room (not
// through a close-up lying over it), and then the horn is armed.
TEST_F(Library, GramophoneIsInertUntilTheRecordIsPutOnIt) {
    ASSERT_NO_FATAL_FAILURE(toLibrary());
    EXPECT_EQ(label(kGramophone), "a1");
    EXPECT_FALSE(armed(kHorn));
    tap(kHorn);
    frames(60);
    EXPECT_EQ(label(kGramophone), "a1");
    EXPECT_FALSE(level()->flag(GramophonePlayed));

    give({level1::Record});
    openZoom(26);
    drag(level1::Record, centreOf(*clip(std::string(kGramophone) + ".hitMc")));
    EXPECT_FALSE(level()->flag(RecordOnGramophone)) << "the record went on through an open close-up";
    EXPECT_TRUE(inPanel(level1::Record));
    down();
    frames(1);

    dropOn(level1::Record, kGramophone);
    EXPECT_TRUE(level()->flag(RecordOnGramophone));
    EXPECT_FALSE(inPanel(level1::Record));
    EXPECT_FALSE(gateOpen()) << "the record goes on with the input off";
    untilLabel(kGramophone, "a3");
    EXPECT_TRUE(gateOpen());
    EXPECT_TRUE(armed(kHorn));
    EXPECT_FALSE(level()->flag(GramophonePlayed));
}

// Each tap on the horn plays the tune with the input off and arms the horn again at its end, also after the
// room was left; once the organ is solved the tune ends at rest and the horn stays idle for good.
TEST_F(Library, GramophoneReplaysItsTuneUntilTheOrganIsSolved) {
    ASSERT_NO_FATAL_FAILURE(toLibrary());
    putRecordOn();
    for (int play = 1; play <= 2; ++play) {
        SCOPED_TRACE("play " + std::to_string(play));
        tap(kHorn);
        EXPECT_EQ(label(kGramophone), "a4");
        EXPECT_TRUE(level()->flag(GramophonePlayed));
        EXPECT_FALSE(gateOpen());
        EXPECT_FALSE(armed(kHorn)) << "a tap in the middle of the tune";
        untilLabel(kGramophone, "a3");
        EXPECT_TRUE(gateOpen());
        EXPECT_TRUE(armed(kHorn));
    }
    reenter();
    EXPECT_EQ(label(kGramophone), "a3");
    EXPECT_TRUE(armed(kHorn));

    setFlags({OrganPlayed});
    tap(kHorn);
    untilLabel(kGramophone, "a6");
    frames(30);
    EXPECT_EQ(label(kGramophone), "a6");
    EXPECT_FALSE(clip(kGramophone)->playing());
    EXPECT_TRUE(gateOpen());
    EXPECT_FALSE(armed(kHorn));

    reenter();
    EXPECT_EQ(label(kGramophone), "a6");
    EXPECT_FALSE(armed(kHorn));
}

// The lens dropped on the telescope with its cap on comes back to the panel; with the cap off (also on a
// later opening) it goes in, and the telescope shows the stars from then on.
TEST_F(Library, TelescopeTakesTheLensOnlyWithItsCapOff) {
    ASSERT_NO_FATAL_FAILURE(toLibrary());
    give({TelescopeLens});
    openZoom(24);
    ASSERT_EQ(label(closeUp(24)), "a1");
    dropOn(TelescopeLens, closeUp(24));
    EXPECT_FALSE(level()->flag(TelescopeLensFitted));
    EXPECT_TRUE(inPanel(TelescopeLens));
    EXPECT_TRUE(visible("PAN_MC.CONT_MC.md11"));
    EXPECT_EQ(label(closeUp(24)), "a1");

    tap(closeUp(24) + ".clickmc");
    EXPECT_TRUE(level()->flag(TelescopeCapOpen));
    EXPECT_FALSE(gateOpen());
    untilLabel(closeUp(24), "a3");
    EXPECT_TRUE(gateOpen());
    down();
    frames(1);
    EXPECT_EQ(label(roomView(24)), "a2");

    openZoom(24);
    EXPECT_EQ(label(closeUp(24)), "a3");
    dropOn(TelescopeLens, closeUp(24));
    EXPECT_TRUE(level()->flag(TelescopeLensFitted));
    EXPECT_FALSE(inPanel(TelescopeLens));
    EXPECT_FALSE(gateOpen());
    untilLabel(closeUp(24), "a5");
    EXPECT_TRUE(gateOpen());
    down();
    frames(1);
    EXPECT_EQ(label(roomView(24)), "a3");
    openZoom(24);
    EXPECT_EQ(label(closeUp(24)), "a5");
}

// A library close-up played with what it needs: its clue's flag set, the items it takes in the panel.
struct CloseUpCase {
    const char* name;
    int zoom;
    std::vector<int> flags;  // the clues it needs
    std::vector<int> items;  // in the panel beforehand; every one of them is used up
    bool trigger;            // its trigger opens it first
    std::vector<int> taps;   // buttons, switches or dials `c{k}`, in order
    int drop;                // the item dropped on it, or 0
    std::string done;        // the label it rests at when finished
    int flag;                // the flag it sets
    int handsOut;            // the item it offers, or 0
};
void PrintTo(const CloseUpCase& c, std::ostream* os) {
    *os << c.name;
}

class LibraryCloseUps : public Library, public ::testing::WithParamInterface<CloseUpCase> {};

// Each close-up opens with its clue's answer on its own buttons, dials or switches, or with its item dropped
// on it; the item it hands out can be tapped, and the room view shows the finished look afterwards.
TEST_P(LibraryCloseUps, FinishWithTheirClues) {
    const CloseUpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(toLibrary());
    for (int j : c.flags) level()->setFlag(j);
    for (int i : c.items) give({i});
    openZoom(c.zoom);
    if (c.trigger) tap(closeUp(c.zoom) + ".clickmc");
    frames(1);
    for (int k : c.taps) {
        tap(closeUp(c.zoom) + ".c" + std::to_string(k));
        wait(350);  // a silent sequence closes the input for 300 ms after each press
    }
    if (c.drop) dropOn(c.drop, closeUp(c.zoom));
    untilLabel(closeUp(c.zoom), c.done);
    EXPECT_TRUE(level()->flag(c.flag));
    EXPECT_TRUE(gateOpen());
    for (int i : c.items) EXPECT_FALSE(inPanel(i)) << "item " << i << " is still in the panel";

    std::string pickup = "obj" + std::to_string(c.handsOut) + "_0";
    if (c.handsOut) {
        pickUp(c.handsOut, closeUp(c.zoom));
        wait(600);
        EXPECT_TRUE(inPanel(c.handsOut)) << "the pickup could not be tapped";
    }
    down();
    frames(1);
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
    EXPECT_EQ(label(roomView(c.zoom)), "a2");
    if (c.handsOut) {
        EXPECT_FALSE(visible(roomView(c.zoom) + "." + pickup));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Room3, LibraryCloseUps,
    ::testing::Values(
        //          name           zoom flags                  items           trigger taps
        //          drop          done  flag set           hands out
        CloseUpCase{"Bookcase",    23, {DiaryOpened},         {Diary},        true,  {1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5},
                    0,            "a4", BookcaseSolved,    Screwdriver},
        CloseUpCase{"Candlestick", 25, {},                    {Candle},       false, {},
                    Candle,       "a5", CandleLit,         0},
        CloseUpCase{"SwitchPanel", 26, {RadioPowered},        {},             false, {2, 4, 6},
                    0,            "a3", WallSwitchesSet,   level1::Record},
        CloseUpCase{"Globe",       27, {EngravingMagnified},  {},             true,  {1, 1, 2, 3, 3, 3},
                    0,            "a4", GlobeDialsSet,     CogWheel},
        CloseUpCase{"DeskLamp",    28, {},                    {LightBulb},    false, {},
                    LightBulb,    "a3", LampLit,           0},
        CloseUpCase{"AirVent",     29, {},                    {Screwdriver},  false, {},
                    Screwdriver,  "a3", VentOpened,        PatchCable},
        CloseUpCase{"Alcove",      30, {},                    {Torch},        false, {},
                    Torch,        "a5", AlcoveLit,         0},
        CloseUpCase{"Chest",       31, {MusicBoxWound},       {},             true,  {1, 6, 11},
                    0,            "a4", ChestSwitchesSet,  PictureCard}),
    [](const ::testing::TestParamInfo<CloseUpCase>& p) { return std::string(p.param.name); });
// clang-format on

// The crowbar lies on the rug on every entry of the library, after the arrows and after a close, until it is
// taken; then it stays gone, in a continued game too.
TEST_F(Library, CrowbarIsOfferedOnEveryEntryUntilTaken) {
    ASSERT_NO_FATAL_FAILURE(toLibrary());
    auto offered = [&] { return visible(kCrowbar) && armed(kCrowbar); };
    EXPECT_TRUE(offered());
    reenter();
    EXPECT_TRUE(offered()) << "after the arrows";
    openZoom(28);
    down();
    frames(1);
    EXPECT_TRUE(offered()) << "after a close";

    pickUp(Crowbar, "Clip3");
    EXPECT_FALSE(visible(kCrowbar));
    wait(600);
    EXPECT_EQ(panel(), std::vector<int>{Crowbar});
    reenter();
    EXPECT_FALSE(visible(kCrowbar));
    EXPECT_FALSE(armed(kCrowbar));

    app->lifecycle.notifyDeactivate();
    ASSERT_NO_FATAL_FAILURE(restart());
    continueGame();
    ASSERT_EQ(room(), 3);
    EXPECT_FALSE(visible(kCrowbar));
    EXPECT_EQ(panel(), std::vector<int>{Crowbar});
}

}  // namespace
}  // namespace km::test

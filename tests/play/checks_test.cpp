// The checks of a running game catch what they are there for, on the fixture level: a gate left closed, a
// panel that shows other items than GME_ARRAY, a state the level could not continue, a slot on the device
// that is not what the game wrote or does not read back.
#include "tools/play/checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/level_engine.hpp"
#include "tests/engine/fixture/fixture_level.hpp"
#include "tests/engine/fixture/fixture_library.hpp"
#include "tools/scenario/session.hpp"
#include "tools/scenario/shell_game.hpp"
#include "tools/scenario/ways.hpp"

namespace km::play {
namespace {

// Into the fixture level's first room with the key in the panel, then left and entered again so its slot
// holds the game.
const std::string kIntoRoom = scenario::wayToLevel1() + R"(
tap @level.Play_level
tap @level.RightBtn
tap @room.obj1_0
wait 1000
tap @level.HOME_BTN
tap @level.HomeMc.hmeYesBtn
tap L1
until Loadpan_mc.label = a1 within 3000
tap @level.LOADBTN
wait 500
)";

struct Damage {
    const char* name;
    std::function<void(LevelEngine&, MemoryStore::Device& device)> apply;
    double thenWaitMs;
    const char* found;  // part of the fault; empty: no fault
};

class Checks : public ::testing::TestWithParam<Damage> {
protected:
    Checks() {
        std::string error;
        library = test::fixtureLibrary(&error);
        EXPECT_EQ(error, "");
    }

    // Runs the lines as one scenario under the checks; the fault of the first failing command, or "".
    std::string play(scenario::Session& session, const std::string& text) {
        auto parsed = scenario::parseScript(text, "checks");
        EXPECT_TRUE(parsed.script) << parsed.error.message;
        for (auto& cmd : parsed.script->commands)
            if (auto failed = session.step(cmd)) return failed->message;
        return "";
    }

    Library library;
    std::ostringstream out;
};

TEST_P(Checks, FindTheDamage) {
    scenario::Session session(library, scenario::shellStarter(test::makeFixtureLevel), std::nullopt, out,
                              false);
    GameChecks checks;
    session.setWatch(&checks);
    ASSERT_FALSE(session.start("checks"));
    ASSERT_EQ(play(session, kIntoRoom), "") << "the checks find fault with plain play";
    auto* level = dynamic_cast<LevelEngine*>(session.game().runningLevel());
    ASSERT_NE(level, nullptr);
    GetParam().apply(*level, *session.memoryDevice());
    std::string fault = play(session, "wait " + std::to_string(int(GetParam().thenWaitMs)));
    std::string found = GetParam().found;
    if (found.empty()) {
        EXPECT_EQ(fault, "");
    } else {
        EXPECT_NE(fault.find(found), std::string::npos) << "fault: " << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Play, Checks,
    ::testing::Values(
        Damage{"GateLeftClosed", [](LevelEngine& l, auto&) { l.DisabledFunc(); }, 11000, "input gate"},
        Damage{"GateClosedForAMoment", [](LevelEngine& l, auto&) { l.DisabledFunc(); }, 9000, ""},
        Damage{"PanelItemNeverTaken", [](LevelEngine& l, auto&) { l.GME_ARRAY.push_back(5); }, 0,
               "never taken"},
        Damage{"IconOnASlotItIsNotIn",
               [](LevelEngine& l, auto&) {
                   Clip& icon = l.GME_PAN_CLIP->at("md4");
                   Clip& marker = l.GME_PAN_CLIP->at("nn3");
                   icon.setPosition(marker.x(), marker.y());
               },
               0, "the panel shows item 4 on slot 3"},
        Damage{"IconOffItsSlot", [](LevelEngine& l, auto&) { l.GME_PAN_CLIP->at("md1").setX(10); }, 0,
               "does not show item 1 on slot 0"},
        Damage{
            "SlotChangedOnTheDevice",
            [](LevelEngine&, MemoryStore::Device& device) { device["Kestrelmoor-01"] = R"({"Score": 7})"; },
            0, "not what the game wrote"},
        Damage{"SlotUnreadable",
               [](LevelEngine&, MemoryStore::Device& device) { device["Kestrelmoor-01"] = "{"; }, 0,
               "does not read back"}),
    [](const auto& d) { return std::string(d.param.name); });

}  // namespace
}  // namespace km::play

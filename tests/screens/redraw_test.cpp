// The game's screens drawn as the desktop program draws them, only what changed since the last frame, are
// the same picture, pixel for pixel, as a full redraw: every frame of the loader's animation, of close-ups
// opening, closing and playing their animations, of the busiest screens, and of levels left and entered
// (their content let go and loaded again, maybe where the last was).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "levels/levels.hpp"
#include "platform/content/loader.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/renderer.hpp"
#include "tools/scenario/session.hpp"
#include "tools/scenario/shell_game.hpp"
#include "tools/scenario/ways.hpp"

namespace km {
namespace {

// As the game loads it: a level's content comes as the level is entered and goes as it is left.
ContentLibrary& content() {
    static ContentLibrary groups(KM_SOURCE_CONTENT_DIR, levelContentGroups());
    EXPECT_THAT(groups.faults(), ::testing::ElementsAre());
    return groups;
}

const std::string kToRoom1 = scenario::wayToLevel1() + "tap @level.Play_level\n";

struct Case {
    const char* name;
    std::string script;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RedrawTest : public ::testing::TestWithParam<Case> {};

// Every frame is brought up to date by one renderer and drawn whole by another; a stretched window (not
// 800x480) so that edges fall inside pixels.
TEST_P(RedrawTest, OnlyWhatChangedIsTheSamePictureAsAFullRedraw) {
    auto parsed = scenario::parseScript(GetParam().script, GetParam().name);
    ASSERT_TRUE(parsed.script) << parsed.error.line << ": " << parsed.error.message;
    std::ostringstream out;
    scenario::Session session(content(), scenario::shellStarter(gameLevels()), std::nullopt, out, false);
    Renderer incremental(content().library()), full(content().library());
    Image shown, whole;
    shown.width = whole.width = 720, shown.height = whole.height = 405;
    Matrix toImage = designToImage(shown.width, shown.height);
    int frames = 0, changed = 0, mismatched = 0;
    session.setFrameObserver([&](Stage& stage) {
        ++frames;
        if (!incremental.update(stage.root(), shown, toImage).empty()) ++changed;
        full.draw(stage.root(), whole, toImage);
        if (shown.pixels == whole.pixels) return;
        ++mismatched;
        for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
            if (shown.pixels[i] == whole.pixels[i]) continue;
            ADD_FAILURE() << "frame " << frames << " at " << stage.nowMs() << " ms: first difference at ("
                          << i % std::size_t(whole.width) << ", " << i / std::size_t(whole.width) << ")";
            break;
        }
    });
    auto outcome = session.run(*parsed.script);
    ASSERT_TRUE(outcome.passed) << "line " << outcome.line << ": " << outcome.message;
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(changed, 0) << "nothing moved: the case shows no animation";
    EXPECT_LT(changed, frames) << "every frame changed: the case shows no still frame";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RedrawTest,
    ::testing::Values(
        // The loader's rest and animation, the interstitial over it, the play page with its button held
        // down a while (drawn pressed), and the menus.
        Case{"menus", R"(
wait 3000
close-ad
press play_btn
wait 200
release
wait 300
tap next_btns
wait 300
)"},
        // The cupboard's doors and switches; its note flying into the panel; the room coming back.
        Case{"cupboard", kToRoom1 + R"(
tap @room.m6
tap @room.m6.m6_1.clickmc
until @room.m6.m6_1.label = a3 within 1000
tap @room.m6.m6_1.c1
tap @room.m6.m6_1.c2
tap @room.m6.m6_1.c3
tap @room.m6.m6_1.c4
until @room.m6.m6_1.label = a5 within 1000
tap @room.m6.m6_1.obj1_0
wait 700
tap @level.DownBtn
wait 300
)"},
        // The automaton's bird going round, the busiest close-up of the workshop, and the score ticking.
        Case{"automaton-and-switchboard", kToRoom1 + R"(
tap @room.m9
wait 2500
tap @level.DownBtn
tap @level.RightBtn
wait 300
tap @room.m20
wait 1200
)"},
        // Level 1 left through the home dialog and entered again, then level 2 after its unlock.
        Case{"levels-left-and-entered", kToRoom1 + R"(
tap @level.RightBtn
wait 300
tap @level.HOME_BTN
tap @level.HomeMc.hmeYesBtn
tap L1
until Loadpan_mc.label = a1 within 3000
tap @level.Play_level
wait 300
tap @level.HOME_BTN
tap @level.HomeMc.hmeYesBtn
tap L2
tap level_ad.levelYes
wait 1000
tap L2
until Loadpan_mc.label = a1 within 3000
tap @level.Play_level
wait 300
)"}),
    [](const ::testing::TestParamInfo<Case>& c) {
        std::string n = c.param.name;
        for (char& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

}  // namespace
}  // namespace km

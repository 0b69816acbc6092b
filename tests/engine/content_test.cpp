// The fixture level's content fits what the engine and its scripts address; the check names what is missing.
#include "tests/engine/engine_test.hpp"

namespace km::test {
namespace {

class Content : public EngineTest {};

TEST_F(Content, TheFixtureLevelHasEverythingItsCodeAddresses) {
    startLevel();
    EXPECT_EQ(level()->contentProblems(), std::vector<std::string>{});
}

TEST_F(Content, WhatTheContentLacksIsNamedWithItsPath) {
    levelDef = [] {
        LevelDef d = fixtureDef();
        d.GME_TOTAL = 14;                                                   // an item without an icon
        d.OBJECT_PROC_ARR[1] = row(1, 1, 1, 1, row(1), row(3), row("a9"));  // a label the coin box lacks
        d.rooms[2].pickups = {12};  // a pickup that does not lie in the hall
        return d;
    };
    startLevel();
    auto problems = level()->contentProblems();
    auto names = [&](const std::string& part) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](auto& p) { return p.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(names("CONT_MC: no child md14")) << ::testing::PrintToString(problems);
    EXPECT_TRUE(names("m3_1: no label \"a9\"")) << ::testing::PrintToString(problems);
    EXPECT_TRUE(names("Clip2: no child obj12_0")) << ::testing::PrintToString(problems);
}

}  // namespace
}  // namespace km::test

// The game's content as the game loads it: the shell's and the shared level UI from the start, each level's
// group alone over them as the player enters the level, which is how the game finds a level placing
// another level's symbols (loading everything at once, as the content tests do, would not).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "levels/levels.hpp"
#include "platform/content/loader.hpp"

namespace km {
namespace {

TEST(GameContentGroups, TheStartHoldsNoLevelAndEachLevelLoadsAloneOverIt) {
    ContentLibrary content(KM_SOURCE_CONTENT_DIR, levelContentGroups());
    ASSERT_THAT(content.faults(), ::testing::ElementsAre());
    const Library& lib = content.library();
    EXPECT_TRUE(lib.find("Main") && lib.sounds.count("Button"));
    Log log;
    std::vector<std::string> errors;
    log.setSink([&](LogLevel level, const std::string& m) {
        if (level == LogLevel::ContentError) errors.push_back(m);
    });
    content.reportTo(&log);
    for (int n = 1; n <= 3; ++n) {
        std::string clip = "Level" + std::to_string(n) + "Clip";
        EXPECT_FALSE(lib.find(clip)) << "loaded from the start";
        ContentGroups::Hold hold = content.hold("level" + std::to_string(n));
        EXPECT_TRUE(hold && lib.find(clip)) << "level " << n;
    }
    EXPECT_THAT(errors, ::testing::ElementsAre());
}

}  // namespace
}  // namespace km

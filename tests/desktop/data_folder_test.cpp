/*
 * Checks where userDataFolder puts the game's data for different environments. The variables come
 * through a lookup function passed in, so the tests neither read nor change the real environment.
 */
#include "platform/sdl/data_folder.hpp"

#include <gtest/gtest.h>

#include <map>

namespace km {
namespace {

TEST(DataFolderTest, FollowsTheXdgBaseDirectoryRules) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string want;
    };
    const std::vector<Case> cases = {
        {{{"XDG_DATA_HOME", "/data/xdg"}, {"HOME", "/home/ann"}}, "/data/xdg/kestrelmoor"},
        {{{"HOME", "/home/ann"}}, "/home/ann/.local/share/kestrelmoor"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ann"}}, "/home/ann/.local/share/kestrelmoor"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {{{"XDG_DATA_HOME", "rel/data"}, {"HOME", "/home/ann"}}, "/home/ann/.local/share/kestrelmoor"},
    };
    for (const auto& c : cases) {
        auto folder = userDataFolder("kestrelmoor", [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            // A missing name gives nullptr and an empty value gives "", so the unset and the empty
            // XDG_DATA_HOME are separate cases.
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(folder->string(), c.want);
    }
}

TEST(DataFolderTest, WithoutHomeFallsBackToTheAccountsHomeFolder) {
    // With every variable missing, the start of the path depends on the account running the test,
    // so only its absolute form and its share/kestrelmoor ending are checked.
    auto folder = userDataFolder("kestrelmoor", [](const char*) -> const char* { return nullptr; });
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_EQ(folder->filename(), "kestrelmoor");
    EXPECT_EQ(folder->parent_path().filename(), "share");
}

}  // namespace
}  // namespace km

// The shell's part of the content contract: every clip, label and sound the shell addresses is where the
// code looks for it, as the code sees it (instantiated through a stage, not read from the data).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content/loader.hpp"
#include "platform/display/stage.hpp"

namespace km {
namespace {

const Library& gameLibrary() {
    static const LoadResult loaded = loadLibrary(KM_SOURCE_CONTENT_DIR);
    if (!loaded.library) ADD_FAILURE() << loaded.error;
    static const Library empty;
    return loaded.library ? *loaded.library : empty;
}

// The clip at a dot path below `root`, or null.
ClipPtr find(const ClipPtr& root, const std::string& path) {
    ClipPtr c = root;
    size_t start = 0;
    while (c && start <= path.size()) {
        size_t dot = path.find('.', start);
        c = c->child(path.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return c;
}

TEST(ShellContent, LoadsWithTheButtonSound) {
    const Library& lib = gameLibrary();
    ASSERT_TRUE(lib.find("Main"));
    EXPECT_TRUE(lib.sounds.count("Button"));
}

struct Screen {
    std::string label;
    std::vector<std::string> clips;
    std::vector<std::pair<std::string, std::vector<std::string>>> labels;  // clip -> labels it must have
};

TEST(ShellContent, EveryScreenHoldsWhatTheShellAddresses) {
    const std::vector<Screen> screens = {
        {"a1",
         {"mainloadmc", "ext_level.exYes", "ext_level.exNo"},
         {{"mainloadmc", {"a1", "a2", "a3", "a4", "a5"}}}},
        {"a2", {"play_btn", "rateBtn", "ext_level"}, {}},
        {"a3", {"PrivacyClip", "next_btns", "rateBtn", "ext_level"}, {}},
        {"a4", {"L1", "L2", "L3", "level_ad.levelYes", "level_ad.levelNo", "ext_level"}, {}},
        {"a5",
         {"StartGameMc.MainGameMc1", "Loadpan_mc", "nMc.ins", "ext_level"},
         {{"StartGameMc", {"a1", "a2", "a3"}},
          {"Loadpan_mc", {"a1", "a2", "a3", "a4"}},
          {"nMc", {"a1", "a2"}},
          {"nMc.ins", {"a1", "a2", "a3", "a4"}}}},
    };
    Stage stage(gameLibrary());
    ClipPtr main = stage.create("Main");
    for (const Screen& s : screens) {
        SCOPED_TRACE("screen " + s.label);
        main->gotoAndStop(s.label);
        for (const std::string& path : s.clips) EXPECT_TRUE(find(main, path)) << path;
        for (const auto& [path, labels] : s.labels) {
            ClipPtr c = find(main, path);
            ASSERT_TRUE(c) << path;
            for (const std::string& l : labels) EXPECT_TRUE(c->frameOf(l)) << path << " lacks " << l;
        }
    }
    EXPECT_EQ(stage.log().contentErrors(), 0);
}

TEST(ShellContent, LevelButtonsHaveAnOpenAndALockedLook) {
    Stage stage(gameLibrary());
    ClipPtr main = stage.create("Main");
    main->gotoAndStop("a4");
    for (const char* name : {"L1", "L2", "L3"}) EXPECT_EQ(main->at(name).totalFrames(), 2) << name;
}

// Each open card shows its own level's picture, LevelThumb{n}, and a locked card shows none.
TEST(ShellContent, EachOpenLevelCardShowsItsOwnLevelsPicture) {
    Stage stage(gameLibrary());
    ClipPtr main = stage.create("Main");
    main->gotoAndStop("a4");
    auto thumbsOn = [](const Clip& card) {
        std::vector<std::string> names;
        for (const auto& child : card.children())
            if (child->symbol() && child->symbol()->name.rfind("LevelThumb", 0) == 0)
                names.push_back(child->symbol()->name);
        return names;
    };
    for (int n = 1; n <= 3; ++n) {
        Clip& card = main->at("L" + std::to_string(n));
        card.gotoAndStop(1);
        EXPECT_EQ(thumbsOn(card), std::vector<std::string>{"LevelThumb" + std::to_string(n)}) << "L" << n;
        card.gotoAndStop(2);
        EXPECT_TRUE(thumbsOn(card).empty()) << "L" << n << " locked";
    }
    EXPECT_EQ(stage.log().contentErrors(), 0);
}

// The shell pauses the curtain only on its running span, frames 2 to 75, and rests it on frame 1.
TEST(ShellContent, CurtainRunsFromFrame2To75) {
    Stage stage(gameLibrary());
    ClipPtr curtain = stage.create("ShellCurtain");
    EXPECT_EQ(curtain->frameOf("a1"), 1);
    EXPECT_EQ(curtain->frameOf("a2"), 2);
    EXPECT_EQ(curtain->frameOf("a4"), 76);
}

// Each frame n of the level holder holds the clip of level n, which starts on its play page.
TEST(ShellContent, LevelHolderFrameNHoldsLevelN) {
    Stage stage(gameLibrary());
    ClipPtr holder = stage.create("ShellLevelHolder");
    for (int n = 1; n <= 3; ++n) {
        holder->gotoAndStop(n);
        ClipPtr level = holder->child("MainGameMc" + std::to_string(n));
        ASSERT_TRUE(level) << n;
        EXPECT_EQ(level->currentLabel(), "PLAYPAGE");
        for (const char* l : {"a1", "a2", "a3", "FinalPage"}) EXPECT_TRUE(level->frameOf(l)) << n << " " << l;
    }
}

}  // namespace
}  // namespace km

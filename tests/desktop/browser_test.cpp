#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/display/log.hpp"
#include "platform/sdl/xdg_browser.hpp"

namespace km {
namespace {

TEST(BrowserTest, OpensOnlyHttpAndHttpsAddressesAsOneArgumentOfXdgOpen) {
    struct Case {
        std::string url;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"https://kestrelmoor.example.org/walkthrough/level-2", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/a?b=1#c", true},
        // Characters a shell would act on are only characters of the one argument.
        {"https://example.org/a;b&c|d$(touch${IFS}x)`id`'\"", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"--help", false},
        {"http://", false},
        {"https:///path", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--new-window", false},
        {"https://example.org/\x7f", false},
        {"", false},
        {"example.org", false},
    };
    for (const auto& c : cases) {
        // Made anew for each address, so the count of 0 or 1 belongs to that case alone.
        Log log;
        std::vector<std::vector<std::string>> spawned;
        XdgBrowser browser(log, [&](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            // Reporting success here means a warning can only come from the address being refused.
            return true;
        });
        browser.open(c.url);
        if (c.opened) {
            EXPECT_EQ(spawned, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}})) << c.url;
            EXPECT_EQ(log.warnings(), 0) << c.url;
        } else {
            EXPECT_TRUE(spawned.empty()) << c.url;
            EXPECT_EQ(log.warnings(), 1) << c.url;
        }
    }
}

TEST(BrowserTest, AFailedStartIsLoggedAndIgnored) {
    Log log;
    XdgBrowser browser(log, [](const std::vector<std::string>&) { return false; });
    browser.open("https://example.org/");
    EXPECT_EQ(log.warnings(), 1);
}

bool waitForFile(const std::filesystem::path& p) {
    // Up to 500 waits of 10 ms, about 5 seconds; the check after the loop catches a file made
    // during the last wait.
    for (int i = 0; i < 500 && !std::filesystem::exists(p); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::filesystem::exists(p);
}

TEST(BrowserTest, SpawnRunsTheProgramWithoutAShellAndLeavesNoChildBehind) {
    auto dir = std::filesystem::path(::testing::TempDir()) / ("km-spawn-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Through a shell this name would run a command and split into several files.
    auto file = dir / "a b;touch c$(touch d)";
    // The started program runs on its own, so the file may appear only after this returns.
    ASSERT_TRUE(spawnDetached({"touch", file.string()}));
    EXPECT_TRUE(waitForFile(file));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{file.filename().string()});

    // A program that does not exist is not an error of the game.
    EXPECT_TRUE(spawnDetached({"km-no-such-program-anywhere"}));
    EXPECT_FALSE(spawnDetached({}));
    // Nothing is left for this process to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace km

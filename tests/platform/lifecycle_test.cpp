// What a host's reports become: the notices in their order, and the back key's own action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/services.hpp"

namespace km {
namespace {

// Listens to four of the signals of a Lifecycle and records their names in `notices`, so that the
// order can be compared as one list. The notify calls play the host. The key test makes a
// Lifecycle of its own for each case and looks at whether an exit was requested.
class LifecycleTest : public ::testing::Test {
protected:
    LifecycleTest() {
        for (auto [signal, name] : {std::pair{&lifecycle.deactivated, "deactivated"},
                                    {&lifecycle.activated, "activated"},
                                    {&lifecycle.stageActivated, "stageActivated"},
                                    {&lifecycle.invoked, "invoked"}}) {
            // The name is copied into the handler, which outlives this loop.
            signal->connect(owner, "test", [this, n = std::string(name)] { notices.push_back(n); });
        }
    }

    Library library;
    Stage stage{library};
    Lifecycle lifecycle{stage};
    Owner owner;
    std::vector<std::string> notices;
};

TEST_F(LifecycleTest, EachReportIsItsNoticesInTheDevicesOrder) {
    lifecycle.notifyStart();
    lifecycle.notifyDeactivate();
    lifecycle.notifyActivate();
    // The start gives the first two notices, the deactivation one and the activation the last two.
    EXPECT_EQ(notices, (std::vector<std::string>{"invoked", "activated", "deactivated", "stageActivated",
                                                 "activated"}));
    EXPECT_FALSE(lifecycle.exitRequested());
}

TEST_F(LifecycleTest, OnlyABackKeyThatTheGameLeftAloneExits) {
    struct Case {
        Key key;
        bool prevent;
        bool exits;
    };
    for (auto c : {Case{Key::Back, false, true}, Case{Key::Back, true, false}, Case{Key::Menu, false, false},
                   Case{Key::Search, false, false}}) {
        // A new object for each case, so that an exit requested by one cannot show up in the next.
        Lifecycle fresh(stage);
        std::vector<Key> seen;
        fresh.keyPressed.connect(owner, "game", [&](KeyEvent& e) {
            seen.push_back(e.key);
            if (c.prevent) e.preventDefault();
        });
        fresh.notifyKey(c.key);
        EXPECT_EQ(seen, std::vector<Key>{c.key});
        EXPECT_EQ(fresh.exitRequested(), c.exits);
    }
}

}  // namespace
}  // namespace km

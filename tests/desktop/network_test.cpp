#include <gtest/gtest.h>
#include <net/if.h>

#include "platform/display/stage.hpp"
#include "platform/sdl/system_network.hpp"

namespace km {
namespace {

constexpr unsigned kUp = IFF_UP, kRunning = IFF_RUNNING, kLoopback = IFF_LOOPBACK;

TEST(NetworkTest, ClassifiesTheSystemListOfInterfaces) {
    // As getifaddrs lists them: one entry per interface and address family.
    std::vector<InterfaceEntry> fixture = {
        {"lo", kLoopback | kUp | kRunning},  // packet
        {"enp3s0", kUp | kRunning},          // packet
        {"wlp2s0", kUp},                     // packet: up, but not associated
        {"docker0", 0},                      // packet: down
        {"lo", kLoopback | kUp | kRunning},  // inet
        {"enp3s0", kUp | kRunning},          // inet
        {"wlp2s0", kUp},                     // inet6
        {"tun0", kRunning},                  // running but switched off
    };
    auto list = classifyInterfaces(fixture);
    std::vector<std::pair<std::string, bool>> got;
    for (auto& i : list) got.emplace_back(i.name, i.active);
    std::vector<std::pair<std::string, bool>> want = {
        {"enp3s0", true}, {"wlp2s0", false}, {"docker0", false}, {"tun0", false}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(classifyInterfaces({{"lo", kLoopback | kUp | kRunning}}).empty());
}

TEST(NetworkTest, ReadsTheRealSystemList) {
    auto entries = readSystemInterfaces();
    ASSERT_TRUE(entries.has_value());
    for (auto& i : classifyInterfaces(*entries)) EXPECT_NE(i.name, "lo");
}

struct ScriptedSystem {
    std::optional<std::vector<InterfaceEntry>> list = std::vector<InterfaceEntry>{{"eth0", kUp | kRunning}};
    SystemNetwork::Reader reader() {
        return [this] { return list; };
    }
};

TEST(NetworkTest, PollSendsTheChangeNoticeOnlyWhenTheSetOrAStateChanges) {
    Library library;
    Stage stage(library);
    ScriptedSystem system;
    SystemNetwork network(stage, SystemNetwork::Mode::Auto, system.reader());
    Owner owner;
    std::vector<double> notices;
    network.changed.connect(owner, "t", [&] { notices.push_back(stage.nowMs()); });

    stage.advanceMs(4100);  // two polls, nothing changed
    EXPECT_TRUE(notices.empty());

    using Entries = std::vector<InterfaceEntry>;
    system.list = Entries{{"eth0", kUp}};  // cable pulled: same set, state changed
    stage.advanceMs(2000);
    system.list = Entries{{"eth0", kUp}, {"wlan0", kUp | kRunning}};  // an interface appears
    stage.advanceMs(2000);
    system.list =
        Entries{{"eth0", kUp}, {"wlan0", kUp | kRunning}, {"wlan0", kUp | kRunning}};  // listed twice
    stage.advanceMs(2000);
    system.list = std::nullopt;  // the list cannot be read
    stage.advanceMs(2000);
    EXPECT_EQ(notices, (std::vector<double>{6000, 8000, 12000}));
    EXPECT_FALSE(network.interfaces().has_value());
}

TEST(NetworkTest, ForcedModesReportOneInterfaceAndNeverChange) {
    Library library;
    Stage stage(library);
    ScriptedSystem system;
    for (auto [mode, active] :
         {std::pair{SystemNetwork::Mode::Online, true}, {SystemNetwork::Mode::Offline, false}}) {
        SystemNetwork network(stage, mode, system.reader());
        Owner owner;
        int notices = 0;
        network.changed.connect(owner, "t", [&] { ++notices; });
        system.list = std::nullopt;
        stage.advanceMs(5000);
        auto list = network.interfaces();
        ASSERT_TRUE(list.has_value());
        ASSERT_EQ(list->size(), 1u);
        // Offline is an inactive interface, not an empty list (which would leave the last reading standing).
        EXPECT_EQ((*list)[0].active, active);
        EXPECT_EQ(notices, 0);
    }
}

}  // namespace
}  // namespace km

// The device's network as the desktop sees it: the interfaces of getifaddrs without the loopback, each
// active while it is up and running. A poll every 2 s sends the change notice when the set of interfaces or
// the state of one of them changed. For play without a network the reading can be forced online or offline.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/services.hpp"
#include "platform/display/stage.hpp"

namespace km {

// One entry of the system's list: an interface appears once per address family, with the same flags.
struct InterfaceEntry {
    std::string name;
    unsigned flags = 0;  // IFF_* of <net/if.h>
};

// The interfaces in the order the system lists them, each once, loopbacks left out.
std::vector<NetworkInterface> classifyInterfaces(const std::vector<InterfaceEntry>& entries);

// The system's list from getifaddrs, or nullopt when it cannot be read.
std::optional<std::vector<InterfaceEntry>> readSystemInterfaces();

class SystemNetwork : public Network {
public:
    enum class Mode { Auto, Online, Offline };
    static constexpr double kPollMs = 2000;
    using Reader = std::function<std::optional<std::vector<InterfaceEntry>>()>;

    SystemNetwork(Stage& stage, Mode mode, Reader reader = readSystemInterfaces);

    // Forced online: one active interface; forced offline: one inactive interface (an empty list would
    // leave the game's last reading standing).
    std::optional<std::vector<NetworkInterface>> interfaces() override;

private:
    void poll();
    bool sameAsLast(const std::optional<std::vector<NetworkInterface>>& now) const;

    Mode mode_;
    Reader reader_;
    std::optional<std::vector<NetworkInterface>> last_;
    Timer poll_;
};

}  // namespace km

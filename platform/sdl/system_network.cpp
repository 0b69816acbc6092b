/*
 * Reduces raw address entries to one record per interface name and compares successive readings to
 * detect a change. In Auto mode the constructor takes a first reading as the baseline before it
 * starts the timer, so the initial state sends no notice. A forced mode returns a fixed list and
 * leaves the timer stopped.
 */
#include "platform/sdl/system_network.hpp"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>

namespace km {

std::vector<NetworkInterface> classifyInterfaces(const std::vector<InterfaceEntry>& entries) {
    std::vector<NetworkInterface> out;
    for (const auto& e : entries) {
        if (e.flags & IFF_LOOPBACK) continue;
        bool active = (e.flags & IFF_UP) && (e.flags & IFF_RUNNING);
        auto same =
            std::find_if(out.begin(), out.end(), [&](const NetworkInterface& i) { return i.name == e.name; });
        if (same == out.end()) {
            out.push_back({e.name, active});
        } else {
            // Entries of one name are merged with OR: eth0 listed as down, then as up and running,
            // gives one active eth0 in its first position.
            same->active = same->active || active;
        }
    }
    return out;
}

std::optional<std::vector<InterfaceEntry>> readSystemInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::vector<InterfaceEntry> out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (i->ifa_name) out.push_back({i->ifa_name, i->ifa_flags});
    }
    freeifaddrs(list);
    return out;
}

SystemNetwork::SystemNetwork(Stage& stage, Mode mode, Reader reader)
    : mode_(mode), reader_(std::move(reader)), poll_(stage, "network poll", kPollMs, 0, [this] { poll(); }) {
    if (mode_ != Mode::Auto) return;
    last_ = interfaces();
    poll_.start();
}

std::optional<std::vector<NetworkInterface>> SystemNetwork::interfaces() {
    switch (mode_) {
        case Mode::Online:
            return std::vector<NetworkInterface>{{"forced-online", true}};
        case Mode::Offline:
            return std::vector<NetworkInterface>{{"forced-offline", false}};
        case Mode::Auto:
            break;
    }
    auto entries = reader_();
    if (!entries) return std::nullopt;
    return classifyInterfaces(*entries);
}

bool SystemNetwork::sameAsLast(const std::optional<std::vector<NetworkInterface>>& now) const {
    // A failed reading is a state of its own: going from a list to nullopt or back is a change,
    // two failures in a row are not.
    if (now.has_value() != last_.has_value()) return false;
    if (!now) return true;
    // Compared in order and by length, so a mere reordering also counts as a change.
    return std::equal(now->begin(), now->end(), last_->begin(), last_->end(),
                      [](const NetworkInterface& a, const NetworkInterface& b) {
                          return a.name == b.name && a.active == b.active;
                      });
}

void SystemNetwork::poll() {
    auto now = interfaces();
    if (sameAsLast(now)) return;
    // Stored before the notice, so the next poll compares against this reading.
    last_ = std::move(now);
    changed.emit();
}

}  // namespace km

// Scriptable fakes of the device services, for tests and the headless scenario runner.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/services.hpp"

namespace km {

class FakeNetwork : public Network {
public:
    std::optional<std::vector<NetworkInterface>> interfaces() override { return list; }
    // Online: one active interface; offline: one inactive interface.
    void setOnline(bool online) { list = std::vector<NetworkInterface>{{"wlan0", online}}; }
    std::optional<std::vector<NetworkInterface>> list = std::vector<NetworkInterface>{{"wlan0", true}};
};

class FakeBrowser : public Browser {
public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

class FakeSound : public Sound {
public:
    void play(const std::string& name) override { played.push_back(name); }
    void stopAll() override { ++stops; }
    std::vector<std::string> played;
    int stops = 0;
};

// Content that was loaded whole: every group is in, and a hold only notes what was asked for.
class FakeContent : public ContentGroups {
public:
    Hold hold(const std::string& group) override {
        held.push_back(group);
        return std::make_shared<int>(0);
    }
    std::vector<std::string> held;  // in the order asked
};

}  // namespace km

// The recorder behind `kestrelmoor --record FILE.scn`: it writes what the player did as a scenario that
// kestrelmoor-scenario replays to the same state, so a report of a fault comes with the way to reproduce
// it. First the device the app started on (`device` lines: advertising, network, the saved records), then
// every input the host delivered and every notice of the network and the advertising, each as the command
// that delivers it again, with `wait` for the game time between them. Each line is flushed as it is
// written: a session that crashed is recorded up to the crash.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/stage.hpp"
#include "platform/services/ads_simulated.hpp"
#include "platform/services/services.hpp"

namespace km::scenario {

class Recorder : public InputWatcher {
public:
    struct Device {
        SimulatedAds::Settings ads;
        bool online = true;
        std::vector<std::pair<std::string, std::string>> records;  // name, the JSON text of its data
    };

    // Writes the head of the scenario; `network` and `ads` are watched for their notices from then on.
    Recorder(std::ostream& out, Stage& stage, const Device& device, Network& network, SimulatedAds& ads);

    // InputWatcher
    void pointerDown(Point at) override;
    void pointerMove(Point at) override;
    void pointerUp(Point at) override;
    void key(Key key) override;
    void deactivated() override;
    void activated() override;

    // The app ends: the time since the last input passes too, so a replay ends where the app did.
    void finish();

    // How the network's reading counts for the game: online with an active interface, offline with none;
    // an empty or unreadable list leaves the last reading standing.
    static bool onlineAfter(const std::optional<std::vector<NetworkInterface>>& list, bool before);

private:
    void write(const std::string& command);
    void moveTo(Point at);  // when the pointer is elsewhere

    std::ostream& out_;
    Stage& stage_;
    Network& network_;
    Micros last_ = 0;  // the game time of the last line
    bool online_;
    Owner owner_;
};

// Numbers as the scenario language reads them back to the same double; milliseconds from microseconds.
std::string numberText(double v);
std::string millisecondsText(Micros us);
// A string the tokenizer reads back as it was (`"` and `\` escaped).
std::string quoted(const std::string& s);

}  // namespace km::scenario

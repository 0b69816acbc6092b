/*
 * Writes a play session as lines that the script parser accepts. The constructor writes the device
 * lines and subscribes to network and ad notices; after that, inputs and notices all pass through
 * write(), which puts a `wait` before a command when time has passed since last_. moveTo compares
 * with the stage's own pointer, so the recorder has to hear of an input before the stage moves
 * that pointer.
 */
#include "tools/scenario/recorder.hpp"

#include <charconv>
#include <iterator>

#include "km_settings.hpp"
#include "tools/scenario/words.hpp"

namespace km::scenario {

// to_chars gives the shortest text that reads back as the same double, which fits well within 32
// characters.
std::string numberText(double v) {
    char buffer[32];
    auto [end, ec] = std::to_chars(std::begin(buffer), std::end(buffer), v);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

std::string millisecondsText(Micros us) {
    std::string ms = std::to_string(us / 1000);
    if (Micros rest = us % 1000) {
        // Adding 1000 keeps the leading zeros: for 1005 us the rest 5 becomes "1005", then "005",
        // and the result is "1.005". A rest of 500 is trimmed to "5".
        std::string fraction = std::to_string(1000 + rest).substr(1);  // three digits
        fraction.erase(fraction.find_last_not_of('0') + 1);
        ms += "." + fraction;
    }
    return ms;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool Recorder::onlineAfter(const std::optional<std::vector<NetworkInterface>>& list, bool before) {
    if (!list || list->empty()) return before;
    for (auto& i : *list)
        if (i.active) return true;
    return false;
}

Recorder::Recorder(std::ostream& out, Stage& stage, const Device& device, Network& network, SimulatedAds& ads)
    : out_(out), stage_(stage), network_(network), last_(stage.now()), online_(device.online) {
    out_ << "# Recorded by kestrelmoor " << settings::kVersion << "; replay with kestrelmoor-scenario FILE.\n"
         << "device ads " << wordOf(kAdsModeWords, device.ads.mode) << " " << numberText(device.ads.fillRate)
         << " " << numberText(device.ads.loadDelayMs) << "\n"
         << "device network " << (device.online ? "online" : "offline") << "\n";
    for (auto& [name, data] : device.records) out_ << "device record " << name << " " << quoted(data) << "\n";
    out_.flush();
    network_.changed.connect(owner_, "record", [this] {
        // Updated before the write, as an empty or unreadable list falls back on it. The line is
        // written even when the reading has not changed.
        online_ = onlineAfter(network_.interfaces(), online_);
        write(online_ ? "network online" : "network offline");
    });
    ads.closed.connect(owner_, "record", [this] { write("close-ad"); });
}

void Recorder::write(const std::string& command) {
    if (stage_.now() > last_) out_ << "wait " << millisecondsText(stage_.now() - last_) << "\n";
    last_ = stage_.now();
    out_ << command << "\n";
    out_.flush();
}

void Recorder::moveTo(Point at) {
    if (at.x != stage_.pointer().x || at.y != stage_.pointer().y)
        write("move " + numberText(at.x) + " " + numberText(at.y) + " 0");
}

void Recorder::pointerDown(Point at) {
    write("pressat " + numberText(at.x) + " " + numberText(at.y));
}

void Recorder::pointerMove(Point at) {
    moveTo(at);
}

void Recorder::pointerUp(Point at) {
    // `release` carries no position, so a pointer that ended elsewhere needs its own `move` first;
    // `pressat` names its point and needs none.
    moveTo(at);
    write("release");
}

void Recorder::key(Key key) {
    write("key " + std::string(wordOf(kKeyWords, key)));
}

void Recorder::deactivated() {
    write("deactivate");
}

void Recorder::activated() {
    write("activate");
}

void Recorder::finish() {
    if (stage_.now() > last_) out_ << "wait " << millisecondsText(stage_.now() - last_) << "\n";
    last_ = stage_.now();
    out_ << "# the app ended here\n";
    out_.flush();
}

}  // namespace km::scenario

/*
 * Turns the program's arguments into an Options value or a one-line error, and builds the help
 * text, both from a single table. The parser finds an argument's row by name, settles where its
 * value comes from and hands the text to the row's own function, which checks and stores it. The
 * first bad argument ends the parsing. Nothing here prints or exits: the caller must look at the
 * error before using the options.
 */
#include "app/options.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>

namespace km {
namespace {

// One row of the table. A non-null value marks the option as needing one and is also the
// placeholder shown in help and errors. The function of a flag must return true, because the
// bad-value message appends that placeholder, which is null for a flag.
struct Option {
    const char* name;
    const char* value;  // null: a flag without a value
    const char* help;
    // Reads the value into the options; false when it is not a valid value.
    std::function<bool(Options&, const std::string&)> apply;
};

// The whole text must be one finite number: "400ms" fails because reading stops at the m, and
// "inf" and "nan" parse but fail isfinite. On such a failure out may already have been changed.
bool number(const std::string& text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Trailing text and values outside int's range are refused; negative numbers pass, so the caller
// checks the range.
bool integer(const std::string& text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Built on the first call and kept for the program's life, so the parser can hold a pointer to a
// row. The help lists the rows in this order.
const std::vector<Option>& table() {
    static const std::vector<Option> options = {
        {"--help", nullptr, "show this help and exit",
         [](Options& o, const std::string&) { return o.help = true; }},
        {"--version", nullptr, "show the version and exit",
         [](Options& o, const std::string&) { return o.version = true; }},
        {"--fullscreen", nullptr, "start in fullscreen (F11 switches while playing)",
         [](Options& o, const std::string&) { return o.fullscreen = true; }},
        {"--size", "WxH", "window size in pixels (default 1200x720, at most the pixels of 7680x4320)",
         [](Options& o, const std::string& v) {
             // Splits at the first x: "1200x720x2" leaves "720x2" for the height, which integer
             // refuses.
             auto x = v.find('x');
             if (x == std::string::npos) return false;
             int w = 0, h = 0;
             if (!integer(v.substr(0, x), w) || !integer(v.substr(x + 1), h)) return false;
             // The frame is drawn in memory at the window's size: an 8K screen's worth at most.
             if (w < 80 || h < 48 || w > 7680 || h > 7680 || std::int64_t(w) * h > 7680 * 4320) return false;
             // Reached only after the checks, so a refused size changes nothing. 4320x7680 gets
             // here with 33177600 pixels; 7680x7680 does not, with 58982400.
             o.width = w, o.height = h;
             return true;
         }},
        {"--data-dir", "DIR", "keep the saved games in DIR (default $XDG_DATA_HOME/kestrelmoor)",
         [](Options& o, const std::string& v) {
             if (v.empty()) return false;
             o.dataDir = v;
             return true;
         }},
        {"--network", "auto|online|offline", "read the network (default), or play as if online or offline",
         [](Options& o, const std::string& v) {
             static const std::map<std::string, SystemNetwork::Mode> modes = {
                 {"auto", SystemNetwork::Mode::Auto},
                 {"online", SystemNetwork::Mode::Online},
                 {"offline", SystemNetwork::Mode::Offline}};
             auto it = modes.find(v);
             if (it == modes.end()) return false;
             o.network = it->second;
             return true;
         }},
        {"--ads", "simulated|off", "simulated advertisements (default), or a device without advertising",
         [](Options& o, const std::string& v) {
             if (v != "simulated" && v != "off") return false;
             o.ads = v == "simulated";
             return true;
         }},
        {"--ad-delay", "MS", "time a simulated ad takes to load (default 400)",
         [](Options& o, const std::string& v) { return number(v, o.adDelayMs) && o.adDelayMs >= 0; }},
        {"--ad-fill", "P", "share of simulated ad loads that find an ad, 0 to 1 (default 1)",
         [](Options& o, const std::string& v) {
             return number(v, o.adFill) && o.adFill >= 0 && o.adFill <= 1;
         }},
        {"--quit-after", "MS", "testing aid: close the window MS ms after the first frame is drawn",
         [](Options& o, const std::string& v) {
             // Zero is a valid time, distinct from the empty optional that means the option was
             // not given.
             double ms = 0;
             if (!number(v, ms) || ms < 0) return false;
             o.quitAfterMs = ms;
             return true;
         }},
        {"--record", "FILE.scn", "write what the player does to FILE.scn, a scenario that replays it",
         [](Options& o, const std::string& v) {
             if (v.empty()) return false;
             o.record = v;
             return true;
         }},
        {"--verbose", nullptr, "also print debug lines (advertising notices and the like)",
         [](Options& o, const std::string&) { return o.verbose = true; }},
    };
    return options;
}

}  // namespace

// A repeated option overwrites the earlier value, so the last one wins. No arguments give the
// defaults and an empty error.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions out;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        auto eq = name.find('=');
        // The first equals sign splits name from value, so "--data-dir=/a=b" gives "/a=b".
        bool inlineValue = name.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) value = name.substr(eq + 1), name.resize(eq);
        const Option* option = nullptr;
        for (const auto& o : table()) {
            if (name == o.name) option = &o;
        }
        if (!option) {
            out.error =
                (args[i].rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + args[i] + "'";
            return out;
        }
        if (!option->value && inlineValue) {
            out.error = "option " + name + " takes no value";
            return out;
        }
        // The next argument is taken as the value whatever it looks like, even if it starts with
        // dashes, and the loop then skips it.
        if (option->value && !inlineValue) {
            if (i + 1 == args.size()) {
                out.error = "option " + name + " needs a value (" + option->value + ")";
                return out;
            }
            value = args[++i];
        }
        if (!option->apply(out.options, value)) {
            out.error = "bad value '" + value + "' for " + name + " (" + option->value + ")";
            return out;
        }
    }
    return out;
}

std::string helpText() {
    std::ostringstream s;
    s << "Usage: kestrelmoor [OPTION]...\n"
         "Kestrelmoor, a point-and-click escape game.\n\n";
    for (const auto& o : table()) {
        std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        // Pads to a 28-character column: "--size WxH" has 10, so 18 spaces follow. Longer entries
        // get one space, which also keeps the unsigned subtraction from wrapping.
        s << "  " << left << std::string(left.size() < 28 ? 28 - left.size() : 1, ' ') << o.help << "\n";
    }
    s << "\nKeys: Escape or Backspace is the back key, the Menu key the menu key, F11 switches fullscreen.\n"
         "The environment variable KM_CONTENT_DIR points to another content folder.\n";
    return s.str();
}

}  // namespace km

// The command line of the desktop program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/system_network.hpp"

namespace km {

struct Options {
    bool help = false, version = false;
    bool fullscreen = false;
    int width = 1200, height = 720;
    std::optional<std::filesystem::path> dataDir;
    SystemNetwork::Mode network = SystemNetwork::Mode::Auto;
    bool ads = true;  // simulated advertising; false: no advertising service on this device
    double adDelayMs = 400;
    double adFill = 1.0;
    std::optional<double> quitAfterMs;
    std::optional<std::filesystem::path> record;  // write what the player does there, as a scenario
    bool verbose = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // one line; empty when the command line is good
};

// The arguments after the program name. `--name value` and `--name=value` are both accepted.
ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string helpText();

}  // namespace km

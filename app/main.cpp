// The desktop program: the composition root that makes the real services, the window and the game.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "km_settings.hpp"
#include "levels/levels.hpp"
#include "platform/content/loader.hpp"
#include "platform/display/stage.hpp"
#include "platform/sdl/data_folder.hpp"
#include "platform/sdl/desktop_host.hpp"
#include "platform/sdl/mixer_sound.hpp"
#include "platform/sdl/system_network.hpp"
#include "platform/sdl/xdg_browser.hpp"
#include "platform/services/ads_simulated.hpp"
#include "platform/services/file_store.hpp"
#include "shell/game.hpp"
#include "tools/scenario/recorder.hpp"

namespace km {
namespace {

// Linux's /proc link names the running binary whatever the current directory is. The error_code
// overload reports a failed read in ec instead of throwing, and argv0 made absolute then stands
// in.
std::filesystem::path executablePath(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::absolute(argv0) : self;
}

// What the device holds as the app starts, for the head of a recording.
scenario::Recorder::Device startingDevice(FileStore& store, const SimulatedAds::Settings& ads,
                                          Network& network, Log& log) {
    scenario::Recorder::Device device;
    device.ads = ads;
    device.online = scenario::Recorder::onlineAfter(network.interfaces(), true);
    for (auto& name : store.names()) {
        Record& r = store.record(name);
        if (r.unreadable())
            log.warning("the record " + name + " cannot be read, so the recording starts without it");
        else
            device.records.emplace_back(name, r.data().dump());
    }
    return device;
}

// Everything goes to stderr, so stdout carries just the help and version texts. Info lines get no
// tag, and debug lines are dropped unless verbose is set.
void printLog(LogLevel level, const std::string& message, bool verbose) {
    const char* tag = "";
    switch (level) {
        case LogLevel::Debug:
            if (!verbose) return;
            tag = "debug: ";
            break;
        case LogLevel::Info:
            break;
        case LogLevel::Warning:
            tag = "warning: ";
            break;
        case LogLevel::ContentError:
            tag = "content error: ";
            break;
    }
    std::fprintf(stderr, "kestrelmoor: %s%s\n", tag, message.c_str());
}

// Returns the exit status: 2 when the content cannot be used, 1 when there is no save folder or
// the recording cannot be opened, 0 after a finished run. The order of the locals matters: later
// ones are built from earlier ones, and C++ destroys them in reverse, so each goes before what it
// was made from.
int play(const Options& options, const std::filesystem::path& executable) {
    auto contentDir = findContentDir(executable);
    // A level's content is read as the player enters the level.
    ContentLibrary content(contentDir, levelContentGroups());
    std::vector<std::string> faults = content.faults();
    // Looked up only when loading reported no fault, so a failed load shows its own causes and not
    // a missing "Main" as well.
    if (faults.empty() && !content.library().find("Main")) faults = {"it holds no game (no symbol \"Main\")"};
    if (!faults.empty()) {
        std::fprintf(stderr, "kestrelmoor: cannot load the content in %s:\n", contentDir.c_str());
        for (auto& fault : faults) std::fprintf(stderr, "  %s\n", fault.c_str());
        return 2;
    }
    auto dataDir = options.dataDir ? options.dataDir : userDataFolder("kestrelmoor", std::getenv);
    if (!dataDir) {
        std::fprintf(stderr, "kestrelmoor: no place for saved games: set HOME or use --data-dir\n");
        return 1;
    }

    const Library& library = content.library();
    Stage stage(library);
    // Set before the services are made, so that what they log while being built already passes
    // through printLog. The lambda holds options by reference, which is valid because the caller's
    // object outlives the stage.
    stage.log().setSink([&](LogLevel l, const std::string& m) { printLog(l, m, options.verbose); });
    content.reportTo(&stage.log());
    stage.log().debug("content from " + contentDir.string() + ", saves in " + dataDir->string());
    FileStore store(*dataDir, stage.log());
    Lifecycle lifecycle(stage);
    SystemNetwork network(stage, options.network);
    XdgBrowser browser(stage.log());
    MixerSound sound(library, stage.log());
    SimulatedAds::Settings adSettings;
    adSettings.mode = options.ads ? SimulatedAds::Mode::Fill : SimulatedAds::Mode::Unsupported;
    adSettings.loadDelayMs = options.adDelayMs;
    adSettings.fillRate = options.adFill;
    SimulatedAds ads(stage, adSettings);
    Services services{lifecycle, network, browser, sound, ads, store, content};

    DesktopHost::Settings window;
    window.width = options.width, window.height = options.height;
    window.fullscreen = options.fullscreen;
    window.closeAfterMs = options.quitAfterMs;
    // Declared before the recorder, which is built on this stream, so that the stream is destroyed
    // after it.
    std::ofstream recording;
    std::optional<scenario::Recorder> recorder;
    if (options.record) {
        recording.open(*options.record, std::ios::binary | std::ios::trunc);
        if (!recording) {
            std::fprintf(stderr, "kestrelmoor: cannot write the recording %s\n", options.record->c_str());
            return 1;
        }
        // The device is captured here, before the game exists, so the recording begins with the
        // records as they were found and not as the game later leaves them.
        recorder.emplace(recording, stage, startingDevice(store, adSettings, network, stage.log()), network,
                         ads);
        window.watcher = &*recorder;
    }
    // Started before the window opens, so that its first frame is drawn while SDL starts.
    Game game(stage, services, gameLevels());
    game.start();
    DesktopHost host(stage, lifecycle, window);
    if (options.verbose) stage.log().debug("drawing with SDL's " + host.rendererName() + " renderer");
    host.run();
    if (recorder) recorder->finish();
    // Nothing the game wrote is left unwritten when the program ends.
    store.flushAll();
    return 0;
}

}  // namespace
}  // namespace km

// The whole command line is parsed before anything acts on it, so --help next to a bad option
// still ends with the error and status 2. With both --help and --version, help wins.
int main(int argc, char** argv) {
    km::ParsedOptions parsed = km::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kestrelmoor: %s (see kestrelmoor --help)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(km::helpText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("kestrelmoor %s\n", km::settings::kVersion);
        return 0;
    }
    // Stays 1 when play throws, because the assignment below is then never completed.
    int status = 1;
    try {
        status = km::play(parsed.options, km::executablePath(argv[0]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrelmoor: %s\n", e.what());
    }
    // By now play has returned or unwound, so the host and the other locals are gone before SDL
    // shuts down.
    SDL_Quit();
    return status;
}

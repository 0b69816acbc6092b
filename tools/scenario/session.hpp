// One scenario file run against a game: the composition root of a headless app run (stage at 30 frames a
// second, lifecycle, fake network, browser and sound, simulated ads, the store in a given folder or in
// memory) and the commands of the language acting on it.
//
// The device outlives a `restart`: the network, the browser's history, the sounds played, the advertising
// mode and the store's folder or memory stay; the process (stage, lifecycle, ads, the store's open records,
// the game) is built again, and nothing of the old one runs.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/symbol.hpp"
#include "platform/headless/fakes.hpp"
#include "platform/services/memory_store.hpp"
#include "tools/scenario/game.hpp"
#include "tools/scenario/script.hpp"
#include "tools/scenario/watch.hpp"

namespace km {
class ContentLibrary;
class Renderer;
class Log;
class Store;
class Stage;
struct Image;
}  // namespace km

namespace km::scenario {

struct Outcome {
    bool passed = true;
    int line = 0;  // of the command that failed
    std::string message;
};

class Session {
public:
    static constexpr int kFps = 30;

    // `out` takes prints and, with `trace`, the name of every label script as it runs.
    // Without a store folder, the records live in memory for as long as the session.
    Session(const Library& library, GameStarter starter, std::optional<std::filesystem::path> storeFolder,
            std::ostream& out, bool trace);
    // The same with content whose groups are loaded as the game asks for them; a fault of one fails the
    // command that loaded it, as a content error.
    Session(ContentLibrary& content, GameStarter starter, std::optional<std::filesystem::path> storeFolder,
            std::ostream& out, bool trace);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the app, then runs the commands in order until one fails.
    Outcome run(const Script& script);
    // The same a step at a time (the monkey's way): each returns the failure, nullopt when all is well.
    std::optional<Outcome> start(const std::string& file);
    std::optional<Outcome> step(const Command& cmd);
    // Renders the stage as it is now to a PNG file; false with the reason otherwise.
    bool shot(const std::filesystem::path& file, std::string* problem);

    // The running app's stage (null before the first run), for tools that draw it as it is.
    Stage* stage();
    // Runs after every frame tick of `wait`, `until`, `move` and `drag`, so that a watcher sees each frame.
    void setFrameObserver(std::function<void(Stage&)> observer) { frameObserver_ = std::move(observer); }
    // A watch is told of every frame and asked after every command (null for none); it outlives the run.
    void setWatch(Watch* watch) { watch_ = watch; }
    // What a watch or a driver reads of the running app.
    Game& game();
    SimulatedAds& ads();
    Store& store();
    // The device the records live on, as the next start of the app finds it: a store of its own on it, and
    // the names of the records there.
    std::unique_ptr<Store> storeOnDevice(Log& log) const;
    std::vector<std::string> recordsOnDevice() const;
    // The in-memory device, to put records on before a start (null when the store is a folder).
    MemoryStore::Device* memoryDevice() { return storeFolder_ ? nullptr : &memory_; }
    bool exited() const;
    std::optional<Value> evaluate(const Expr& e, std::string* problem);

private:
    struct App;

    void startApp();
    ContentGroups& content();
    std::optional<std::string> startGame();
    std::optional<Outcome> judge(int line, const std::function<std::optional<std::string>()>& fn);
    void setUpDevice(const DeviceSetup& device);
    std::unique_ptr<Store> makeStore(Log& log);
    std::optional<std::string> execute(const Command& cmd);
    // nullopt when the check holds; what failed otherwise.
    std::optional<std::string> verify(const Check& c);
    bool pointerReachesGame() const;
    Micros nextFrameTime() const;
    void passTime(double ms);
    void runFrame();
    void settle();
    void release();
    void moveOver(Point to, int frames);
    void notice(const std::string& name, const std::function<void()>& fn);
    void report(const std::function<void()>& fn);

    const Library& library_;
    ContentLibrary* groups_ = nullptr;  // null: the library holds every group
    FakeContent loadedWhole_;
    std::unique_ptr<Renderer> renderer_;  // made at the first shot
    std::unique_ptr<Image> shotImage_;    // the last shot: the next one draws only what changed since
    GameStarter starter_;
    std::optional<std::filesystem::path> storeFolder_;
    MemoryStore::Device memory_;
    std::ostream& out_;
    bool trace_;
    std::string file_;

    FakeNetwork network_;
    FakeBrowser browser_;
    FakeSound sound_;
    SimulatedAds::Settings adSettings_;  // the device's: its mode stays across restarts
    std::vector<std::string> contentErrors_;
    Watch* watch_ = nullptr;
    std::unique_ptr<App> app_;
    std::function<void(Stage&)> frameObserver_;
};

}  // namespace km::scenario

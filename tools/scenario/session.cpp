/*
 * Plays a parsed script against the app inside this process and stops at the first step that
 * fails. run() prepares the device, starts the game and passes each command through judge(), which
 * turns content errors, exceptions and the watch's findings into an Outcome. The session holds
 * what survives a restart (stored records, network, browser, sound, ad settings), while App holds
 * what a restart replaces. The clock moves just when a command advances the stage, and it stands
 * still once the app has asked to exit.
 */
#include "tools/scenario/session.hpp"

#include <cmath>
#include <iostream>

#include "platform/content/loader.hpp"
#include "platform/display/log.hpp"
#include "platform/render/renderer.hpp"
#include "platform/services/file_store.hpp"
#include "tools/scenario/eval.hpp"

namespace km::scenario {

namespace {

std::string milliseconds(double ms) {
    return formatValue(ms) + " ms";
}

}  // namespace

// One process of the app. Members are built in order and destroyed in reverse: the game goes first, the
// stage last.
struct Session::App {
    // The stage comes before the store because makeStore() is given the stage's log, and services
    // and world come last because they refer to the members before them.
    explicit App(Session& s)
        : groups(s.groups_),
          stage(s.library_, kFps),
          store(s.makeStore(stage.log())),
          ads(stage, s.adSettings_),
          services{lifecycle, s.network_, s.browser_, s.sound_, ads, *store, s.content()},
          world{stage, services, s.network_, s.browser_, s.sound_, ads, lifecycle, *store} {
        // Content errors fail the command; with --trace, debug lines join the trace in the order they came.
        stage.log().setSink([&s, this](LogLevel level, const std::string& message) {
            if (level == LogLevel::ContentError) {
                // Kept in the session, not printed: judge() compares the length of this list
                // before and after a step.
                s.contentErrors_.push_back(message);
            } else if (level == LogLevel::Debug) {
                if (s.trace_) s.out_ << "debug " << std::llround(stage.nowMs()) << " ms " << message << "\n";
            } else {
                std::cerr << s.file_ << ": " << (level == LogLevel::Warning ? "warning" : "info") << ": "
                          << message << "\n";
            }
        });
        if (s.trace_) {
            stage.setTrace([&s, this](const std::string& name) {
                s.out_ << "trace " << std::llround(stage.nowMs()) << " ms " << name << "\n";
            });
        }
        // Null when the session was given a plain Library; content() then hands out loadedWhole_
        // instead.
        if (groups) groups->reportTo(&stage.log());
    }
    ~App() {
        // The content library outlives the app, so it must let go of the stage's log before the
        // stage is destroyed. A destructor's body runs before its members go.
        if (groups) groups->reportTo(nullptr);
    }

    ContentLibrary* groups;
    Stage stage;
    Lifecycle lifecycle{stage};
    std::unique_ptr<Store> store;
    SimulatedAds ads;
    Services services;
    World world;
    // Null until the starter has run in startApp(), so code that can run earlier has to test it.
    std::unique_ptr<Game> game;
};

Session::Session(const Library& library, GameStarter starter,
                 std::optional<std::filesystem::path> storeFolder, std::ostream& out, bool trace)
    : library_(library),
      starter_(std::move(starter)),
      storeFolder_(std::move(storeFolder)),
      out_(out),
      trace_(trace) {}

Session::Session(ContentLibrary& content, GameStarter starter,
                 std::optional<std::filesystem::path> storeFolder, std::ostream& out, bool trace)
    : Session(content.library(), std::move(starter), std::move(storeFolder), out, trace) {
    // Set in the body because a delegating constructor can't initialise members itself.
    groups_ = &content;
}

ContentGroups& Session::content() {
    if (groups_) return *groups_;
    return loadedWhole_;
}

// Defined here because App is complete just in this file, and destroying app_ needs the complete
// type.
Session::~Session() = default;

// Folder and memory_ both belong to the session, so the store of a restarted app is opened on the
// same device as the one before.
std::unique_ptr<Store> Session::makeStore(Log& log) {
    if (storeFolder_) return std::make_unique<FileStore>(*storeFolder_, log);
    return std::make_unique<MemoryStore>(memory_, log);
}

// The device as the script's `device` lines set it up, before the app first starts.
void Session::setUpDevice(const DeviceSetup& device) {
    // App's constructor hands adSettings_ to its ads, so these must be set before the app is
    // built.
    adSettings_.mode = device.adsMode;
    adSettings_.fillRate = device.adFill;
    adSettings_.loadDelayMs = device.adLoadMs;
    network_.setOnline(device.online);
    if (device.records.empty()) return;
    // No app exists yet, so there is no stage log to use; messages of each level go to the error
    // stream.
    Log log;
    log.setSink([this](LogLevel, const std::string& m) { std::cerr << file_ << ": " << m << "\n"; });
    auto store = makeStore(log);
    for (auto& [name, data] : device.records) {
        Record& r = store->record(name);
        // Cleared first, so a record already in the store folder ends up with the script's keys
        // and none of its old ones.
        r.clear();
        // The text must already be valid JSON: parse throws otherwise, and judge() isn't around
        // this code to catch it.
        nlohmann::json values = nlohmann::json::parse(data);
        for (auto& [key, value] : values.items()) r.set(key, value);
        // This store ends with the function and the app opens its own, so the record is flushed
        // now.
        r.flush();
    }
}

// [SECTION] running a script

Outcome Session::run(const Script& script) {
    setUpDevice(script.device);
    if (auto failed = start(script.file)) return *failed;
    for (const Command& cmd : script.commands)
        if (auto failed = step(cmd)) return *failed;
    return Outcome{};
}

// Each step is judged by what it did: a content error it caused fails it first, then its own failure, then
// what the watch finds.
std::optional<Outcome> Session::judge(int line, const std::function<std::optional<std::string>()>& fn) {
    // The old count is also the index of the first new error. With 2 errors before and 4 after,
    // contentErrors_[2] is the one reported.
    size_t errorsBefore = contentErrors_.size();
    std::optional<std::string> failure;
    try {
        failure = fn();
    } catch (const std::exception& e) {
        failure = std::string("the game threw: ") + e.what();
    }
    if (contentErrors_.size() > errorsBefore)
        return Outcome{false, line, "content error: " + contentErrors_[errorsBefore]};
    if (failure) return Outcome{false, line, *failure};
    // The watch is asked after a step that succeeded, and just while there is a game to look at.
    if (watch_ && app_ && app_->game)
        if (auto fault = watch_->check(*this)) return Outcome{false, line, *fault};
    return std::nullopt;
}

std::optional<Outcome> Session::start(const std::string& file) {
    file_ = file;
    auto failed = judge(1, [this] { return startGame(); });
    if (failed) failed->message = "at start-up: " + failed->message;
    return failed;
}

std::optional<Outcome> Session::step(const Command& cmd) {
    // Restart bypasses execute() and takes the same path as the first start, under the same
    // judging.
    return judge(cmd.line, [&] { return cmd.verb == Command::Verb::Restart ? startGame() : execute(cmd); });
}

std::optional<std::string> Session::startGame() {
    startApp();
    if (!app_->game) return "the game did not start";
    if (watch_) watch_->started(*this);
    return std::nullopt;
}

void Session::startApp() {
    // The old app must be gone before the new one is built. Assigning alone would destroy it
    // afterwards, and its destructor would then take away the log that the new app had just given
    // the content library.
    app_.reset();
    app_ = std::make_unique<App>(*this);
    // The starter builds the game inside an event; start() follows once that dispatch has
    // returned, if there is a game.
    app_->stage.dispatch("build", [this] { app_->game = starter_(app_->world); });
    if (app_->game) app_->game->start();
}

// [SECTION] commands

std::optional<std::string> Session::execute(const Command& cmd) {
    using Verb = Command::Verb;
    Stage& stage = app_->stage;
    switch (cmd.verb) {
        case Verb::Wait:
            passTime(cmd.ms);
            return std::nullopt;
        case Verb::Until: {
            // The check comes before the deadline test, so a condition that already holds passes
            // without time moving, and one that comes true on the last frame still counts. With 0
            // ms it is checked once and fails at once.
            double deadline = stage.nowMs() + cmd.ms;
            size_t errorsBefore = contentErrors_.size();
            while (true) {
                auto failure = verify(cmd.check);
                if (!failure) return std::nullopt;
                // runFrame() does nothing after an exit, so the clock would never reach the
                // deadline and the loop would not end.
                if (exited()) return "the app has exited, so it stays so: " + *failure;
                if (stage.nowMs() >= deadline)
                    return "still not so after " + milliseconds(cmd.ms) + ": " + *failure;
                runFrame();
                // Waiting longer is pointless; judge() puts the content error in place of this
                // failure.
                if (contentErrors_.size() > errorsBefore) return failure;
            }
        }
        case Verb::Tap:
        case Verb::Press:
        case Verb::TapAt:
        case Verb::PressAt: {
            Point at = cmd.at;
            if (cmd.verb == Verb::Tap || cmd.verb == Verb::Press) {
                std::string problem;
                // The clip is looked up before asking whether the touch gets through, so a missing
                // clip fails the step even under a full-screen ad.
                auto centre = centreOfClip(*app_->game, cmd.target, &problem);
                if (!centre) return problem;
                at = *centre;
            }
            // A touch that can't reach the game is not a failure: the step passes and the game
            // sees nothing.
            if (!pointerReachesGame()) return std::nullopt;
            stage.pointerMove(at);
            stage.pointerDown(at);
            settle();
            // Press and PressAt leave the pointer down for a later Move or Release.
            if (cmd.verb == Verb::Tap || cmd.verb == Verb::TapAt) release();
            return std::nullopt;
        }
        case Verb::Move:
            moveOver(cmd.at, cmd.frames);
            return std::nullopt;
        case Verb::Release:
            release();
            return std::nullopt;
        case Verb::Drag: {
            // Item 3 gives the clip name "md3", looked up below PAN_MC.CONT_MC in the running
            // level.
            std::string icon = "md" + std::to_string(cmd.item);
            ClipRef iconRef{
                ClipRef::Root::Level, {"PAN_MC", "CONT_MC", icon}, "@level.PAN_MC.CONT_MC." + icon};
            std::string problem;
            auto from = centreOfClip(*app_->game, iconRef, &problem);
            if (!from) return problem;
            // Both ends are found before the press, so a bad target leaves the game untouched. The
            // end point stays fixed even if the target moves during the drag.
            auto to = centreOfClip(*app_->game, cmd.target, &problem);
            if (!to) return problem;
            if (!pointerReachesGame()) return std::nullopt;
            stage.pointerMove(*from);
            stage.pointerDown(*from);
            settle();
            moveOver(*to, kDragFrames);
            release();
            return std::nullopt;
        }
        case Verb::Key:
            report([this, key = cmd.key] { app_->lifecycle.notifyKey(key); });
            return std::nullopt;
        case Verb::Deactivate:
            report([this] { app_->lifecycle.notifyDeactivate(); });
            return std::nullopt;
        case Verb::Activate:
            report([this] { app_->lifecycle.notifyActivate(); });
            return std::nullopt;
        case Verb::Network:
            // The state changes first, so listeners to the signal already see the new one. It
            // changes even after an exit, when the notice itself is dropped.
            network_.setOnline(cmd.online);
            notice("network change", [this] { network_.changed.emit(); });
            return std::nullopt;
        case Verb::Ads:
            // Set twice: in the settings for the app a restart will build, and in the ads of the
            // one now running.
            adSettings_.mode = cmd.adsMode;
            app_->ads.setMode(cmd.adsMode);
            return std::nullopt;
        case Verb::CloseAd: {
            if (!app_->ads.fullScreenUp()) return std::string("no full-screen ad is up to close");
            notice("close ad", [this] { app_->ads.closeAd(); });
            return std::nullopt;
        }
        case Verb::Restart:
            return std::nullopt;  // run() rebuilds the app
        case Verb::Shot: {
            std::string problem;
            if (!shot(cmd.file, &problem)) return problem;
            return std::nullopt;
        }
        case Verb::Expect:
            return verify(cmd.check);
        case Verb::Print: {
            std::string problem;
            // An expression that can't be evaluated prints its problem in place of the value, and
            // the step still passes.
            auto v = evaluate(cmd.expr, &problem);
            out_ << file_ << ":" << cmd.line << ": " << cmd.expr.text << " = "
                 << (v ? formatValue(*v) : problem) << "\n";
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Returns nullopt when the check holds, otherwise the message to show.
std::optional<std::string> Session::verify(const Check& c) {
    std::string expected = c.expr.text + " " + std::string(opText(c.op)) + " " + c.valueText;
    std::string problem;
    auto actual = evaluate(c.expr, &problem);
    if (!actual) return "expected " + expected + ", but " + problem;
    // An empty result means the two values could not be compared, which is told apart from a
    // comparison that came out false.
    auto holds = compare(*actual, c.op, c.value, &problem);
    if (!holds) return "expected " + expected + ", but " + problem;
    if (!*holds) return "expected " + expected + ", got " + formatValue(*actual);
    return std::nullopt;
}

// [SECTION] time and input

Game& Session::game() {
    // Needs a started game: neither app_ nor game is tested here.
    return *app_->game;
}

SimulatedAds& Session::ads() {
    return app_->ads;
}

Store& Session::store() {
    return *app_->store;
}

// Opens a separate store on the same device, not the one the app is using. The cast is there
// because MemoryStore takes its device by mutable reference and this method is const.
std::unique_ptr<Store> Session::storeOnDevice(Log& log) const {
    if (storeFolder_) return std::make_unique<FileStore>(*storeFolder_, log);
    return std::make_unique<MemoryStore>(const_cast<MemoryStore::Device&>(memory_), log);
}

std::vector<std::string> Session::recordsOnDevice() const {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (Store::validName(name)) names.push_back(name);  // not the bytes kept aside
    };
    if (!storeFolder_) {
        for (auto& [name, bytes] : memory_) add(name);
        return names;
    }
    std::error_code ec;
    // With the error code, a folder that can't be opened yields an empty list instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(*storeFolder_, ec)) {
        std::string file = e.path().filename().string();
        // The record name is the file name less its five-character ending: "progress.json" gives
        // "progress".
        if (file.ends_with(".json")) add(file.substr(0, file.size() - 5));
    }
    return names;
}

bool Session::exited() const {
    return app_->lifecycle.exitRequested();
}

// A closed app takes nothing; a full-screen ad takes every touch for itself.
bool Session::pointerReachesGame() const {
    return !exited() && !app_->ads.fullScreenUp();
}

// The frame ticks lie on a fixed grid: tick k is due at k / fps seconds.
Micros Session::nextFrameTime() const {
    const Stage& stage = app_->stage;
    auto fps = std::uint64_t(stage.fps());
    auto due = [fps](std::uint64_t k) { return Micros(k * 1000000 / fps); };
    // Each due time is worked out from k, so rounding never adds up. The division can land one
    // tick low: at 30 fps and 33333 µs it gives k = 1, due at 33333, which is not later than now,
    // so the loop moves on to k = 2, due at 66666.
    std::uint64_t k = std::uint64_t(stage.now()) * fps / 1000000 + 1;
    while (due(k) <= stage.now()) ++k;
    return due(k);
}

// Up to the next frame tick at a time, so the clock stops soon after the app asks to exit.
void Session::passTime(double ms) {
    Stage& stage = app_->stage;
    // Adding a half rounds to the nearest microsecond.
    Micros end = stage.now() + Micros(ms * 1000.0 + 0.5);
    while (!exited() && stage.now() < end) {
        // The last step may stop between ticks: 50 ms from zero at 30 fps advances to 33333 µs,
        // then to 50000. The observer and the watch are called after both.
        stage.advanceTo(std::min(nextFrameTime(), end));
        if (frameObserver_) frameObserver_(stage);
        if (watch_) watch_->frame(*this);
    }
}

void Session::runFrame() {
    if (exited()) return;
    app_->stage.advanceTo(nextFrameTime());
    if (frameObserver_) frameObserver_(app_->stage);
    if (watch_) watch_->frame(*this);
}

// What an event posted for "as soon as this one has finished" runs before the next input can arrive.
void Session::settle() {
    // Advancing to the present time runs what is already due without moving the clock.
    if (!exited()) app_->stage.advanceTo(app_->stage.now());
}

// One frame tick per step, the pointer a step further each time; over no frames, at once.
void Session::moveOver(Point to, int frames) {
    Stage& stage = app_->stage;
    // Read once, so each position is measured from the start: from x = 0 to 100 in 10 frames gives
    // 10, 20 and so on, and the last step lands exactly on the target.
    Point from = stage.pointer();
    if (frames == 0) {
        if (pointerReachesGame()) stage.pointerMove(to);
        settle();
        return;
    }
    for (int k = 1; k <= frames; ++k) {
        double t = double(k) / frames;
        // Asked again at each step: if an ad comes up midway the pointer stops, but the remaining
        // frames still run.
        if (pointerReachesGame())
            stage.pointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        runFrame();
    }
}

// Notices from outside arrive as events of their own.
void Session::notice(const std::string& name, const std::function<void()>& fn) {
    // Capturing by reference is fine because report() calls the function before it returns.
    report([&] { app_->stage.dispatch(name, fn); });
}

// A report to the app (it makes its own event), and what it posts runs before the next command.
void Session::report(const std::function<void()>& fn) {
    if (exited()) return;
    fn();
    settle();
}

void Session::release() {
    if (!pointerReachesGame()) return;
    // The pointer is lifted where the last move left it.
    app_->stage.pointerUp(app_->stage.pointer());
    settle();
}

// [SECTION] expressions

std::optional<Value> Session::evaluate(const Expr& e, std::string* problem) {
    using Kind = Expr::Kind;
    switch (e.kind) {
        case Kind::StoreSize:
            return app_->store->record(e.name).size();
        case Kind::StoreKey: {
            // A null pointer means the key is missing, which becomes a problem text for verify()
            // or Print.
            const Value* v = app_->store->record(e.name).get(e.key);
            if (!v) {
                *problem = "store record " + e.name + " has no key " + e.key;
                return std::nullopt;
            }
            return indexInto(*v, e.indexes, e.text, problem);
        }
        case Kind::Exited:
            return exited();
        case Kind::BrowserLast:
            if (browser_.opened.empty()) {
                *problem = "nothing was opened in the browser";
                return std::nullopt;
            }
            return browser_.opened.back();
        case Kind::BrowserCount:
            // Browser and sound belong to the session, so their counts run on across restarts;
            // AdsShown asks the ads object of the current app.
            return browser_.opened.size();
        case Kind::SoundCount:
            return sound_.played.size();
        case Kind::BannerVisible:
            return app_->ads.bannerVisible();
        case Kind::AdsShown:
            return app_->ads.shownCount(e.name);
        default:
            // The remaining kinds (Clip, Shell, Level, Gate) need the game itself.
            return evaluateInGame(*app_->game, e, problem);
    }
}

// [SECTION] screenshots

Stage* Session::stage() {
    // Null until the first app is built.
    return app_ ? &app_->stage : nullptr;
}

bool Session::shot(const std::filesystem::path& file, std::string* problem) {
    if (!renderer_) {  // fonts and caches kept between shots
        renderer_ = std::make_unique<Renderer>(library_);
        shotImage_ = std::make_unique<Image>();
    }
    Image& image = *shotImage_;
    image.width = int(Stage::kWidth);
    image.height = int(Stage::kHeight);
    // Draws the display tree as it stands; the clock does not move for a shot.
    renderer_->update(app_->stage.root(), image, designToImage(image.width, image.height));
    std::error_code ec;
    // A bare file name has no folder to create. The error code is not looked at here, since saving
    // into a missing folder fails in savePng().
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return Renderer::savePng(image, file.string(), problem);
}

}  // namespace km::scenario

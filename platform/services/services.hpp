// The services the game reaches the device through. Each is a small interface (or, where one implementation
// serves every host, a concrete class); the headless fakes live in platform/headless, the desktop ones in
// platform/sdl. Hosts deliver notices inside Stage::dispatch (or Stage::post), so they run on the event
// thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/signal.hpp"
#include "platform/display/stage.hpp"

namespace km {

// [SECTION] lifecycle and keys

enum class Key { Back, Menu, Search };

struct KeyEvent {
    Key key;
    bool defaultPrevented = false;
    void preventDefault() { defaultPrevented = true; }
};

// The application's lifecycle as the host reports it. One class serves every host: a host reports what
// happened through the notify functions, each one event of the stage, and reads the requests (exit, keep
// awake) back. What the device does around a notice (the back key's own action, the start-up pair) is
// written here once, so every host and the scenario runner behave alike.
class Lifecycle {
public:
    explicit Lifecycle(Stage& stage) : stage_(stage) {}

    Signal<> deactivated;     // the application went to the background
    Signal<> activated;       // the application came to the foreground
    Signal<> stageActivated;  // the stage got the focus again
    Signal<> invoked;         // the application's first invocation
    Signal<KeyEvent&> keyPressed;

    // The app was started and is in front: invoked, then activated.
    void notifyStart();
    // A key press; the back key's own action, unless the game prevents it, ends the app.
    void notifyKey(Key key);
    void notifyDeactivate();
    // Back in front: the stage gets the focus, then the application is activated.
    void notifyActivate();

    void exit() { exitRequested_ = true; }
    bool exitRequested() const { return exitRequested_; }
    void keepAwake() { ++keepAwakeRequests_; }
    int keepAwakeRequests() const { return keepAwakeRequests_; }

private:
    Stage& stage_;
    bool exitRequested_ = false;
    int keepAwakeRequests_ = 0;
};

// What a host delivered to the game, in the order and at the stage time it delivered it, for whoever
// watches (the desktop program's recorder). Points are in design coordinates. The watcher is told just
// before the game gets each one.
class InputWatcher {
public:
    virtual ~InputWatcher() = default;
    virtual void pointerDown(Point at) = 0;
    virtual void pointerMove(Point at) = 0;
    virtual void pointerUp(Point at) = 0;
    virtual void key(Key key) = 0;
    virtual void deactivated() = 0;
    virtual void activated() = 0;
};

// [SECTION] network

struct NetworkInterface {
    std::string name;
    bool active = false;
};

class Network {
public:
    virtual ~Network() = default;
    // The device's network interfaces, or nullopt when they cannot be listed.
    virtual std::optional<std::vector<NetworkInterface>> interfaces() = 0;
    Signal<> changed;  // the set of interfaces or their state changed
};

// [SECTION] browser

class Browser {
public:
    virtual ~Browser() = default;
    // Opens a web address in a new browser window; failures are ignored.
    virtual void open(const std::string& url) = 0;
};

// [SECTION] sound

class Sound {
public:
    virtual ~Sound() = default;
    // Plays the library sound of that name once; overlapping plays are allowed. Unknown names are logged.
    virtual void play(const std::string& name) = 0;
    virtual void stopAll() = 0;
};

// [SECTION] advertising: the calls of the AdMob advertising service

class BannerAd {
public:
    virtual ~BannerAd() = default;
    virtual void setAdUnit(const std::string& id) = 0;
    virtual void useAdaptiveSize() = 0;
    virtual void placeBottomCentre() = 0;
    virtual void load() = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    Signal<> loaded;
    Signal<int> error;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void setAdUnit(const std::string& id) = 0;
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    Signal<> loaded;
    Signal<int> error;
    Signal<> shown;
    Signal<int> failedToShow;
    Signal<> dismissed;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void setAdUnit(const std::string& id) = 0;
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    Signal<> loaded;
    Signal<int> error;
    Signal<> shown;
    Signal<> dismissed;
};

class AdService {
public:
    virtual ~AdService() = default;
    virtual bool isSupported() const = 0;
    virtual bool supportsAdMob() const = 0;
    virtual void setupAdMob() = 0;
    virtual void initialise() = 0;  // sends `initialised` when ready
    Signal<> initialised;

    virtual std::shared_ptr<BannerAd> createBanner() = 0;  // may be null
    virtual bool interstitialsSupported() const = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial() = 0;
    virtual bool rewardedSupported() const = 0;
    virtual std::shared_ptr<RewardedAd> createRewarded() = 0;
};

// [SECTION] content loaded on demand

// Groups of the content library (a folder of the content each) that the game loads while it runs, a level's
// content as the player enters it: a group stays in the library while a hold of it lives.
class ContentGroups {
public:
    using Hold = std::shared_ptr<const void>;
    virtual ~ContentGroups() = default;
    // Loads the group unless it is in already; null when it cannot be had (the faults are logged).
    virtual Hold hold(const std::string& group) = 0;
};

// Everything the game gets from its host, handed over by the composition root.
struct Services {
    Lifecycle& lifecycle;
    Network& network;
    Browser& browser;
    Sound& sound;
    AdService& ads;
    class Store& store;
    ContentGroups& content;
};

}  // namespace km

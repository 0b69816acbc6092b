// The scenario language: one command a line, `#` starts a comment. A file is parsed whole before it runs,
// so a typo stops it with its line before anything happened.
//
// [SECTION] values and operators
// [SECTION] expressions
// [SECTION] commands
// [SECTION] parsing
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/geometry.hpp"
#include "platform/services/ads_simulated.hpp"
#include "platform/services/services.hpp"

namespace km::scenario {

// [SECTION] values and operators

// What expressions yield and expectations compare with: numbers, booleans, strings, arrays (of fields).
using Value = nlohmann::json;

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

std::string_view opText(Op op);

// [SECTION] expressions

// A clip named from the main timeline (`main` itself), the running level clip or the current room clip.
struct ClipRef {
    enum class Root { Main, Level, Room };
    Root root = Root::Main;
    std::vector<std::string> names;  // instance names below the root
    std::string text;                // as written
};

enum class ClipProperty { Label, Frame, Visible, X, Y, Alpha, Exists, Playing, Text, Glow, Hand };

struct Expr {
    enum class Kind {
        Clip,           // PATH.property
        Shell,          // shell.NAME[i]...
        Level,          // level.NAME[i]...
        StoreSize,      // store.RECORD.size
        StoreKey,       // store.RECORD.KEY[i]...
        Gate,           // open or closed
        Exited,         // the app asked to exit
        BrowserLast,    // the last address opened
        BrowserCount,   // how many addresses were opened
        SoundCount,     // how many sounds were played
        BannerVisible,  // ads.banner.visible
        AdsShown,       // ads.KIND.shown
    };
    Kind kind = Kind::Gate;
    ClipRef clip;  // Clip
    ClipProperty property = ClipProperty::Exists;
    std::string name;          // Shell, Level: the field; Store*: the record; AdsShown: the kind
    std::string key;           // StoreKey
    std::vector<int> indexes;  // Shell, Level, StoreKey
    std::string text;          // as written
};

// [SECTION] commands

struct Check {
    Expr expr;
    Op op = Op::Eq;
    Value value;
    std::string valueText;  // as written
};

struct Command {
    enum class Verb {
        Wait,
        Until,
        Tap,
        TapAt,
        Press,
        PressAt,
        Move,
        Release,
        Drag,
        Key,
        Deactivate,
        Activate,
        Network,
        Ads,
        CloseAd,
        Restart,
        Shot,
        Expect,
        Print,
    };
    int line = 0;
    Verb verb = Verb::Wait;
    double ms = 0;   // Wait: the time to pass; Until: the time allowed
    ClipRef target;  // Tap, Press: the clip; Drag: where the item goes
    Point at;        // TapAt, PressAt, Move
    int frames = 1;  // Move: 0 moves at once
    int item = 0;    // Drag
    km::Key key = km::Key::Back;
    bool online = true;  // Network
    SimulatedAds::Mode adsMode = SimulatedAds::Mode::Fill;
    std::string file;  // Shot
    Check check;       // Until, Expect
    Expr expr;         // Print
};

// What the device holds when the app starts (`device` lines, before every command): the advertising,
// the network and records in the store. A recording starts with them.
struct DeviceSetup {
    SimulatedAds::Mode adsMode = SimulatedAds::Mode::Fill;
    double adFill = 1.0;    // the share of loads that fill
    double adLoadMs = 400;  // how long a load takes
    bool online = true;
    std::vector<std::pair<std::string, std::string>> records;  // name, the JSON text of its data
};

struct Script {
    std::string file;
    DeviceSetup device;
    std::vector<Command> commands;
};

// [SECTION] parsing

struct SyntaxError {
    int line = 0;
    std::string message;
};

struct ParseResult {
    std::optional<Script> script;  // set when the whole text parsed
    SyntaxError error;             // the first fault otherwise
};

constexpr double kDefaultUntilMs = 20000;
constexpr int kDragFrames = 10;

ParseResult parseScript(std::string_view text, std::string file);

// A decimal number written whole ("-12.5", "3e2"), finite; nullopt for anything else.
std::optional<double> parseNumber(std::string_view s);

// One expression on its own ("StartGameMc.label", "level.HIT_ID_ARR[3]").
std::optional<Expr> parseExpr(std::string_view text, std::string* problem);

}  // namespace km::scenario

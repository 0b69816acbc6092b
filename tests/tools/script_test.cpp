// The scenario language: what each line parses into, and the first fault with its line.
#include "tools/scenario/script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace km::scenario {
namespace {

using Verb = Command::Verb;

// After a failed parse this records the failure and returns an empty Script, and the calling test
// goes on. A test that indexes commands must therefore assert their number first.
Script parsed(const std::string& text) {
    auto r = parseScript(text, "t.scn");
    EXPECT_TRUE(r.script) << r.error.line << ": " << r.error.message;
    return r.script ? *r.script : Script{};
}

TEST(ScenarioScript, CommandsKeepTheirLinesAndArguments) {
    Script s = parsed(
        "# a walk through the loader\n"
        "\n"
        "wait 1000   # the loader's delay\n"
        "until StartGameMc.label = a2 within 500\n"
        "tap main.PlayBtn\n"
        "tapat 400 240\n"
        "move 10.5 20 4\n"
        "drag 3 @room.m6\n"
        "key search\n"
        "network offline\n"
        "ads nofill\n"
        "shot out/final.png\n"
        "expect level.HIT_ID_ARR[3]>=1\n"
        "until @level.frame != 1\n");
    // Fourteen lines less one comment and one blank. It is an assertion because the checks below
    // index up to c[11].
    ASSERT_EQ(s.commands.size(), 12u);
    const auto& c = s.commands;
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[0].verb, Verb::Wait);
    EXPECT_EQ(c[0].ms, 1000);
    EXPECT_EQ(c[1].verb, Verb::Until);
    EXPECT_EQ(c[1].ms, 500);
    EXPECT_EQ(c[1].check.expr.kind, Expr::Kind::Clip);
    // The last name of a clip expression is the property and the names before it are the clip, so
    // StartGameMc.label leaves one name.
    EXPECT_EQ(c[1].check.expr.clip.names, std::vector<std::string>{"StartGameMc"});
    EXPECT_EQ(c[1].check.expr.property, ClipProperty::Label);
    EXPECT_EQ(c[1].check.value, "a2");
    EXPECT_EQ(c[2].target.root, ClipRef::Root::Main);
    // A leading main or @room picks the root and is not kept among the names.
    EXPECT_EQ(c[2].target.names, std::vector<std::string>{"PlayBtn"});
    EXPECT_EQ(c[3].at.x, 400);
    EXPECT_EQ(c[3].at.y, 240);
    EXPECT_EQ(c[4].at.x, 10.5);
    EXPECT_EQ(c[4].frames, 4);
    EXPECT_EQ(c[5].item, 3);
    EXPECT_EQ(c[5].target.root, ClipRef::Root::Room);
    EXPECT_EQ(c[5].target.names, std::vector<std::string>{"m6"});
    EXPECT_EQ(c[6].key, km::Key::Search);
    EXPECT_FALSE(c[7].online);
    EXPECT_EQ(c[8].adsMode, SimulatedAds::Mode::NoFill);
    EXPECT_EQ(c[9].file, "out/final.png");
    // Operators need no spaces around them.
    EXPECT_EQ(c[10].check.op, Op::Ge);
    EXPECT_EQ(c[10].check.expr.indexes, std::vector<int>{3});
    EXPECT_EQ(c[10].check.value, 1.0);
    EXPECT_EQ(c[11].check.op, Op::Ne);
    // An until without a within part gets the default time limit.
    EXPECT_EQ(c[11].ms, kDefaultUntilMs);
    EXPECT_EQ(c[11].check.expr.clip.root, ClipRef::Root::Level);
    // With nothing between the root and the property, the clip is the level itself.
    EXPECT_TRUE(c[11].check.expr.clip.names.empty());
}

// A recording starts with what the device holds; its pointer moves take no frame.
TEST(ScenarioScript, DeviceLinesSetUpTheDeviceBeforeTheFirstCommand) {
    Script s = parsed(
        "# recorded\n"
        "device ads nofill 0.25 1500\n"
        "device network offline\n"
        "device record Kestrelmoor-01 \"{\\\"Score\\\":[\\\"\\\",\\\"a\\\\\\\\nb\\\"]}\"\n"
        "move 10.25 3 0\n");
    EXPECT_EQ(s.device.adsMode, SimulatedAds::Mode::NoFill);
    EXPECT_EQ(s.device.adFill, 0.25);
    EXPECT_EQ(s.device.adLoadMs, 1500);
    EXPECT_FALSE(s.device.online);
    ASSERT_EQ(s.device.records.size(), 1u);
    EXPECT_EQ(s.device.records[0].first, "Kestrelmoor-01");
    // The backslashes pass through three readers. Eight in the C++ literal become four in the
    // script, two once the script's quotes are undone, and one after the JSON is parsed, which
    // leaves a backslash followed by the letter n and not a line break.
    EXPECT_EQ(nlohmann::json::parse(s.device.records[0].second)["Score"][1], "a\\nb");
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].frames, 0);
    EXPECT_EQ(s.commands[0].line, 5);
    // Without device lines, the device is the runner's default.
    Script plain = parsed("wait 1\n");
    // The session tests lean on these defaults: an ad that loads after 400 ms is what their plain
    // wait 400 expects.
    EXPECT_EQ(plain.device.adsMode, SimulatedAds::Mode::Fill);
    EXPECT_EQ(plain.device.adLoadMs, 400);
    EXPECT_TRUE(plain.device.online);
}

// Quotes decide the kind: a bare true is a boolean and "true" is a string, while a bare word such
// as a2 is a string too. Inside quotes a # starts no comment, and \" stands for a quote. An empty
// pair of quotes is a value, not a missing one.
TEST(ScenarioScript, ValuesAreNumbersBooleansWordsAndQuotedStrings) {
    Script s = parsed(
        "expect a.frame = -2.5\n"
        "expect a.visible = true\n"
        "expect a.text = \"true\"\n"
        "expect a.label = a2\n"
        "expect a.text = \"Level \\\"1\\\" # not a comment\"\n"
        "expect a.text = \"\"\n");
    ASSERT_EQ(s.commands.size(), 6u);
    EXPECT_EQ(s.commands[0].check.value, -2.5);
    EXPECT_EQ(s.commands[1].check.value, true);
    EXPECT_EQ(s.commands[2].check.value, "true");
    EXPECT_EQ(s.commands[3].check.value, "a2");
    EXPECT_EQ(s.commands[4].check.value, "Level \"1\" # not a comment");
    EXPECT_EQ(s.commands[5].check.value, "");
}

// The first name chooses the kind, and a name that is none of the known words starts a clip path.
// Under store, a last part of size asks for the record's size and any other is a key. Record names
// may hold a hyphen.
TEST(ScenarioScript, ExpressionsOfEveryKind) {
    struct Case {
        const char* text;
        Expr::Kind kind;
        std::string name;
        std::vector<int> indexes;
    };
    const Case cases[] = {
        {"gate", Expr::Kind::Gate, "", {}},
        {"exited", Expr::Kind::Exited, "", {}},
        {"shell.LEVEL_NUM", Expr::Kind::Shell, "LEVEL_NUM", {}},
        {"shell.WalkIdArr[2]", Expr::Kind::Shell, "WalkIdArr", {2}},
        {"level.GME_BTNARR[1][0]", Expr::Kind::Level, "GME_BTNARR", {1, 0}},
        {"store.Kestrelmoor-01.size", Expr::Kind::StoreSize, "Kestrelmoor-01", {}},
        {"store.Kestrelmoor-01.HIT_ID_ARR[12]", Expr::Kind::StoreKey, "Kestrelmoor-01", {12}},
        {"browser.last", Expr::Kind::BrowserLast, "", {}},
        {"browser.count", Expr::Kind::BrowserCount, "", {}},
        {"sound.count", Expr::Kind::SoundCount, "", {}},
        {"ads.banner.visible", Expr::Kind::BannerVisible, "", {}},
        {"ads.rewarded.shown", Expr::Kind::AdsShown, "rewarded", {}},
        {"main.label", Expr::Kind::Clip, "", {}},
    };
    // The table has no column for the key of a StoreKey expression, so that one is checked on its
    // own after the loop.
    for (const auto& c : cases) {
        std::string problem;
        auto e = parseExpr(c.text, &problem);
        ASSERT_TRUE(e) << c.text << ": " << problem;
        EXPECT_EQ(e->kind, c.kind) << c.text;
        EXPECT_EQ(e->name, c.name) << c.text;
        EXPECT_EQ(e->indexes, c.indexes) << c.text;
    }
    std::string problem;
    auto key = parseExpr("store.Kestrelmoor-02.OBJECTTAKE_ARR", &problem);
    ASSERT_TRUE(key);
    // For a store key, name holds the record and key the entry inside it.
    EXPECT_EQ(key->key, "OBJECTTAKE_ARR");
    auto deep = parseExpr("StartGameMc.MainGameMc1.Clip1.m6.m6_1.clickmc.hand", &problem);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->property, ClipProperty::Hand);
    // The clip keeps its path as written next to the split names. The final hand went to the
    // property, which leaves six names.
    EXPECT_EQ(deep->clip.text, "StartGameMc.MainGameMc1.Clip1.m6.m6_1.clickmc");
    EXPECT_EQ(deep->clip.names.size(), 6u);
}

TEST(ScenarioScript, TheFirstFaultStopsParsingWithItsLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;  // a part of the message
    };
    const Case cases[] = {
        {"wiat 100", 1, "unknown command wiat"},
        {"wait", 1, "usage: wait MS"},
        {"wait -5", 1, "at least 0"},
        {"wait soon", 1, "MS is a number"},
        {"# setup\n\nwait 10\nrelease now", 4, "usage: release"},
        {"until a.frame = 3 within", 1, "usage: until EXPR OP VALUE [within MS]"},
        {"until a.frame = 3 after 100", 1, "usage: until"},
        {"expect a.frame 3", 1, "usage: expect EXPR OP VALUE"},
        {"expect a.frame == 3", 1, "usage: expect"},
        {"expect a.frame ! 3", 1, "OP is one of"},
        {"expect a.frame = =", 1, "a value is missing"},
        {"expect a.colour = red", 1, "unknown expression a.colour"},
        {"expect frame = 1", 1, "unknown expression frame"},
        {"expect a..frame = 1", 1, "empty name"},
        {"expect a.text = \"open", 1, "no closing quote"},
        {"expect a.text = \"a\\n\"", 1, "backslash"},
        {"expect @lvl.frame = 1", 1, "unknown root @lvl"},
        {"expect level.HIT_ID_ARR[x] = 1", 1, "bad index"},
        {"expect level.HIT_ID_ARR[-1] = 1", 1, "bad index"},
        {"expect level.HIT_ID_ARR[1 = 1", 1, "bad index"},
        {"expect exited[0] = true", 1, "take indexes"},
        {"expect store.Kestrelmoor-01.size[0] = 1", 1, "take indexes"},
        {"expect store.size = 0", 1, "store.RECORD.size"},
        {"expect browser.first = x", 1, "browser.last or browser.count"},
        {"expect ads.video.shown = 1", 1, "ads.banner.visible or ads.KIND.shown"},
        {"expect gate.frame = 1", 1, "write gate"},
        {"tap a.b c", 1, "usage: tap PATH"},
        {"tap a.b=c", 1, "usage: tap PATH"},
        {"tap a/b", 1, "is not an instance name"},
        {"tapat 10", 1, "usage: tapat X Y"},
        {"pressat ten 20", 1, "X and Y are numbers"},
        {"move 1 2 -1", 1, "FRAMES is a whole number"},
        {"wait 1\ndevice network offline", 2, "device lines come before every command"},
        {"device ads sometimes", 1, "usage: device ads"},
        {"device ads fill 1.5 400", 1, "FILL is a share from 0 to 1"},
        {"device ads fill 1", 1, "usage: device ads"},
        {"device record slot {}", 1, "usage: device"},
        {"device record slot \"[1]\"", 1, "not a JSON object"},
        {"device record slot \"{\\\"a\\\":\"", 1, "not a JSON object"},
        {"drag first m6", 1, "ITEM is an item number"},
        {"key home", 1, "usage: key back|menu|search"},
        {"network up", 1, "usage: network online|offline"},
        {"ads sometimes", 1, "usage: ads fill|nofill|unsupported"},
        {"shot final.jpg", 1, "a shot is a .png file"},
        // Found by fuzzing: a quoted value that is not UTF-8 stopped the runner.
        {"wait 1\nexpect a.text = \"\xbc\"", 2, "not UTF-8"},
    };
    for (const auto& c : cases) {
        auto r = parseScript(c.text, "t.scn");
        // A row that parses by mistake ends the whole loop here, so later rows go unchecked until
        // it is put right; a wrong line or message lets the loop go on.
        ASSERT_FALSE(r.script) << c.text;
        // The release row expects 4 because the comment and the blank line above it are counted.
        EXPECT_EQ(r.error.line, c.line) << c.text;
        EXPECT_NE(r.error.message.find(c.message), std::string::npos) << c.text << " -> " << r.error.message;
    }
}

}  // namespace
}  // namespace km::scenario

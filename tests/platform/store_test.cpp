// The local store: records survive a new Store on the same folder, writes are atomic, broken files are
// reported and kept, names and values that cannot be stored are refused.
#include "platform/services/store.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/display/log.hpp"

namespace km {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class StoreTest : public ::testing::Test {
  protected:
    StoreTest() {
        std::string pattern = (fs::temp_directory_path() / "km-store-XXXXXX").string();
        base = mkdtemp(pattern.data());
        folder = base / "saves" / "game";
    }
    ~StoreTest() override { fs::remove_all(base); }
    // Warnings are counted, not printed.
    void SetUp() override {
        log.setSink([](LogLevel, const std::string&) {});
    }

    static std::string bytesOf(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        fs::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::set<std::string> filesIn(const fs::path& dir) const {
        std::set<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }

    fs::path base, folder;
    Log log;
};

// The shape of a level's save slot: tables indexed from 1 with an empty placeholder at 0.
json slotTable() {
    return json::array(
        {"", json::array({"", 0, 1}), json::array({"", json::array({"", true, false})}), json::array()});
}

TEST_F(StoreTest, NestedArraysBooleansAndPlaceholdersRoundTripThroughANewStore) {
    {
        Store store(folder, log);
        Record& r = store.record("Kestrelmoor-01");
        EXPECT_FALSE(fs::exists(folder)) << "the folder is made by the first write, not by opening";
        r.set("HIT_ID_ARR", slotTable());
        r.set("GME_ARRAY", json::array({14, 3}));
        r.set("SAME_HIT_ARR", false);
        r.set("SameCount", 2.5);
        r.set("TIMECNT", 480);
        r.set("Note", "caf\xc3\xa9");
        EXPECT_EQ(&store.record("Kestrelmoor-01"), &r);
        ASSERT_TRUE(r.flush());
    }
    Store again(folder, log);
    Record& r = again.record("Kestrelmoor-01");
    EXPECT_FALSE(r.unreadable());
    EXPECT_EQ(*r.get("HIT_ID_ARR"), slotTable());
    EXPECT_TRUE(r.get("HIT_ID_ARR")->at(2).at(1).at(1).is_boolean());
    EXPECT_EQ(*r.get("GME_ARRAY"), json::array({14, 3}));
    EXPECT_EQ(*r.get("SAME_HIT_ARR"), false);
    EXPECT_EQ(r.get("SameCount")->get<double>(), 2.5);
    EXPECT_EQ(*r.get("Note"), "caf\xc3\xa9");
    EXPECT_EQ(r.keys().size(), 6u);
    EXPECT_EQ(r.get("absent"), nullptr);
    // The size is the compact encoding, which is exactly what lies on the device.
    EXPECT_EQ(r.size(), r.data().dump().size());
    EXPECT_EQ(r.size(), fs::file_size(again.fileOf("Kestrelmoor-01")));
    EXPECT_EQ(log.warnings(), 0);
}

TEST_F(StoreTest, SizeIsZeroWhenFreshAndAfterClear) {
    Store store(folder, log);
    Record& r = store.record("slot");
    EXPECT_EQ(r.size(), 0u);
    r.set("Score", 70);
    EXPECT_GT(r.size(), 0u);
    ASSERT_TRUE(r.flush());
    ASSERT_TRUE(fs::exists(store.fileOf("slot")));

    r.clear();
    EXPECT_EQ(r.size(), 0u);
    EXPECT_TRUE(r.keys().empty());
    EXPECT_FALSE(fs::exists(store.fileOf("slot")));
    Store again(folder, log);
    EXPECT_EQ(again.record("slot").size(), 0u);

    // Removing the last key empties the record too; an empty record flushed reads back empty.
    r.set("Score", 70);
    r.remove("Score");
    EXPECT_EQ(r.size(), 0u);
    ASSERT_TRUE(r.flush());
    Store third(folder, log);
    EXPECT_EQ(third.record("slot").size(), 0u);
    EXPECT_FALSE(third.record("slot").unreadable());
}

TEST_F(StoreTest, ACrashBetweenWriteAndRenameLeavesThePreviousRecordWhole) {
    Store store(folder, log);
    Record& r = store.record("slot");
    r.set("Score", 7);
    r.set("HIT_ID_ARR", slotTable());
    ASSERT_TRUE(r.flush());
    std::string before = bytesOf(store.fileOf("slot"));

    r.set("Score", 14);
    store.failNextFlushBeforeRename();
    EXPECT_FALSE(r.flush());
    EXPECT_EQ(bytesOf(store.fileOf("slot")), before);
    EXPECT_EQ(filesIn(folder).size(), 2u) << "the temporary file is left behind, as after a real crash";

    {
        Store afterCrash(folder, log);
        Record& back = afterCrash.record("slot");
        EXPECT_FALSE(back.unreadable());
        EXPECT_EQ(*back.get("Score"), 7);
    }
    // The next successful flush takes the leftover away.
    ASSERT_TRUE(r.flush());
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"slot.json"});
    Store later(folder, log);
    EXPECT_EQ(*later.record("slot").get("Score"), 14);
}

TEST_F(StoreTest, FilesThatCannotBeReadWholeAreReportedAndShowNoData) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string nested32 = std::string(31, '[') + std::string(31, ']');
    const Case cases[] = {
        {"truncated", R"({"Score":7,"HIT_ID_ARR":["",0,1)"},
        {"garbage", "\x89PNG\r\n\x1a\n not a record"},
        {"empty", ""},
        {"not an object", R"(["",0,1])"},
        {"33 levels deep", "{\"a\":" + std::string(32, '[') + std::string(32, ']') + "}"},
        {"far too deep", std::string(200000, '[')},
        {"larger than 1 MiB", "{\"a\":\"" + std::string(Record::kMaxBytes, 'x') + "\"}"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("slot.json", c.bytes);
        Log caseLog;
        caseLog.setSink([](LogLevel, const std::string&) {});
        Store store(folder, caseLog);
        Record& r = store.record("slot");
        EXPECT_TRUE(r.unreadable());
        EXPECT_FALSE(r.problem().empty());
        EXPECT_EQ(r.size(), 0u);
        EXPECT_TRUE(r.keys().empty());
        EXPECT_EQ(caseLog.warnings(), 1);
        EXPECT_EQ(bytesOf(folder / "slot.json"), c.bytes) << "opening must not change the file";
    }
    // Brackets inside strings do not count, and 32 levels are allowed.
    writeFile("slot.json", "{\"a\":" + nested32 + ",\"b\":\"[[[[{{{{\"}");
    Store store(folder, log);
    EXPECT_FALSE(store.record("slot").unreadable()) << store.record("slot").problem();
    EXPECT_EQ(*store.record("slot").get("b"), "[[[[{{{{");
}

TEST_F(StoreTest, MoveAsideKeepsTheBytesUnderTheFirstFreeName) {
    Store store(folder, log);
    writeFile("slot.json", "first broken");
    writeFile("slot.broken-1.json", "older");
    Record& r = store.record("slot");
    ASSERT_TRUE(r.unreadable());

    EXPECT_TRUE(r.moveAside());
    EXPECT_FALSE(r.unreadable());
    EXPECT_EQ(r.size(), 0u);
    EXPECT_FALSE(fs::exists(folder / "slot.json"));
    EXPECT_EQ(bytesOf(folder / "slot.broken-1.json"), "older");
    EXPECT_EQ(bytesOf(folder / "slot.broken-2.json"), "first broken");

    r.set("Score", 21);
    ASSERT_TRUE(r.flush());
    Store again(folder, log);
    EXPECT_EQ(*again.record("slot").get("Score"), 21);
}

// The game saves and clears its slots without looking at unreadable(): neither may destroy a broken file.
TEST_F(StoreTest, FlushingOrClearingAnUnreadableRecordKeepsTheBrokenBytes) {
    writeFile("a.json", "{\"Score\":");
    writeFile("b.json", "{\"Score\":");
    Store store(folder, log);
    Record& a = store.record("a");
    Record& b = store.record("b");
    ASSERT_TRUE(a.unreadable() && b.unreadable());

    a.set("Score", 28);
    ASSERT_TRUE(a.flush());
    EXPECT_FALSE(a.unreadable());
    EXPECT_EQ(bytesOf(folder / "a.broken-1.json"), "{\"Score\":");

    b.clear();
    EXPECT_FALSE(b.unreadable());
    EXPECT_FALSE(fs::exists(folder / "b.json"));
    EXPECT_EQ(bytesOf(folder / "b.broken-1.json"), "{\"Score\":");

    Store again(folder, log);
    EXPECT_EQ(*again.record("a").get("Score"), 28);
    EXPECT_EQ(again.record("b").size(), 0u);
    EXPECT_FALSE(again.record("b").unreadable());
}

TEST_F(StoreTest, ARefusedNameIsAnEmptyRecordThatNeverWrites) {
    Store store(folder, log);
    fs::create_directories(folder);
    std::string absolute = (base / "outside").string();
    for (const std::string& name :
         {std::string("../x"), std::string(), std::string("a/b"), std::string("a.b"), std::string("x y"),
          absolute, std::string("slot\n")}) {
        SCOPED_TRACE(name);
        int warningsBefore = log.warnings();
        Record& r = store.record(name);
        EXPECT_EQ(log.warnings(), warningsBefore + 1);
        EXPECT_EQ(r.size(), 0u);
        r.set("Score", 7);
        EXPECT_FALSE(r.flush());
        EXPECT_FALSE(r.moveAside());
        r.clear();
        EXPECT_TRUE(store.fileOf(name).empty());
    }
    store.flushAll();
    EXPECT_TRUE(filesIn(folder).empty());
    EXPECT_EQ(filesIn(base), std::set<std::string>{"saves"});
    EXPECT_EQ(filesIn(base / "saves"), std::set<std::string>{"game"});
}

TEST_F(StoreTest, ValuesThatCannotReadBackAsWrittenAreRefused) {
    Store store(folder, log);
    Record& r = store.record("slot");
    r.set("v", 1);
    // A record is one level, so its values may nest 31 levels deep.
    json deepest = json::array();
    for (int i = 1; i < Record::kMaxDepth - 1; ++i) deepest = json::array({deepest});
    json tooDeep = json::array({deepest});
    struct Case {
        const char* what;
        json value;
    };
    const Case cases[] = {
        {"object", json::object({{"a", 1}})},
        {"object inside an array", json::array({"", json::object()})},
        {"not a number", std::nan("")},
        {"infinity", HUGE_VAL},
        {"broken UTF-8", "\xc3("},
        {"nested deeper than a record may be", tooDeep},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        int warningsBefore = log.warnings();
        r.set("v", c.value);
        EXPECT_EQ(log.warnings(), warningsBefore + 1);
        EXPECT_EQ(*r.get("v"), 1) << "the previous value stays";
    }
    r.set("\xff", 1);
    EXPECT_FALSE(r.has("\xff"));

    // The deepest value a record can hold still reads back.
    r.set("v", deepest);
    ASSERT_TRUE(r.flush());
    Store again(folder, log);
    EXPECT_EQ(*again.record("slot").get("v"), deepest);
}

TEST_F(StoreTest, AFlushOverTheSizeLimitFailsAndLeavesTheFileAsItWas) {
    Store store(folder, log);
    Record& r = store.record("slot");
    r.set("Score", 7);
    ASSERT_TRUE(r.flush());
    std::string before = bytesOf(store.fileOf("slot"));

    r.set("big", std::string(Record::kMaxBytes, 'x'));
    EXPECT_FALSE(r.flush());
    EXPECT_EQ(bytesOf(store.fileOf("slot")), before);
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"slot.json"});

    r.remove("big");
    EXPECT_TRUE(r.flush());
}

TEST_F(StoreTest, AWriteThatFailsReturnsFalseAndKeepsTheData) {
    // A file where the folder should be: the folder cannot be made.
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "in the way";
    Store store(folder, log);
    Record& r = store.record("slot");
    EXPECT_FALSE(r.unreadable());
    r.set("Score", 7);
    EXPECT_FALSE(r.flush());
    EXPECT_EQ(*r.get("Score"), 7);
    EXPECT_GE(log.warnings(), 1);
}

}  // namespace
}  // namespace km

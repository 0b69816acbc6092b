// The local store: records survive a new store on the same device, broken bytes are reported and kept,
// names and values that cannot be stored are refused, alike in the file-system store and the in-memory
// store; the file-system store's writes are atomic.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/display/log.hpp"
#include "platform/services/file_store.hpp"
#include "platform/services/memory_store.hpp"

namespace km {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Where a store keeps its records, outliving the stores opened on it. Entries are named as records are:
// "slot", and "slot.broken-1" for bytes kept aside.
class Device {
public:
    virtual ~Device() = default;
    virtual std::unique_ptr<Store> open(Log& log) = 0;
    // Bytes under an entry's name, as a device may hold them after a crash or an outside edit.
    virtual void put(const std::string& name, const std::string& bytes) = 0;
    virtual std::optional<std::string> bytesOf(const std::string& name) const = 0;
    virtual std::set<std::string> names() const = 0;
    // From now on every write fails, as on a full or read-only device.
    virtual void breakWrites() = 0;
};

// The saves folder two levels below a scratch folder, so the test sees what the store makes on its way.
class Folder : public Device {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "km-store-XXXXXX").string();
        base = mkdtemp(pattern.data());
        folder = base / "saves" / "game";
    }
    ~Folder() override { fs::remove_all(base); }
    std::unique_ptr<Store> open(Log& log) override { return std::make_unique<FileStore>(folder, log); }
    void put(const std::string& name, const std::string& bytes) override {
        fs::create_directories(folder);
        std::ofstream(folder / (name + ".json"), std::ios::binary) << bytes;
    }
    std::optional<std::string> bytesOf(const std::string& name) const override {
        std::ifstream in(folder / (name + ".json"), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::set<std::string> names() const override {
        std::set<std::string> out;
        if (!fs::exists(folder)) return out;
        for (auto& e : fs::directory_iterator(folder)) {
            std::string file = e.path().filename().string();
            out.insert(file.ends_with(".json") ? file.substr(0, file.size() - 5) : file);
        }
        return out;
    }
    // A file where the folder should be: the folder cannot be made.
    void breakWrites() override {
        fs::create_directories(folder.parent_path());
        std::ofstream(folder) << "in the way";
    }
    fs::path base, folder;
};

class Memory : public Device {
public:
    // An in-memory store whose writes can be made to fail.
    class Failing : public MemoryStore {
    public:
        Failing(MemoryStore::Device& device, Log& log, const bool& broken)
            : MemoryStore(device, log), broken_(broken) {}

    protected:
        bool save(const std::string& name, const std::string& bytes, bool keepOld,
                  std::string& error) override {
            if (!broken_) return MemoryStore::save(name, bytes, keepOld, error);
            error = "the device is full";
            return false;
        }

    private:
        const bool& broken_;
    };
    std::unique_ptr<Store> open(Log& log) override { return std::make_unique<Failing>(bytes, log, broken); }
    void put(const std::string& name, const std::string& b) override { bytes[name] = b; }
    std::optional<std::string> bytesOf(const std::string& name) const override {
        auto it = bytes.find(name);
        return it == bytes.end() ? std::nullopt : std::optional(it->second);
    }
    std::set<std::string> names() const override {
        std::set<std::string> out;
        for (auto& [name, b] : bytes) out.insert(name);
        return out;
    }
    void breakWrites() override { broken = true; }
    MemoryStore::Device bytes;
    bool broken = false;
};

using MakeDevice = std::function<std::unique_ptr<Device>()>;

class StoreTest : public ::testing::TestWithParam<MakeDevice> {
protected:
    // Warnings are counted, not printed.
    void SetUp() override {
        log.setSink([](LogLevel, const std::string&) {});
    }
    std::unique_ptr<Store> open() { return device->open(log); }

    std::unique_ptr<Device> device = GetParam()();
    Log log;
};

// The shape of a level's save slot: tables indexed from 1 with an empty placeholder at 0.
json slotTable() {
    return json::array(
        {"", json::array({"", 0, 1}), json::array({"", json::array({"", true, false})}), json::array()});
}

TEST_P(StoreTest, NestedArraysBooleansAndPlaceholdersRoundTripThroughANewStore) {
    {
        auto store = open();
        Record& r = store->record("Kestrelmoor-01");
        EXPECT_TRUE(device->names().empty()) << "opening writes nothing";
        r.set("HIT_ID_ARR", slotTable());
        r.set("GME_ARRAY", json::array({14, 3}));
        r.set("SAME_HIT_ARR", false);
        r.set("SameCount", 2.5);
        r.set("TIMECNT", 480);
        r.set("Note", "caf\xc3\xa9");
        EXPECT_EQ(&store->record("Kestrelmoor-01"), &r);
        ASSERT_TRUE(r.flush());
    }
    auto again = open();
    Record& r = again->record("Kestrelmoor-01");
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
    EXPECT_EQ(r.size(), device->bytesOf("Kestrelmoor-01").value_or("").size());
    EXPECT_EQ(log.warnings(), 0);
}

TEST_P(StoreTest, SizeIsZeroWhenFreshAndAfterClear) {
    auto store = open();
    Record& r = store->record("slot");
    EXPECT_EQ(r.size(), 0u);
    r.set("Score", 70);
    EXPECT_GT(r.size(), 0u);
    ASSERT_TRUE(r.flush());
    ASSERT_TRUE(device->bytesOf("slot"));

    r.clear();
    EXPECT_EQ(r.size(), 0u);
    EXPECT_TRUE(r.keys().empty());
    EXPECT_TRUE(device->names().empty());
    EXPECT_EQ(open()->record("slot").size(), 0u);

    // Removing the last key empties the record too; an empty record flushed reads back empty.
    r.set("Score", 70);
    r.remove("Score");
    EXPECT_EQ(r.size(), 0u);
    ASSERT_TRUE(r.flush());
    auto third = open();
    EXPECT_EQ(third->record("slot").size(), 0u);
    EXPECT_FALSE(third->record("slot").unreadable());
}

TEST_P(StoreTest, BytesThatCannotBeReadWholeAreReportedAndShowNoData) {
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
        device->put("slot", c.bytes);
        Log caseLog;
        caseLog.setSink([](LogLevel, const std::string&) {});
        auto store = device->open(caseLog);
        Record& r = store->record("slot");
        EXPECT_TRUE(r.unreadable());
        EXPECT_FALSE(r.problem().empty());
        EXPECT_EQ(r.size(), 0u);
        EXPECT_TRUE(r.keys().empty());
        EXPECT_EQ(caseLog.warnings(), 1);
        EXPECT_EQ(device->bytesOf("slot"), c.bytes) << "opening must not change the bytes";
    }
    // Brackets inside strings do not count, and 32 levels are allowed.
    device->put("slot", "{\"a\":" + nested32 + ",\"b\":\"[[[[{{{{\"}");
    auto store = open();
    EXPECT_FALSE(store->record("slot").unreadable()) << store->record("slot").problem();
    EXPECT_EQ(*store->record("slot").get("b"), "[[[[{{{{");
}

TEST_P(StoreTest, MoveAsideKeepsTheBytesUnderTheFirstFreeName) {
    auto store = open();
    device->put("slot", "first broken");
    device->put("slot.broken-1", "older");
    Record& r = store->record("slot");
    ASSERT_TRUE(r.unreadable());

    EXPECT_TRUE(r.moveAside());
    EXPECT_FALSE(r.unreadable());
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(device->names(), (std::set<std::string>{"slot.broken-1", "slot.broken-2"}));
    EXPECT_EQ(device->bytesOf("slot.broken-1"), "older");
    EXPECT_EQ(device->bytesOf("slot.broken-2"), "first broken");

    r.set("Score", 21);
    ASSERT_TRUE(r.flush());
    EXPECT_EQ(*open()->record("slot").get("Score"), 21);
}

// The game saves and clears its slots without looking at unreadable(): neither may destroy broken bytes.
TEST_P(StoreTest, FlushingOrClearingAnUnreadableRecordKeepsTheBrokenBytes) {
    device->put("a", "{\"Score\":");
    device->put("b", "{\"Score\":");
    auto store = open();
    Record& a = store->record("a");
    Record& b = store->record("b");
    ASSERT_TRUE(a.unreadable() && b.unreadable());

    a.set("Score", 28);
    ASSERT_TRUE(a.flush());
    EXPECT_FALSE(a.unreadable());
    EXPECT_EQ(device->bytesOf("a.broken-1"), "{\"Score\":");

    b.clear();
    EXPECT_FALSE(b.unreadable());
    EXPECT_FALSE(device->bytesOf("b"));
    EXPECT_EQ(device->bytesOf("b.broken-1"), "{\"Score\":");

    auto again = open();
    EXPECT_EQ(*again->record("a").get("Score"), 28);
    EXPECT_EQ(again->record("b").size(), 0u);
    EXPECT_FALSE(again->record("b").unreadable());
}

TEST_P(StoreTest, ARefusedNameIsAnEmptyRecordThatNeverWrites) {
    auto store = open();
    for (const std::string& name :
         {std::string("../x"), std::string(), std::string("a/b"), std::string("a.b"), std::string("x y"),
          std::string("/tmp/outside"), std::string("slot\n")}) {
        SCOPED_TRACE(name);
        int warningsBefore = log.warnings();
        Record& r = store->record(name);
        EXPECT_EQ(log.warnings(), warningsBefore + 1);
        EXPECT_EQ(r.size(), 0u);
        r.set("Score", 7);
        EXPECT_FALSE(r.flush());
        EXPECT_FALSE(r.moveAside());
        r.clear();
    }
    store->flushAll();
    EXPECT_TRUE(device->names().empty());
}

TEST_P(StoreTest, ValuesThatCannotReadBackAsWrittenAreRefused) {
    auto store = open();
    Record& r = store->record("slot");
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
    EXPECT_EQ(*open()->record("slot").get("v"), deepest);
}

TEST_P(StoreTest, AFlushOverTheSizeLimitFailsAndLeavesTheBytesAsTheyWere) {
    auto store = open();
    Record& r = store->record("slot");
    r.set("Score", 7);
    ASSERT_TRUE(r.flush());
    auto before = device->bytesOf("slot");

    r.set("big", std::string(Record::kMaxBytes, 'x'));
    EXPECT_FALSE(r.flush());
    EXPECT_EQ(device->bytesOf("slot"), before);
    EXPECT_EQ(device->names(), std::set<std::string>{"slot"});

    r.remove("big");
    EXPECT_TRUE(r.flush());
}

TEST_P(StoreTest, AWriteThatFailsReturnsFalseAndKeepsTheData) {
    device->breakWrites();
    auto store = open();
    Record& r = store->record("slot");
    EXPECT_FALSE(r.unreadable());
    r.set("Score", 7);
    EXPECT_FALSE(r.flush());
    EXPECT_EQ(*r.get("Score"), 7);
    EXPECT_GE(log.warnings(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreTest,
                         ::testing::Values(MakeDevice([] { return std::make_unique<Folder>(); }),
                                           MakeDevice([] { return std::make_unique<Memory>(); })),
                         [](const ::testing::TestParamInfo<MakeDevice>& kind) {
                             return kind.index == 0 ? "Files" : "Memory";
                         });

// A crash between writing the temporary file and renaming it over the record leaves the whole temporary
// file beside the previous record; the record reads back as it was, and the next write takes the leftover
// away.
TEST(FileStoreTest, ALeftoverTemporaryFileOfACrashIsIgnoredAndReplaced) {
    Folder device;
    Log log;
    FileStore store(device.folder, log);
    Record& r = store.record("slot");
    r.set("Score", 7);
    r.set("HIT_ID_ARR", slotTable());
    ASSERT_TRUE(r.flush());
    std::ofstream(device.folder / "slot.json.tmp") << R"({"Score":14})";  // of an older build
    std::ofstream(device.folder / "slot.json.tmp-Ab12Cd") << R"({"Sco)";

    {
        FileStore afterCrash(device.folder, log);
        Record& back = afterCrash.record("slot");
        EXPECT_FALSE(back.unreadable());
        EXPECT_EQ(*back.get("Score"), 7);
    }
    r.set("Score", 21);
    ASSERT_TRUE(r.flush());
    EXPECT_EQ(device.names(), std::set<std::string>{"slot"});
    EXPECT_EQ(*FileStore(device.folder, log).record("slot").get("Score"), 21);
    EXPECT_EQ(log.warnings(), 0);
}

// A FIFO (or anything but a regular file) in a record's place is refused at once instead of waiting for a
// writer, and the next save keeps it aside.
TEST(FileStoreTest, ARecordThatIsNotARegularFileIsUnreadableWithoutWaiting) {
    Folder device;
    fs::create_directories(device.folder);
    ASSERT_EQ(::mkfifo((device.folder / "slot.json").c_str(), 0600), 0);
    pid_t reader = fork();
    if (reader == 0) {
        Log log;
        FileStore store(device.folder, log);
        _exit(store.record("slot").unreadable() ? 0 : 1);
    }
    int status = -1;
    for (int tenth = 0; tenth < 50 && waitpid(reader, &status, WNOHANG) == 0; ++tenth) ::usleep(100000);
    if (waitpid(reader, &status, WNOHANG) == 0) {
        ::kill(reader, SIGKILL);
        waitpid(reader, &status, 0);
        FAIL() << "reading the record waits on the FIFO";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the FIFO is not reported unreadable";

    Log log;
    log.setSink([](LogLevel, const std::string&) {});
    FileStore store(device.folder, log);
    Record& r = store.record("slot");
    r.set("Score", 7);
    ASSERT_TRUE(r.flush());
    EXPECT_EQ(device.names(), (std::set<std::string>{"slot", "slot.broken-1"}));
    EXPECT_EQ(*FileStore(device.folder, log).record("slot").get("Score"), 7);
}

// Whatever lies under a temporary file's name (a link planted to make the game overwrite another file, a
// folder left there) is neither written through nor in the way.
TEST(FileStoreTest, WhatLiesUnderTheTemporaryNameIsNotWrittenThroughNorInTheWay) {
    for (bool link : {true, false}) {
        Folder device;
        fs::create_directories(device.folder);
        fs::path victim = device.base / "elsewhere.txt";
        std::ofstream(victim) << "the player's own file";
        fs::path planted = device.folder / "slot.json.tmp";
        if (link) {
            fs::create_symlink(victim, planted);
        } else {
            fs::create_directory(planted);
        }
        Log log;
        FileStore store(device.folder, log);
        Record& r = store.record("slot");
        r.set("Score", 7);
        EXPECT_TRUE(r.flush()) << (link ? "link" : "folder");
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the player's own file");
        EXPECT_EQ(*FileStore(device.folder, log).record("slot").get("Score"), 7);
    }
}

// Two processes saving one record each write a temporary file of their own: every save succeeds and the
// record is always one of them, whole.
TEST(FileStoreTest, TwoProcessesSavingOneRecordDoNotSpoilEachOther) {
    Folder device;
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            Log log;
            log.setSink([](LogLevel, const std::string&) {});
            FileStore store(device.folder, log);
            Record& r = store.record("slot");
            r.set("HIT_ID_ARR", slotTable());
            for (int n = 0; n < 40; ++n) {
                r.set("Score", w * 1000 + n);
                if (!r.flush()) _exit(1);
            }
            _exit(0);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    Log log;
    FileStore after(device.folder, log);
    Record& r = after.record("slot");
    ASSERT_FALSE(r.unreadable()) << r.problem();
    int score = r.get("Score")->get<int>();
    EXPECT_TRUE(score == 39 || score == 1039) << score;
    EXPECT_EQ(device.names(), std::set<std::string>{"slot"});
}

TEST(FileStoreTest, TheFolderIsMadeByTheFirstWriteAndNothingLeavesIt) {
    Folder device;
    Log log;
    log.setSink([](LogLevel, const std::string&) {});
    FileStore store(device.folder, log);
    store.record("slot");
    EXPECT_FALSE(fs::exists(device.folder)) << "opening makes no folder";
    store.record("../outside").set("Score", 7);
    EXPECT_FALSE(store.record("../outside").flush());
    EXPECT_FALSE(fs::exists(device.folder)) << "a refused name makes no folder";
    EXPECT_TRUE(store.fileOf("../outside").empty());

    store.record("slot").set("Score", 7);
    ASSERT_TRUE(store.record("slot").flush());
    EXPECT_EQ(store.fileOf("slot"), device.folder / "slot.json");
    EXPECT_TRUE(fs::exists(store.fileOf("slot")));
    std::set<std::string> top;
    for (auto& e : fs::directory_iterator(device.base)) top.insert(e.path().filename().string());
    EXPECT_EQ(top, std::set<std::string>{"saves"});
}

}  // namespace
}  // namespace km

// The store in the browser's storage, against a storage in memory that can be full.
#include "platform/web/browser_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/display/log.hpp"
#include "platform/services/file_store.hpp"

namespace km {
namespace {

// The values are public so that tests can plant entries before a store opens and look at the exact
// bytes afterwards.
class MapStorage : public KeyValueStorage {
public:
    std::map<std::string, std::string> values;
    bool full = false;

    std::optional<std::string> get(const std::string& key) override {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    bool set(const std::string& key, const std::string& value, std::string* error) override {
        // The refusal comes before the map is touched, so the old value survives. The error text
        // is written through the pointer without a check, so callers must pass a real one.
        if (full) {
            *error = "QuotaExceededError: the quota has been exceeded";
            return false;
        }
        values[key] = value;
        return true;
    }
    void remove(const std::string& key) override { values.erase(key); }
};

class BrowserStoreTest : public ::testing::Test {
protected:
    // Warnings alone are collected, so a test can ask for exactly one or for none.
    BrowserStoreTest() {
        log.setSink([&](LogLevel level, const std::string& m) {
            if (level == LogLevel::Warning) warnings.push_back(m);
        });
    }
    // Both stores are filled through this one function, so any difference in their bytes comes
    // from the stores.
    static void fill(Record& slot) {
        slot.set("HIT_ID_ARR", nlohmann::json::array({"", 1, 0, 1}));
        slot.set("Score", 147);
        slot.set("GME_ARRAY", nlohmann::json::array({"md3", "md1"}));
    }

    Log log;
    std::vector<std::string> warnings;
    MapStorage storage;
};

// The first store is gone before the second one opens, so what reloaded reads can only come from
// the storage.
TEST_F(BrowserStoreTest, ASlotIsTheDesktopsDocumentAndOutlivesThePage) {
    {
        BrowserStore store(storage, log);
        Record& slot = store.record("Kestrelmoor-01");
        fill(slot);
        ASSERT_TRUE(slot.flush());
    }
    // The desktop writes the same bytes into its file.
    auto folder =
        std::filesystem::path(::testing::TempDir()) / ("km-browser-store-" + std::to_string(getpid()));
    {
        // The process id in the folder's name keeps test processes that run side by side out of
        // each other's files.
        FileStore files(folder, log);
        fill(files.record("Kestrelmoor-01"));
        ASSERT_TRUE(files.record("Kestrelmoor-01").flush());
    }
    std::ifstream in(folder / "Kestrelmoor-01.json");
    // Stream buffer iterators copy each character, spaces and line breaks included, as the
    // comparison of bytes needs.
    std::string file((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove_all(folder);
    // A record is stored under its name with the prefix kestrelmoor: in front.
    EXPECT_EQ(storage.values.at("kestrelmoor:Kestrelmoor-01"), file);

    BrowserStore reloaded(storage, log);  // the page opened again
    Record& slot = reloaded.record("Kestrelmoor-01");
    EXPECT_EQ(*slot.get("Score"), 147);
    EXPECT_EQ(*slot.get("GME_ARRAY"), nlohmann::json::array({"md3", "md1"}));
    slot.clear();
    // clear() removes the stored entry by itself, with no flush after it.
    EXPECT_TRUE(storage.values.empty());
    EXPECT_TRUE(warnings.empty());
}

// A failed flush costs nothing: storage still holds the document with 7, the record in memory
// keeps 14, and one warning carries the storage's own error text.
TEST_F(BrowserStoreTest, AFullStorageFailsTheFlushWithAWarningAndKeepsTheOldRecordWhole) {
    BrowserStore store(storage, log);
    Record& slot = store.record("Kestrelmoor-02");
    slot.set("Score", 7);
    ASSERT_TRUE(slot.flush());
    std::string before = storage.values.at("kestrelmoor:Kestrelmoor-02");

    storage.full = true;
    slot.set("Score", 14);
    EXPECT_FALSE(slot.flush());
    EXPECT_EQ(storage.values.at("kestrelmoor:Kestrelmoor-02"), before);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("QuotaExceededError"), std::string::npos);

    storage.full = false;  // room again: the next flush goes through
    // The score is not set again, so this passes only if the failed flush left the change waiting
    // to be written.
    EXPECT_TRUE(slot.flush());
    EXPECT_EQ(nlohmann::json::parse(storage.values.at("kestrelmoor:Kestrelmoor-02"))["Score"], 14);
}

// The cut-off text is moved to the next free name: broken-1 is taken, so it becomes broken-2 and
// the older copy stays. Keys without the store's prefix are left alone.
TEST_F(BrowserStoreTest, UnreadableBytesAreKeptAsideBeforeTheRecordIsWrittenAgain) {
    storage.values["kestrelmoor:Kestrelmoor-03"] = R"({"Score":7)";  // cut short
    storage.values["kestrelmoor:Kestrelmoor-03.broken-1"] = "older";
    storage.values["another-site"] = "theirs";
    BrowserStore store(storage, log);
    Record& slot = store.record("Kestrelmoor-03");
    EXPECT_TRUE(slot.unreadable());
    slot.set("Score", 21);
    ASSERT_TRUE(slot.flush());
    EXPECT_EQ(storage.values.at("kestrelmoor:Kestrelmoor-03.broken-2"), R"({"Score":7)");
    EXPECT_EQ(storage.values.at("kestrelmoor:Kestrelmoor-03.broken-1"), "older");
    EXPECT_EQ(storage.values.at("another-site"), "theirs");
    EXPECT_EQ(nlohmann::json::parse(storage.values.at("kestrelmoor:Kestrelmoor-03"))["Score"], 21);
}

}  // namespace
}  // namespace km

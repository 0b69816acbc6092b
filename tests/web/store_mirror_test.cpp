// The store's records kept in the browser's storage, with the real store writing into the mirrored folder.
#include "platform/web/store_mirror.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/display/log.hpp"
#include "platform/services/store.hpp"

namespace km {
namespace {

namespace fs = std::filesystem;

// The tests send records round a loop: a Store flushes them as JSON files into a temporary folder,
// sync copies changed files into the in-memory storage below, and restore writes stored values
// back as files. The mirror is given the folder and never the Store, so files are all that links
// the two. Each mirror here runs restore before its first sync, and before a Store opens the
// folder. The storage outlives any one mirror, which lets a test act out a page reload.
class MapStorage : public KeyValueStorage {
public:
    std::map<std::string, std::string> values;
    int sets = 0;
    bool full = false;

    std::vector<std::string> keys() override {
        std::vector<std::string> out;
        for (auto& kv : values) out.push_back(kv.first);
        return out;
    }
    std::optional<std::string> get(const std::string& key) override {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    bool set(const std::string& key, const std::string& value, std::string* error) override {
        // Counted before the quota check, so a refused attempt counts as well.
        ++sets;
        // A refusal returns before the map is touched, so the old value stays whole.
        if (full) {
            *error = "QuotaExceededError: the quota has been exceeded";
            return false;
        }
        values[key] = value;
        return true;
    }
    void remove(const std::string& key) override { values.erase(key); }
};

class StoreMirrorTest : public ::testing::Test {
protected:
    StoreMirrorTest() {
        // The process id keeps test processes running side by side apart; tests within one process
        // share the path, hence the removal before and after each.
        folder = fs::path(::testing::TempDir()) / ("km-mirror-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        log.setSink([&](LogLevel level, const std::string& m) {
            if (level == LogLevel::Warning) warnings.push_back(m);
        });
    }
    ~StoreMirrorTest() override { fs::remove_all(folder); }

    // Stream buffer iterators skip no whitespace, so the comparison is exact; a missing file reads
    // as an empty string.
    static std::string fileText(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
    Log log;
    std::vector<std::string> warnings;
    MapStorage storage;
};

TEST_F(StoreMirrorTest, ASavedRecordIsKeptAsTheDesktopsJsonAndComesBackAfterAReload) {
    {
        // The inner scope ends this mirror and store before the folder goes, leaving the storage
        // as the only source for the second half.
        StoreMirror mirror(folder, storage, log);
        mirror.restore();
        Store store(folder, log);
        Record& slot = store.record("Kestrelmoor-01");
        slot.set("HIT_ID_ARR", nlohmann::json::array({"", 1, 0, 1}));
        slot.set("Score", 147);
        ASSERT_TRUE(slot.flush());
        mirror.sync();
        // The key is the prefix "kestrelmoor:" and the file's name without ".json".
        ASSERT_EQ(storage.values.count("kestrelmoor:Kestrelmoor-01"), 1u);
        EXPECT_EQ(storage.values["kestrelmoor:Kestrelmoor-01"], fileText(folder / "Kestrelmoor-01.json"));
        mirror.sync();
        EXPECT_EQ(storage.sets, 1);  // unchanged: not written again
    }
    fs::remove_all(folder);  // the page's memory is gone with the page

    StoreMirror mirror(folder, storage, log);
    mirror.restore();
    Store store(folder, log);
    Record& slot = store.record("Kestrelmoor-01");
    EXPECT_EQ(*slot.get("Score"), 147);
    EXPECT_EQ(*slot.get("HIT_ID_ARR"), nlohmann::json::array({"", 1, 0, 1}));
    mirror.sync();
    // The count runs over both mirrors: still 1 means the second one wrote nothing back.
    EXPECT_EQ(storage.sets, 1);  // what came back is what the browser holds

    slot.clear();
    // No flush comes between clear and sync, yet the key must go.
    mirror.sync();
    EXPECT_TRUE(storage.values.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(StoreMirrorTest, AFullStorageIsAWarningOnceAndKeepsTheOldRecordWhole) {
    StoreMirror mirror(folder, storage, log);
    mirror.restore();
    Store store(folder, log);
    Record& slot = store.record("Kestrelmoor-02");
    slot.set("Score", 7);
    slot.flush();
    mirror.sync();
    // A copy, so the later comparison is with the record holding score 7.
    std::string before = storage.values.at("kestrelmoor:Kestrelmoor-02");

    storage.full = true;
    slot.set("Score", 14);
    slot.flush();
    mirror.sync();
    // The second pass meets the same refused record and must not add another warning.
    mirror.sync();
    EXPECT_EQ(storage.values.at("kestrelmoor:Kestrelmoor-02"), before);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Kestrelmoor-02"), std::string::npos);
    EXPECT_NE(warnings[0].find("QuotaExceededError"), std::string::npos);

    storage.full = false;  // room again: the next change goes out
    slot.set("Score", 21);
    slot.flush();
    mirror.sync();
    EXPECT_EQ(nlohmann::json::parse(storage.values.at("kestrelmoor:Kestrelmoor-02"))["Score"], 21);
}

TEST_F(StoreMirrorTest, OnlyTheGamesKeysComeBackAndNoneLeavesTheFolder) {
    // One good key, three with the right prefix but a parent path, a separator or a leading dot in
    // the name, and one without the prefix.
    storage.values = {{"kestrelmoor:Kestrelmoor-03", R"({"Score":70})"},
                      {"kestrelmoor:../escaped", "{}"},
                      {"kestrelmoor:a/b", "{}"},
                      {"kestrelmoor:.hidden", "{}"},
                      {"another-site-key", "{}"}};
    StoreMirror mirror(folder, storage, log);
    mirror.restore();
    std::vector<std::string> files;
    // Subfolders would be listed too, so a folder made for "a/b" would also fail this.
    for (auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Kestrelmoor-03.json"});
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escaped.json"));
    mirror.sync();
    // All five remain, though four of them have no file in the folder.
    EXPECT_EQ(storage.values.size(), 5u);  // keys it did not restore are not its to remove
}

}  // namespace
}  // namespace km

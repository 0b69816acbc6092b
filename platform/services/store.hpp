// The local store: named records that survive restarts. One record is one JSON file in the store's folder,
// written atomically (temporary file, fsync, rename, fsync of the folder), so a crash at any moment leaves
// either the previous record or the new one, whole. Values are numbers, booleans, strings and nested arrays.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace km {

class Log;

class Record {
public:
    static constexpr int kMaxDepth = 32;
    static constexpr size_t kMaxBytes = 1 << 20;

    const std::string& name() const { return name_; }
    // The file existed but could not be read whole (truncated, not JSON, not an object, too deep, too
    // large). Such a record shows no data until it is cleared or moved aside.
    bool unreadable() const { return unreadable_; }
    const std::string& problem() const { return problem_; }

    // Bytes of the record's encoded data; 0 when it holds no data.
    size_t size() const;
    std::vector<std::string> keys() const;
    bool has(const std::string& key) const { return data_.contains(key); }
    // The value of a data key, or null.
    const nlohmann::json* get(const std::string& key) const;
    void set(const std::string& key, nlohmann::json value);
    void remove(const std::string& key);
    const nlohmann::json& data() const { return data_; }

    // Writes the data to the device; false (and nothing changed on the device) when it fails or the data
    // breaks the limits.
    bool flush();
    // Removes all data, in memory and on the device: the size is 0 afterwards.
    void clear();
    // Renames the file aside (name.broken-N.json) so nothing is lost, and starts empty.
    bool moveAside();

private:
    friend class Store;
    Record(class Store& store, std::string name);
    void read();
    bool writeTemporary(std::filesystem::path& tmp, std::string* error);  // the half of flush before rename

    class Store& store_;
    std::string name_;
    nlohmann::json data_ = nlohmann::json::object();
    bool unreadable_ = false;
    std::string problem_;
};

class Store {
public:
    // The folder is made when the first record is written.
    Store(std::filesystem::path folder, Log& log);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens a record by name (created empty when absent); the same name gives the same object.
    // Names are restricted to letters, digits, '-' and '_' so they cannot leave the folder.
    Record& record(const std::string& name);
    // Writes every open record.
    void flushAll();
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path fileOf(const std::string& name) const;
    Log& log() { return log_; }

    // Tests only: the next flush stops after writing its temporary file, as if the process died there.
    void failNextFlushBeforeRename() { failBeforeRename_ = true; }

private:
    friend class Record;
    std::filesystem::path folder_;
    Log& log_;
    std::map<std::string, std::unique_ptr<Record>> records_;
    bool failBeforeRename_ = false;
};

}  // namespace km

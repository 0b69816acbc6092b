// The local store: named records that survive restarts. Values are numbers, booleans, strings and nested
// arrays. A record keeps its data in memory and checks what is put in it; a store is where the records'
// encoded bytes live: a small interface (load, save, erase) with the file-system store (file_store.hpp) and
// the in-memory store (memory_store.hpp) beside it.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace km {

class Log;

class Record {
public:
    static constexpr int kMaxDepth = 32;
    static constexpr size_t kMaxBytes = 1 << 20;

    const std::string& name() const { return name_; }
    // The stored bytes could not be read whole (truncated, not JSON, not an object, too deep, too large).
    // Such a record shows no data until it is cleared or moved aside.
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
    // Keeps the stored bytes aside (under `name.broken-N`) so nothing is lost, and starts empty.
    bool moveAside();

private:
    friend class Store;
    Record(class Store& store, std::string name);
    void read();
    void forgetProblem();

    class Store& store_;
    std::string name_;
    nlohmann::json data_ = nlohmann::json::object();
    bool unreadable_ = false;
    std::string problem_;
};

class Store {
public:
    virtual ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens a record by name (read from the device, or empty when absent); the same name gives the same
    // object. Names are restricted to letters, digits, '-' and '_' (so a file-system store cannot leave its
    // folder); any other name is an empty record kept in memory and never written.
    Record& record(const std::string& name);
    // Writes every open record.
    void flushAll();
    Log& log() { return log_; }

    static bool validName(const std::string& name);

protected:
    explicit Store(Log& log) : log_(log) {}

    // What a kind of store implements, for valid names only. A record's bytes are the compact JSON of its
    // data.
    enum class Loaded { Absent, Bytes, Failed };
    // Reads at most `limit + 1` bytes of the record (enough to tell bytes that are too many) into `bytes`;
    // on Failed, `bytes` says why.
    virtual Loaded load(const std::string& name, size_t limit, std::string& bytes) = 0;
    // Replaces the record's bytes whole or not at all; with `keepOld` the bytes there before are first kept
    // aside (as erase does). False with the reason in `error`; what is kept aside is logged.
    virtual bool save(const std::string& name, const std::string& bytes, bool keepOld,
                      std::string& error) = 0;
    // Removes the record's bytes, keeping them aside under the first free `name.broken-N` with `keepOld`.
    // True when nothing is left under the name; failures are logged.
    virtual bool erase(const std::string& name, bool keepOld) = 0;
    // Where the record's bytes are, for messages.
    virtual std::string placeOf(const std::string& name) const = 0;

private:
    friend class Record;
    Log& log_;
    std::map<std::string, std::unique_ptr<Record>> records_;
};

}  // namespace km

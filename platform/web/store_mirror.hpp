// The store's records kept in the browser. The game's store writes each record whole into a folder of the
// page's memory; the mirror keeps every record file of that folder under a key of the browser's storage
// (the same name and the same JSON as the desktop's file, so a slot is one document everywhere) and writes
// them back into the folder when the page is opened again. The browser writes one key whole or not at all,
// so a record there is the old one or the new one; a full or refused storage is a warning in the log and
// the game plays on.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace km {

class Log;

// The browser's storage of strings by key (localStorage).
class KeyValueStorage {
public:
    virtual ~KeyValueStorage() = default;
    virtual std::vector<std::string> keys() = 0;
    virtual std::optional<std::string> get(const std::string& key) = 0;
    // Writes the value whole; false with the browser's reason when it refused (full, turned off).
    virtual bool set(const std::string& key, const std::string& value, std::string* error) = 0;
    virtual void remove(const std::string& key) = 0;
};

class StoreMirror {
public:
    static constexpr const char* kPrefix = "kestrelmoor:";

    StoreMirror(std::filesystem::path folder, KeyValueStorage& storage, Log& log);

    // Writes every kept record into the folder (made if need be); before the store opens a record.
    void restore();
    // Keeps every record file that changed since it was last kept, and forgets those that were removed.
    void sync();

private:
    std::filesystem::path folder_;
    KeyValueStorage& storage_;
    Log& log_;
    std::map<std::string, std::string> kept_;     // key -> the bytes the browser holds
    std::map<std::string, std::string> refused_;  // key -> bytes the browser would not take
};

}  // namespace km

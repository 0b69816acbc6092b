// The store in the browser: each record one key of the browser's storage, "kestrelmoor:<name>", holding
// the same JSON as the desktop's file of that name, so a slot is one document everywhere. The browser
// writes a key whole or not at all, so a record there is the old one or the new one; a full or refused
// storage fails the flush, which the store reports as a warning, and the game plays on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/services/store.hpp"

namespace km {

// The browser's storage of strings by key (localStorage; browser/browser_page.hpp).
class KeyValueStorage {
public:
    virtual ~KeyValueStorage() = default;
    virtual std::optional<std::string> get(const std::string& key) = 0;
    // Writes the value whole; false with the browser's reason when it refused (full, turned off).
    virtual bool set(const std::string& key, const std::string& value, std::string* error) = 0;
    virtual void remove(const std::string& key) = 0;
};

class BrowserStore : public Store {
public:
    static constexpr const char* kPrefix = "kestrelmoor:";

    BrowserStore(KeyValueStorage& storage, Log& log) : Store(log), storage_(storage) {}

protected:
    Loaded load(const std::string& name, size_t limit, std::string& bytes) override;
    bool save(const std::string& name, const std::string& bytes, bool keepOld, std::string& error) override;
    bool erase(const std::string& name, bool keepOld) override;
    std::string placeOf(const std::string& name) const override;

private:
    KeyValueStorage& storage_;
};

}  // namespace km

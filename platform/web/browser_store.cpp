/*
 * Turns each record name into a prefixed storage key to load, save or erase it; a save that must
 * keep the old bytes first has erase move them to a spare name.
 */
#include "platform/web/browser_store.hpp"

#include "platform/display/log.hpp"

namespace km {

Store::Loaded BrowserStore::load(const std::string& name, size_t limit, std::string& bytes) {
    auto value = storage_.get(kPrefix + name);
    if (!value) return Loaded::Absent;
    // One byte past the limit is kept, so an oversized value still shows: with limit 4, ten bytes
    // come back as five.
    bytes = value->substr(0, limit + 1);
    return Loaded::Bytes;
}

bool BrowserStore::save(const std::string& name, const std::string& bytes, bool keepOld, std::string& error) {
    if (keepOld && !erase(name, true)) {
        error = "the bytes there could not be kept aside";
        return false;
    }
    return storage_.set(kPrefix + name, bytes, &error);
}

bool BrowserStore::erase(const std::string& name, bool keepOld) {
    auto value = storage_.get(kPrefix + name);
    // Absent counts as success, so a first save with keepOld goes through.
    if (!value) return true;
    if (keepOld) {
        std::string aside;
        // The condition also assigns aside: if ".broken-1" is taken, it ends as ".broken-2",
        // overwriting no earlier copy.
        for (int n = 1; storage_.get(kPrefix + (aside = name + ".broken-" + std::to_string(n))); ++n) {
        }
        std::string error;
        // A storage too full to keep them leaves the bytes where they are.
        if (!storage_.set(kPrefix + aside, *value, &error)) {
            log().warning("store: cannot keep " + name + " aside in the browser: " + error);
            return false;
        }
        log().info("store: moved " + name + " aside to " + aside);
    }
    storage_.remove(kPrefix + name);
    return true;
}

std::string BrowserStore::placeOf(const std::string& name) const {
    return std::string("in the browser's storage as ") + kPrefix + name;
}

}  // namespace km

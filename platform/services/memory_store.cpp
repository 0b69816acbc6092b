/*
 * Serves records from a caller-owned map; save relies on erase to move old bytes aside.
 */
#include "platform/services/memory_store.hpp"

#include "platform/display/log.hpp"

namespace km {

Store::Loaded MemoryStore::load(const std::string& name, size_t limit, std::string& bytes) {
    auto it = device_.find(name);
    if (it == device_.end()) return Loaded::Absent;
    bytes = it->second.substr(0, limit + 1);
    return Loaded::Bytes;
}

bool MemoryStore::save(const std::string& name, const std::string& bytes, bool keepOld, std::string&) {
    if (keepOld) erase(name, true);
    device_[name] = bytes;
    return true;
}

bool MemoryStore::erase(const std::string& name, bool keepOld) {
    auto it = device_.find(name);
    if (it == device_.end()) return true;
    if (keepOld) {
        std::string aside;
        // The first free number wins: with name.broken-1 taken, the bytes go to name.broken-2.
        for (int n = 1; device_.count(aside = name + ".broken-" + std::to_string(n)); ++n) {
        }
        device_[aside] = std::move(it->second);
        log().info("store: moved " + name + " aside to " + aside);
    }
    // The move took only the value; if the key stayed, load would report Bytes instead of Absent.
    device_.erase(name);
    return true;
}

}  // namespace km
